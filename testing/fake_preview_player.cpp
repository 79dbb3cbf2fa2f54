#include "testing/fake_preview_player.h"

#include "base/number_text.h"

namespace tapegrove::testkit {

void FakePreviewPlayer::stop()
{
    ++stopCount;
    setPlaying(false);
    setPreparing(false);
    setPosition(0);
    setDuration(0);
    setTitle(QString());
}

void FakePreviewPlayer::preview(ImageRef, const MusicProject& project, const AudioTrack& track)
{
    stop();
    const QString title = project.name + QStringLiteral(" · Pista ") + integerText(track.track)
                          + QStringLiteral(" / V-Track ") + integerText(track.vtrack);
    requests.append(title);
    setTitle(title);
    setPreparing(true);
}

void FakePreviewPlayer::previewGroup(ImageRef, const MusicProject& project, const std::vector<AudioTrack>&,
                                     const QString& label)
{
    stop();
    const QString title = project.name + QStringLiteral(" · ") + label;
    requests.append(title);
    setTitle(title);
    setPreparing(true);
}

void FakePreviewPlayer::toggle()
{
    ++toggleCount;
    setPlaying(!playing());
}

void FakePreviewPlayer::startPlaying(double duration)
{
    if (onWillPlay)
        onWillPlay();
    setPreparing(false);
    setDuration(duration);
    setPlaying(true);
}

void FakePreviewPlayer::fail(const QString& message)
{
    setPreparing(false);
    setErrorMessage(message);
}

} // namespace tapegrove::testkit
