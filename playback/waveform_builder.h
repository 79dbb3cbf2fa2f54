#pragma once

#include "archive/archive_image.h"
#include "playback/track_wave.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace tapegrove {

// Waveform overviews of V-Tracks, keyed by AudioTrack id. Called from a
// background worker as well as the main thread, so implementations keep no
// unguarded state.
class WaveformBuilder {
public:
    using Waves = std::map<QString, TrackWave>;

    virtual ~WaveformBuilder() = default;

    // The song's cached overviews; absent without a cache, when it cannot be
    // read, or when its keys are not exactly the song's V-Track ids.
    virtual std::optional<Waves> loadCache(const MusicProject& project) = 0;
    // Never fails: what could not be decoded (or was cancelled) stays zero.
    virtual TrackWave build(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                            const std::function<bool()>& cancelled) = 0;
    // Writes the cache atomically; errors are ignored.
    virtual void saveCache(const Waves& waves, const MusicProject& project) = 0;
};

} // namespace tapegrove
