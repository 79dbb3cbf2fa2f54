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

// One prepared V-Track: its sidecar and its samples, either the cache file
// (opened once, read with positioned reads) or a buffer in memory. The file
// is never mapped: a file cut short under a mapping ends the process at the
// next touch of a lost page, while a read just comes back short. Copies share
// the open file, which lives as long as the last copy; any thread may read.
class CachedMixAudio {
public:
    CachedMixAudio() = default;
    // In memory: `owner` keeps `samples` alive (tests, benchmarks).
    CachedMixAudio(MixerCacheEntry entry, std::shared_ptr<const void> owner, const float* samples, std::int64_t count);

    // Opens the sample file at `path`, regular files only and without ever
    // blocking (a FIFO there is refused); null when it cannot be opened. Its
    // samples are the whole floats the file held when opened.
    static std::optional<CachedMixAudio> open(const MixerCacheEntry& entry, const QString& path);

    const MixerCacheEntry& entry() const { return m_entry; }
    std::int64_t sampleCount() const { return m_count; }
    std::int64_t byteCount() const { return m_count * 4; }

    // Writes the samples of song frames [start, start + count) into `out`,
    // 0 outside the cached stretch. False when the file no longer gives them
    // (cut short or unreadable since it was opened); what it did not give is
    // 0. Allocates nothing.
    bool read(std::int64_t start, std::int64_t count, float* out) const;
    // The sample at a song frame; 0 outside the cached stretch or unreadable.
    float sample(std::int64_t frame) const
    {
        float value = 0.0f;
        read(frame, 1, &value);
        return value;
    }

private:
    MixerCacheEntry m_entry;
    std::shared_ptr<const void> m_owner;
    const float* m_samples = nullptr; // in memory, else read from m_descriptor
    int m_descriptor = -1;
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
