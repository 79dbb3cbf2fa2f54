#pragma once

#include "archive/archive_image.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tapegrove {

// What the sidecar of one cached V-Track says about its sample file.
struct MixerCacheEntry {
    std::int64_t version = 0;
    QString key;
    QString sourceDigest;
    QString projectID;
    QString trackID;
    std::int64_t sampleRate = 0;
    std::int64_t origin = 0; // song frame of the first sample
    std::int64_t frames = 0;
    QString pcmSHA256;

    friend bool operator==(const MixerCacheEntry&, const MixerCacheEntry&) = default;
};

// Compact JSON in field order; the reader wants all nine keys with their
// types and ignores others. Throws ArchiveError on anything else.
QByteArray toJson(const MixerCacheEntry& entry);
MixerCacheEntry mixerCacheEntryFromJson(const QByteArray& json);

// One prepared V-Track: its sidecar and its samples, mapped read-only from
// the cache file. Copies share the mapping, which lives as long as the last
// copy; any thread may read it.
class CachedMixAudio {
public:
    CachedMixAudio() = default;
    // `owner` keeps `samples` alive (a mapping, or a test's buffer).
    CachedMixAudio(MixerCacheEntry entry, std::shared_ptr<const void> owner, const float* samples, std::int64_t count);

    // Maps `path` read-only; null when it cannot be opened or mapped.
    static std::optional<CachedMixAudio> map(const MixerCacheEntry& entry, const QString& path);

    const MixerCacheEntry& entry() const { return m_entry; }
    // The samples; `sampleCount()` of them.
    const float* samples() const { return m_samples; }
    std::int64_t sampleCount() const { return m_count; }
    std::int64_t byteCount() const { return m_count * 4; }

    // The sample at a song frame; 0 outside the cached stretch.
    float sample(std::int64_t frame) const
    {
        const std::uint64_t i = static_cast<std::uint64_t>(frame - m_entry.origin);
        return i < static_cast<std::uint64_t>(m_count) ? m_samples[i] : 0.0f;
    }

private:
    MixerCacheEntry m_entry;
    std::shared_ptr<const void> m_owner;
    const float* m_samples = nullptr;
    std::int64_t m_count = 0;
};

// The decoded-audio store of the mixer: every V-Track of a song decoded once
// into a float file with a JSON sidecar, under a folder per song, reused as
// long as the sidecar and the samples' digest agree with the song.
namespace MixerCache {

inline constexpr std::int64_t kVersion = 1;

// The application's cache folder + "/mixcache".
QString root();
// Lower-case hexadecimal SHA-256.
QString hash(QByteArrayView bytes);
QString folder(const ArchiveImage& image, const MusicProject& project, const QString& root);
QString key(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track);

// (done, total, trackID, reused)
using Progress = std::function<void(int, int, const QString&, bool)>;

struct Prepared {
    std::map<QString, CachedMixAudio> audio; // by AudioTrack::id
    // V-Tracks left out because they cannot be cached; one message each. The
    // rest of the song still plays.
    QStringList skipped;
};

// Decodes or reuses every V-Track with audio, in the song's order. Throws
// ArchiveError (unsupported mode, damaged V-Track, missing or short take,
// invalid samples, a full disk, file errors) or CancellationError.
Prepared prepare(const ArchiveImage& image, const MusicProject& project, const QString& root,
                 const std::function<bool()>& cancelled, const Progress& progress);

// Removes the song's folder, if there is one.
void clear(const ArchiveImage& image, const MusicProject& project, const QString& root);

} // namespace MixerCache
} // namespace tapegrove
