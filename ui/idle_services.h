#pragma once

#include "cdread/cd_reader.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "playback/waveform_builder.h"

#include <QCoreApplication>

namespace tapegrove {

// Stand-ins for the playback, mixer and CD services until the real ones are
// built: they do nothing and publish nothing. The window keeps every command
// that would need them disabled (ShellFeatures), so none is ever asked to play.

class IdlePreviewPlayer : public PreviewPlayer {
public:
    void stop() override {}
    void preview(ImageRef, const MusicProject&, const AudioTrack&) override {}
    void previewGroup(ImageRef, const MusicProject&, const std::vector<AudioTrack>&, const QString&) override {}
    void toggle() override {}
};

class IdleMixerEngine : public MixerEngine {
public:
    // The mixer's commands stay disabled, so this is not reached; if it were,
    // the failure report releases the busy state the preparation took.
    void prepare(ImageRef, const MusicProject&, const MixerState&, std::function<void()>) override
    {
        if (onProgress)
            onProgress(0, QCoreApplication::translate("Tapegrove", "O mixer em tempo real ainda não está disponível."));
    }
    void setState(const MixerState&) override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    void seek(double) override {}
    void suspendForPreview() override {}
    void cancelPreparation() override {}
    void unload() override {}
    void clearCache(ImageRef, const MusicProject&) override {}
};

// No overviews: every V-Track's waveform stays empty.
class IdleWaveformBuilder : public WaveformBuilder {
public:
    std::optional<Waves> loadCache(const MusicProject&) override { return std::nullopt; }
    TrackWave build(const ArchiveImage&, const MusicProject&, const AudioTrack&, const std::function<bool()>&) override
    {
        return {};
    }
    void saveCache(const Waves&, const MusicProject&) override {}
};

class IdleCDReader : public CDReader {};

} // namespace tapegrove
