#include "playback/preview_player.h"

#include "base/assign_changed.h"

#include <algorithm>
#include <cmath>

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

void PreviewPlayer::setOrigin(double seconds)
{
    if (assignChanged(m_origin, seconds))
        emit originChanged();
}

std::optional<double> PreviewPlayer::projectPosition() const
{
    if (m_mixerPosition)
        return m_mixerPosition;
    if (m_fileLoaded && !m_preparing)
        return m_origin + m_position;
    return std::nullopt;
}

void PreviewPlayer::seek(double seconds)
{
    setPosition(std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, m_duration));
}

void PreviewPlayer::seekProject(double seconds)
{
    if (!m_mixerPosition)
        seek(seconds - m_origin);
    else if (onProjectSeek)
        onProjectSeek(seconds);
}

void PreviewPlayer::setErrorMessage(const QString& message)
{
    if (assignChanged(m_errorMessage, message))
        emit errorMessageChanged();
}

} // namespace tapegrove
