#pragma once

#include <cstdint>
#include <vector>

namespace tapegrove {

// A V-Track's waveform overview: one peak byte per bin, 50 bins a second
// (fewer for a song whose V-Tracks claim days; see
// WaveformBuilder::samplesPerBin), the first bin at `first` on the song
// timeline.
struct TrackWave {
    static constexpr int kBinsPerSecond = 50;

    std::int64_t first = 0;
    std::vector<std::uint8_t> bins;

    friend bool operator==(const TrackWave&, const TrackWave&) = default;
};

} // namespace tapegrove
