#include "testing/large_backup.h"

#include "testing/backup_builder.h"
#include "testing/record_builders.h"

namespace tapegrove::testkit {

const QByteArray& largeBackup()
{
    static const QByteArray bytes = [] {
        constexpr int kTakeBlocks = 640; // 20 MiB
        QByteArray take(kTakeBlocks * 32768, Qt::Uninitialized);
        std::uint32_t x = 12345;
        for (char& c : take) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        constexpr int kTakes = 34;
        EventListRecord events;
        for (int i = 0; i < kTakes; ++i) {
            // An MT1 block holds 2048 groups of 16 samples; events count in groups.
            events.events.push_back(
                StoredEvent{i % 16 + 1, i / 16 + 1, 0, kTakeBlocks * 2048, 0, static_cast<std::uint16_t>(i + 1)});
        }
        BackupBuilder builder;
        builder.record("SONG", SongRecord{"BENCH"}.bytes()).record("EVENTLST", events.bytes());
        for (int i = 0; i < kTakes; ++i)
            builder.record(takeName(i + 1), take);
        return builder.bytes();
    }();
    return bytes;
}

} // namespace tapegrove::testkit
