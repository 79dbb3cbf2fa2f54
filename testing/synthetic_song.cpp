#include "testing/synthetic_song.h"

#include "takecodec/takecodec.h"
#include "testing/backup_builder.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace tapegrove::testkit {

QByteArray randomTakePayload(int blocks, std::uint32_t seed)
{
    QByteArray bytes(qsizetype{blocks} * ArchiveImage::kBlockSize, Qt::Uninitialized);
    // xorshift32: fast, repeatable, and good enough to reach every pattern.
    std::uint32_t state = seed == 0 ? 0x9E3779B9u : seed;
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::memcpy(bytes.data() + i, &state, 4);
    }
    return bytes;
}

QByteArray extremeGroup(int mode, bool negative)
{
    const int groupBytes = mode == 1 ? 12 : 16;
    const std::vector<int> widths = mode == 1   ? std::vector<int>{8, 4, 6, 4, 8, 4, 6, 4}
                                    : mode == 5 ? std::vector<int>{10, 6, 8, 6, 10, 6, 8, 6}
                                                : std::vector<int>{10, 6, 8, 6, 10, 6, 8, 6};
    QByteArray group(groupBytes, '\0');
    for (int half = 0; half < 2; ++half) {
        // Prefix 1111 (even half) and 1010 (odd half) select pattern 31.
        std::vector<bool> bits = half == 0 ? std::vector<bool>{1, 1, 1, 1} : std::vector<bool>{1, 0, 1, 0};
        for (const int width : widths) {
            for (int b = 0; b < width; ++b)
                bits.push_back(b == 0 ? negative : !negative);
        }
        // Half h holds words h, h + 2, ...: bytes 4k + 2h and 4k + 2h + 1.
        for (std::size_t i = 0; i < bits.size(); ++i) {
            const std::size_t byte = (i / 16) * 4 + static_cast<std::size_t>(half) * 2 + (i % 16) / 8;
            if (bits[i])
                group[static_cast<qsizetype>(byte)] =
                    static_cast<char>(group[static_cast<qsizetype>(byte)] | 0x80 >> (i % 8));
        }
    }
    return group;
}

AudioEvent takeEvent(std::int64_t start, std::int64_t end, std::int64_t offset, int take)
{
    return AudioEvent{start, end, offset, takeName(take)};
}

AudioTrack trackWith(std::vector<AudioEvent> events, int track)
{
    return AudioTrack{track, 1, std::move(events), std::nullopt};
}

QByteArray SyntheticSong::decodedTake(const QString& take, std::optional<std::int64_t> count,
                                      std::size_t* clamped) const
{
    const ArchiveRecord& record = project.takes.at(take);
    const int width = project.mode == 5 ? 3 : 2;
    const std::int64_t groups = project.mode == 1 ? 2730 : 2048;
    const std::int64_t samples = count.value_or(record.size / ArchiveImage::kBlockSize * groups * 16);
    const QByteArrayView payload = ArchiveImage::readRecord(record, image->data());
    QByteArray decoded(samples * width, Qt::Uninitialized);
    const int result = vs_decode_counting(
        reinterpret_cast<const std::uint8_t*>(payload.data()), static_cast<std::size_t>(payload.size()), project.mode,
        static_cast<std::size_t>(samples), reinterpret_cast<std::uint8_t*>(decoded.data()),
        static_cast<std::size_t>(decoded.size()), clamped);
    if (result != 0)
        throw std::runtime_error("reference decode failed");
    return decoded;
}

SongBuilder& SongBuilder::name(const QString& name)
{
    m_song.name = name;
    return *this;
}

SongBuilder& SongBuilder::tempo(const TempoEntry& entry)
{
    m_tempo.push_back(entry);
    return *this;
}

SongBuilder& SongBuilder::event(const StoredEvent& event)
{
    m_events.push_back(event);
    return *this;
}

SongBuilder& SongBuilder::take(int number, const QByteArray& payload)
{
    m_takes.emplace_back(number, payload);
    return *this;
}

SongBuilder& SongBuilder::mixer(const MixerRecord& record)
{
    m_mixer = record;
    return *this;
}

SongBuilder& SongBuilder::badSectors(std::vector<std::int64_t> sectors)
{
    m_bad = std::move(sectors);
    return *this;
}

QByteArray SongBuilder::imageBytes() const
{
    BackupBuilder builder;
    builder.record(QStringLiteral("SYSTEM"), SystemRecord{m_tempo}.bytes())
        .record(QStringLiteral("SONG"), m_song.bytes())
        .record(QStringLiteral("EVENTLST"), EventListRecord{m_events}.bytes());
    if (m_mixer)
        builder.record(QStringLiteral("MIXER"), m_mixer->bytes());
    for (const auto& [number, payload] : m_takes)
        builder.record(takeName(number), payload);
    return builder.bytes();
}

std::int64_t SongBuilder::payloadOffset(int number) const
{
    for (const ArchiveRecord& record : ArchiveImage::recordHeaders(imageBytes())) {
        if (record.name == takeName(number))
            return record.payload;
    }
    throw std::logic_error("no such take");
}

SyntheticSong SongBuilder::build() const
{
    ArchiveVolume volume = volumeOf(imageBytes());
    volume.bad = m_bad;
    auto image = std::make_shared<const ArchiveImage>(std::move(volume));
    return {image, image->projects().at(0)};
}

} // namespace tapegrove::testkit
