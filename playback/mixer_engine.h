#pragma once

#include "archive/archive_image.h"
#include "playback/mixer_meter_reading.h"
#include "playback/mixer_state.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace tapegrove {

// The real-time mixer as the application model sees it: published state with
// change signals, the transport and preparation operations, and two
// callbacks. Everything here is called and published on the main thread; the
// engine does its work on its own queue. Setters emit only on a real change.
class MixerEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    static constexpr int kLevels = 17; // channels 1-16, then the master

    explicit MixerEngine(QObject* parent = nullptr);
    ~MixerEngine() override;

    // The song whose audio the engine holds: set when a preparation starts,
    // absent after unload().
    const std::optional<QString>& projectID() const { return m_projectID; }
    bool ready() const { return m_ready; }
    bool preparing() const { return m_preparing; }
    bool playing() const { return m_playing; }
    double position() const { return m_position; }
    // The prepared song's length in seconds; 0 when none.
    double duration() const { return m_duration; }
    // Raw peaks of the last publication (linear, 1 is full scale).
    const std::array<float, kLevels>& levels() const { return m_levels; }
    // Meter envelopes of channels 1-16 and the master, and of the master's
    // left and right sides; each announces its own changes.
    MixerMeterReading& reading(int index) const { return *m_readings.at(static_cast<std::size_t>(index)); }
    MixerMeterReading& masterReading(int side) const { return *m_masterReadings.at(static_cast<std::size_t>(side)); }
    // The state applied to the renderer (the initial one while preparing).
    const MixerState& state() const { return m_state; }
    const QString& errorMessage() const { return m_errorMessage; }

    // Called just before the mixer starts playing.
    std::function<void()> onWillPlay;
    // Preparation progress, errors, cancellation and cache clearing: a
    // fraction 0-1 and a message.
    std::function<void(double, const QString&)> onProgress;

    // Unloads, then builds the song's cache and renderer; `completion` runs on
    // success only, unless a newer preparation or an unload came first.
    virtual void prepare(ImageRef image, const MusicProject& project, const MixerState& initial,
                         std::function<void()> completion) = 0;
    // Ignored unless the state is valid.
    virtual void setState(const MixerState& state) = 0;
    // Edits channel `index` (0-15) of the state in force and clears its scene
    // marker; an index outside the state's channels is ignored.
    void channel(int index, const std::function<void(MixerChannel&)>& update);
    // Replaces the master level (absent: fully down), keeping the scene marker.
    void setMaster(std::optional<float> decibels);
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Non-finite values are ignored; rapid calls coalesce.
    virtual void seek(double seconds) = 0;
    // Cancels a preparation, or pauses playback keeping the position.
    virtual void suspendForPreview() = 0;
    virtual void unload() = 0;
    // Abandons a running preparation with "Preparação do mixer cancelada.";
    // ignored when none runs.
    virtual void cancelPreparation() = 0;
    virtual void clearCache(ImageRef image, const MusicProject& project) = 0;

signals:
    void projectIDChanged();
    void readyChanged();
    void preparingChanged();
    void playingChanged();
    void positionChanged();
    void durationChanged();
    void levelsChanged();
    void stateChanged();
    void errorMessageChanged();

protected:
    void setProjectID(const std::optional<QString>& id);
    void setReady(bool ready);
    void setPreparing(bool preparing);
    void setPlaying(bool playing);
    void setPosition(double seconds);
    void setDuration(double seconds);
    void setLevels(const std::array<float, kLevels>& levels);
    // Levels to zero and every reading at rest.
    void resetMeters();
    void setPublishedState(const MixerState& state);
    void setErrorMessage(const QString& message);

private:
    std::optional<QString> m_projectID;
    bool m_ready = false;
    bool m_preparing = false;
    bool m_playing = false;
    double m_position = 0;
    double m_duration = 0;
    std::array<float, kLevels> m_levels{};
    std::array<MixerMeterReading*, kLevels> m_readings{};
    std::array<MixerMeterReading*, 2> m_masterReadings{};
    MixerState m_state;
    QString m_errorMessage;
};

} // namespace tapegrove
