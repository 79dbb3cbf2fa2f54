#include "playback/preview_player.h"

#include "base/assign_changed.h"

namespace tapegrove {

PreviewPlayer::~PreviewPlayer() = default;

void PreviewPlayer::setMixerPosition(std::optional<double> seconds)
{
    if (assignChanged(m_mixerPosition, seconds))
        emit mixerPositionChanged();
}

void PreviewPlayer::setTitle(const QString& title)
{
    if (assignChanged(m_title, title))
        emit titleChanged();
}

void PreviewPlayer::setPlaying(bool playing)
{
    if (assignChanged(m_playing, playing))
        emit playingChanged();
}

void PreviewPlayer::setPreparing(bool preparing)
{
    if (assignChanged(m_preparing, preparing))
        emit preparingChanged();
}

void PreviewPlayer::setPosition(double seconds)
{
    if (assignChanged(m_position, seconds))
        emit positionChanged();
}

void PreviewPlayer::setDuration(double seconds)
{
    if (assignChanged(m_duration, seconds))
        emit durationChanged();
}

void PreviewPlayer::setErrorMessage(const QString& message)
{
    if (assignChanged(m_errorMessage, message))
        emit errorMessageChanged();
}

} // namespace tapegrove
