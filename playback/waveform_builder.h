#pragma once

#include "archive/archive_image.h"
#include "playback/track_wave.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tapegrove {

// Waveform overviews of V-Tracks, keyed by AudioTrack id. Called from a
// background worker as well as the main thread, so implementations keep no
// unguarded state.
class WaveformBuilder {
public:
    using Waves = std::map<QString, TrackWave>;

    static constexpr int binsPerSecond = TrackWave::kBinsPerSecond;
    // The most bins a song's overviews hold together. A damaged event list
    // can place audio days out on every V-Track; past this figure the song's
    // bins grow coarser instead of the overviews longer. At 50 bins a second
    // it is 46 hours of V-Tracks, about twice the audio a disk partition of
    // the recorder holds, so real songs keep the normal resolution.
    static constexpr std::int64_t maxSongBins = std::int64_t{1} << 23;
    // The largest cache file read: the bins and, for every one of the 256
    // V-Tracks a song can have, far more than its key, objects and offsets
    // take. A fixed figure, so that a selection reads it in a moment.
    static constexpr std::int64_t maxCacheBytes = maxSongBins + 256 * 1024 + 4096;

    virtual ~WaveformBuilder() = default;

    // The song's cached overviews; absent without a cache, when it cannot be
    // read, or when its keys are not exactly the song's V-Track ids.
    virtual std::optional<Waves> loadCache(const MusicProject& project) = 0;
    // Never fails: what could not be decoded (or was cancelled) stays zero.
    virtual TrackWave build(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                            const std::function<bool()>& cancelled) = 0;
    // Writes the cache atomically; errors are ignored.
    virtual void saveCache(const Waves& waves, const MusicProject& project) = 0;

    // Song frames per bin: the rate / 50, at least 1 (882 at 44100 Hz);
    // when the V-Tracks' overviews would together pass maxSongBins, a whole
    // multiple of that, just large enough to keep them within it.
    static std::int64_t samplesPerBin(const MusicProject& project);
    // The bins of song frames [start, end) at `samplesPerBin`: from the one
    // holding `start` to the one holding the last frame; none when empty.
    static std::int64_t binCount(std::int64_t start, std::int64_t end, std::int64_t samplesPerBin);
    // "ondas" in the user's cache folder for Tapegrove.
    static QString folder();
    // folder()/"v1-<song id>.plist".
    static QString cacheURL(const MusicProject& project);
    // A bin's byte for its peak magnitude: peak x 255 + 0.5, cut to an
    // integer, at most 255.
    static std::uint8_t peakByte(float peak);

    // The cache file's form: a binary property list, one dictionary per
    // V-Track id with an integer "first" and the bytes "bins" as one data
    // value. Decoding gives absent for anything else.
    static QByteArray encodeCache(const Waves& waves);
    static std::optional<Waves> decodeCache(QByteArrayView bytes);
};

// The builder the application uses: decodes with the track decoder and keeps
// each song's overviews in one file of the cache folder.
std::shared_ptr<WaveformBuilder> makeWaveformBuilder();

} // namespace tapegrove
