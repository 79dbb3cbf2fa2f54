#pragma once

#include "base/cancellation_flag.h"
#include "model/model_part.h"
#include "playback/track_wave.h"

#include <QString>

#include <future>
#include <map>
#include <memory>
#include <vector>

namespace tapegrove {

// The selected song's waveform overviews, computed in the background, and
// what the play buttons play through the preview player.
class WaveformsAndPreviews : public ModelPart {
public:
    explicit WaveformsAndPreviews(TapegroveModel& model) : ModelPart(model) {}
    // Cancels the running computation and waits for its workers.
    ~WaveformsAndPreviews();

    const std::map<QString, TrackWave>& waves() const { return m_waves; }
    double wavesProgress() const { return m_wavesProgress; }
    const std::shared_ptr<CancellationFlag>& wavesFlag() const { return m_wavesFlag; }

    void setWaves(std::map<QString, TrackWave> value);
    // One V-Track's waveform, without copying the others.
    void setWave(const QString& id, TrackWave wave);
    void setWavesProgress(double value);
    // Stops the running computation and forgets the waveforms.
    void clear();

    void computeWaveforms();
    void playSelection();
    void playGroup(const TrackGroup& group);
    void playScene(const MixScene& scene);
    void previewTrack(const AudioTrack& track);

private:
    void previewTracks(const std::vector<AudioTrack>& tracks, const QString& label);

    std::map<QString, TrackWave> m_waves;
    double m_wavesProgress = 1.0;
    std::shared_ptr<CancellationFlag> m_wavesFlag = std::make_shared<CancellationFlag>();
    std::vector<std::future<void>> m_waveJobs; // workers not yet joined
};

} // namespace tapegrove
