#pragma once

#include "playback/preview_player.h"

#include <QStringList>

namespace tapegrove::testkit {

// A preview player that renders nothing: tests start, fail and move it.
class FakePreviewPlayer : public PreviewPlayer {
public:
    int stopCount = 0;
    int toggleCount = 0;
    QStringList requests; // one line per preview request: its title

    void stop() override;
    void preview(ImageRef image, const MusicProject& project, const AudioTrack& track) override;
    void previewGroup(ImageRef image, const MusicProject& project, const std::vector<AudioTrack>& tracks,
                      const QString& label) override;
    void toggle() override;

    // The pending render is done: onWillPlay, then playing.
    void startPlaying(double duration);
    // The pending render failed.
    void fail(const QString& message);
    void movePosition(double seconds) { setPosition(seconds); }
};

} // namespace tapegrove::testkit
