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

    virtual ~WaveformBuilder() = default;

    // The song's cached overviews; absent without a cache, when it cannot be
    // read, or when its keys are not exactly the song's V-Track ids.
    virtual std::optional<Waves> loadCache(const MusicProject& project) = 0;
    // Never fails: what could not be decoded (or was cancelled) stays zero.
    virtual TrackWave build(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                            const std::function<bool()>& cancelled) = 0;
    // Writes the cache atomically; errors are ignored.
    virtual void saveCache(const Waves& waves, const MusicProject& project) = 0;

    // Song frames per bin: the rate / 50, at least 1 (882 at 44100 Hz).
    static std::int64_t samplesPerBin(const MusicProject& project);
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
