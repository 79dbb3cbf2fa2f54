#include "archive/scene_reader.h"

#include "archive/archive_image.h"
#include "base/errors.h"

#include <optional>

namespace tapegrove {

namespace {

// Offsets in the MIXER payload.
constexpr std::int64_t kVTracksInBlock = 16; // 16 bytes, V-Track of each track from 0
constexpr std::int64_t kLinkFlags = 2031;    // + channel 1-16
constexpr std::int64_t kLastScene = 2236;    // stored scene last used, from 0
constexpr std::int64_t kStoredFlags = 2240;  // + scene 1-8 - 1

std::optional<QByteArrayView> mixerPayload(const ArchiveImage& image, const MusicProject& project)
{
    const std::vector<ArchiveRecord>& records = project.metadata.records;
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        if (r->name != QLatin1String("MIXER"))
            continue;
        try {
            const QByteArrayView payload = ArchiveImage::readRecord(*r, image.data());
            if (payload.size() == SceneReader::mixerSize)
                return payload;
        } catch (const ArchiveError&) {
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::uint8_t byteAt(QByteArrayView payload, std::int64_t offset)
{
    return static_cast<std::uint8_t>(payload[offset]);
}

// The V-Track choice of the block at `offset`; none when a byte is out of range.
std::optional<std::array<int, 16>> vtracksAt(QByteArrayView payload, std::int64_t offset)
{
    std::array<int, 16> vtracks{};
    for (std::size_t t = 0; t < vtracks.size(); ++t) {
        const int stored = byteAt(payload, offset + kVTracksInBlock + static_cast<std::int64_t>(t));
        if (stored >= 16)
            return std::nullopt;
        vtracks[t] = stored + 1;
    }
    return vtracks;
}

} // namespace

std::vector<MixScene> SceneReader::read(const ArchiveImage& image, const MusicProject& project)
{
    const std::optional<QByteArrayView> payload = mixerPayload(image, project);
    if (!payload)
        return {};
    std::vector<MixScene> scenes;
    if (const auto current = vtracksAt(*payload, 0))
        scenes.push_back(MixScene{0, *current, false});
    const int lastUsed = byteAt(*payload, kLastScene);
    for (int i = 1; i <= 8; ++i) {
        if (byteAt(*payload, kStoredFlags + i - 1) != 1)
            continue;
        if (const auto stored = vtracksAt(*payload, currentSize + sceneSize * (i - 1)))
            scenes.push_back(MixScene{i, *stored, lastUsed == i - 1});
    }
    return scenes;
}

std::set<int> SceneReader::linkedPairs(const ArchiveImage& image, const MusicProject& project)
{
    const std::optional<QByteArrayView> payload = mixerPayload(image, project);
    if (!payload)
        return {};
    std::set<int> pairs;
    for (int c = 1; c <= 15; c += 2) {
        if (byteAt(*payload, kLinkFlags + c) == 1 && byteAt(*payload, kLinkFlags + c + 1) == 1)
            pairs.insert(c);
    }
    return pairs;
}

} // namespace tapegrove
