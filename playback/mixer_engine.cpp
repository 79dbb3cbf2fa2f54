#include "playback/mixer_engine.h"

#include "base/assign_changed.h"

namespace tapegrove {

MixerEngine::MixerEngine(QObject* parent) : QObject(parent)
{
    for (MixerMeterReading*& reading : m_readings)
        reading = new MixerMeterReading(this);
    for (MixerMeterReading*& reading : m_masterReadings)
        reading = new MixerMeterReading(this);
}

MixerEngine::~MixerEngine() = default;

void MixerEngine::channel(int index, const std::function<void(MixerChannel&)>& update)
{
    if (index < 0 || index >= MixerState::kChannels || index >= static_cast<int>(m_state.channels.size()))
        return;
    MixerState edited = m_state;
    update(edited.channels[static_cast<std::size_t>(index)]);
    edited.scene.reset();
    setState(edited);
}

void MixerEngine::setMaster(std::optional<float> decibels)
{
    MixerState edited = m_state;
    edited.masterDB = decibels;
    setState(edited);
}

void MixerEngine::setDuration(double seconds)
{
    if (assignChanged(m_duration, seconds))
        emit durationChanged();
}

void MixerEngine::setLevels(const std::array<float, kLevels>& levels)
{
    if (assignChanged(m_levels, levels))
        emit levelsChanged();
}

void MixerEngine::resetMeters()
{
    setLevels({});
    for (MixerMeterReading* reading : m_readings)
        reading->reset();
    for (MixerMeterReading* reading : m_masterReadings)
        reading->reset();
}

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
