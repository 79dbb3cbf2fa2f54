#pragma once

#include "playback/waveform_builder.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace tapegrove::testkit {

// A waveform builder without decoding, safe to call from workers. Each build
// gives bins {track, vtrack}; a test may hold builds at a gate to see what
// happens while they run.
class FakeWaveformBuilder : public WaveformBuilder {
public:
    std::optional<Waves> loadCache(const MusicProject& project) override;
    TrackWave build(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                    const std::function<bool()>& cancelled) override;
    void saveCache(const Waves& waves, const MusicProject& project) override;

    // What loadCache gives for a song id (absent by default).
    void setCache(const QString& projectID, std::optional<Waves> waves);
    // Builds wait at the gate from now until openGate().
    void closeGate();
    void openGate();
    int buildCount() const;
    // The waves given to saveCache, by song id, in call order.
    std::vector<std::pair<QString, Waves>> saved() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_gateOpened;
    bool m_gateClosed = false;
    int m_builds = 0;
    std::map<QString, std::optional<Waves>> m_caches;
    std::vector<std::pair<QString, Waves>> m_saved;
};

} // namespace tapegrove::testkit
