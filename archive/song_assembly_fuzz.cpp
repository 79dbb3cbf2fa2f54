// Builds small backups from the input and assembles their songs, then reads
// each song's scenes. The input is a stream of records: a byte picks the name
// and how the contents are made (from the record builders with fuzzed fields,
// raw bytes, a hostile stated size, or a gap before the record), the next
// bytes fill it in. The last byte cuts the image short by a chosen amount.
#include "archive/archive_image.h"
#include "archive/scene_reader.h"
#include "base/errors.h"
#include "testing/backup_builder.h"
#include "testing/fuzz_input.h"
#include "testing/record_builders.h"

#include <cstdint>

namespace {

using namespace tapegrove;
using namespace tapegrove::testkit;

const char* const kNames[] = {"SONG", "EVENTLST", "SYSTEM", "MIXER", "COMMENT", "TAKE0001", "TAKE0002", "TAKE0003"};

QByteArray builtContents(int name, FuzzInput& in)
{
    switch (name) {
        case 0:
            return SongRecord{QStringLiteral("S"), static_cast<std::uint8_t>(in.byte() % 4),
                              static_cast<std::uint8_t>(in.byte() % 8)}
                .bytes();
        case 1: {
            EventListRecord list;
            for (int n = in.byte() % 6; n > 0; --n) {
                const std::uint8_t at = in.byte();
                list.events.push_back(StoredEvent{at / 16 + 1, at % 16 + 1, in.u16(), in.u16(), in.u16(),
                                                  static_cast<std::uint16_t>(in.byte() % 4)});
            }
            return list.bytes();
        }
        case 2: {
            SystemRecord system;
            for (int n = in.byte() % 4; n > 0; --n)
                system.entries.push_back(
                    TempoEntry{in.u16(), 0, in.u16(), static_cast<std::uint16_t>(in.byte() % 4), in.byte(), 0});
            return system.bytes();
        }
        case 3: {
            MixerRecord mixer;
            mixer.current[in.byte() % 16] = in.byte();
            mixer.links[in.byte() % 16] = in.byte() % 2;
            mixer.stored[in.byte() % 8] = in.byte() % 3;
            mixer.lastScene = in.byte() % 9;
            return mixer.bytes();
        }
        case 4:
            return in.bytes(in.byte() % 32);
        default:
            return takePayload(in.byte() % 3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    FuzzInput in(data, size - 1);
    BackupBuilder backup;
    for (int records = 0; records < 24 && !in.empty(); ++records) {
        const std::uint8_t kind = in.byte();
        const int name = kind % 8;
        switch (kind / 8 % 4) {
            case 0:
                backup.record(QString::fromLatin1(kNames[name]), builtContents(name, in));
                break;
            case 1:
                backup.record(QString::fromLatin1(kNames[name]), in.bytes(in.byte()));
                break;
            case 2:
                backup.record(QString::fromLatin1(kNames[name]), in.bytes(in.byte() % 16), in.u32());
                break;
            default:
                backup.raw(QByteArray(in.byte() * 512, '\0'));
                backup.record(QString::fromLatin1(kNames[name]), builtContents(name, in));
                break;
        }
    }
    QByteArray image = backup.bytes();
    image.chop(std::min<qsizetype>(image.size(), qsizetype{data[size - 1]} * 613));

    // Unreadable sectors taken from the input's first bytes, so the checks of
    // records and headers read from bad sectors are fuzzed too.
    ArchiveVolume volume = volumeOf(image);
    const std::int64_t sectors = image.size() / ArchiveImage::kSectorSize + 1;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 6); ++i)
        volume.bad.push_back((std::int64_t{data[i]} * 7 + std::int64_t(i) * 131) % sectors);
    try {
        const ArchiveImage archive(std::move(volume));
        for (const MusicProject& song : archive.projects()) {
            for (const auto& [name, take] : song.takes) {
                if (take.size < 0 || take.payload + take.size > image.size())
                    __builtin_trap();
            }
            (void)SceneReader::read(archive, song);
            (void)SceneReader::linkedPairs(archive, song);
        }
    } catch (const ArchiveError&) {
    }
    return 0;
}
