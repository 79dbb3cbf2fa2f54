#include "archive/archive_image.h"

#include "archive/byte_readers.h"
#include "base/errors.h"
#include "base/number_text.h"

#include <algorithm>

namespace tapegrove {

namespace {

// EVENTLST layout; big-endian integers. Positions are stored in RDAC groups
// of 16 samples.
constexpr std::int64_t kTableEntrySize = 64;
constexpr std::int64_t kListHeaderSize = 16;
constexpr std::int64_t kEventSize = 64;
constexpr int kLists = 256; // 16 tracks of 16 V-Tracks
constexpr std::int64_t kSamplesPerGroup = 16;

QString takeName(std::uint64_t number)
{
    // "TAKE%04X": at least four upper-case hex digits.
    return QStringLiteral("TAKE") + QString::number(number, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace

std::vector<AudioTrack> ArchiveImage::parseEvents(QByteArrayView payload)
{
    require(payload.startsWith(QByteArrayView("TAKE EVENT LIST ")), "EVENTLST não reconhecido.");
    const std::int64_t length = payload.size();
    const auto tableEntries = static_cast<std::int64_t>(number(payload, 16, 2, true));
    std::int64_t p = 18 + kTableEntrySize * tableEntries + kListHeaderSize;

    std::vector<AudioTrack> tracks;
    for (int list = 0; list < kLists; ++list) {
        if (p > length - 2)
            throw ArchiveError(QStringLiteral("Metadados truncados em ") + integerText(p) + QLatin1Char('.'));
        const auto count = static_cast<std::int64_t>(number(payload, p, 2, true));
        p += 2;

        std::vector<AudioEvent> events;
        for (std::int64_t i = 0; i < count; ++i) {
            require(p <= length - kEventSize, "Evento truncado.");
            const QByteArrayView event = payload.sliced(p, kEventSize);
            const auto start = static_cast<std::int64_t>(number(event, 0, 4, true)) * kSamplesPerGroup;
            const auto end = static_cast<std::int64_t>(number(event, 4, 4, true)) * kSamplesPerGroup;
            const auto offset = static_cast<std::int64_t>(number(event, 8, 4, true)) * kSamplesPerGroup;
            require(start < end, "Duração de evento inválida.");
            events.push_back(AudioEvent{start, end, offset, takeName(number(event, 20, 2, true))});
            p += kEventSize;
        }
        if (!events.empty()) {
            std::stable_sort(events.begin(), events.end(),
                             [](const AudioEvent& a, const AudioEvent& b) { return a.start < b.start; });
            tracks.push_back(AudioTrack{list / 16 + 1, list % 16 + 1, std::move(events), std::nullopt});
        }
        if (list + 1 < kLists)
            p += kListHeaderSize;
    }
    require(p == length, "Tamanho de EVENTLST inconsistente.");
    return tracks;
}

} // namespace tapegrove
