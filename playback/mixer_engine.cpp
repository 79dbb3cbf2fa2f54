#include "playback/mixer_engine.h"

#include "base/assign_changed.h"

namespace tapegrove {

MixerEngine::~MixerEngine() = default;

void MixerEngine::setProjectID(const std::optional<QString>& id)
{
    if (assignChanged(m_projectID, id))
        emit projectIDChanged();
}

void MixerEngine::setReady(bool ready)
{
    if (assignChanged(m_ready, ready))
        emit readyChanged();
}

void MixerEngine::setPreparing(bool preparing)
{
    if (assignChanged(m_preparing, preparing))
        emit preparingChanged();
}

void MixerEngine::setPlaying(bool playing)
{
    if (assignChanged(m_playing, playing))
        emit playingChanged();
}

void MixerEngine::setPosition(double seconds)
{
    if (assignChanged(m_position, seconds))
        emit positionChanged();
}

void MixerEngine::setPublishedState(const MixerState& state)
{
    if (assignChanged(m_state, state))
        emit stateChanged();
}

void MixerEngine::setErrorMessage(const QString& message)
{
    if (assignChanged(m_errorMessage, message))
        emit errorMessageChanged();
}

} // namespace tapegrove
