#pragma once

#include "archive/archive_image.h"
#include "playback/mixer_state.h"

#include <QObject>
#include <QString>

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
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using QObject::QObject;
    ~MixerEngine() override;

    // The song whose audio the engine holds: set when a preparation starts,
    // absent after unload().
    const std::optional<QString>& projectID() const { return m_projectID; }
    bool ready() const { return m_ready; }
    bool preparing() const { return m_preparing; }
    bool playing() const { return m_playing; }
    double position() const { return m_position; }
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
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Non-finite values are ignored; rapid calls coalesce.
    virtual void seek(double seconds) = 0;
    // Cancels a preparation, or pauses playback keeping the position.
    virtual void suspendForPreview() = 0;
    virtual void unload() = 0;
    virtual void clearCache(ImageRef image, const MusicProject& project) = 0;

signals:
    void projectIDChanged();
    void readyChanged();
    void preparingChanged();
    void playingChanged();
    void positionChanged();
    void stateChanged();
    void errorMessageChanged();

protected:
    void setProjectID(const std::optional<QString>& id);
    void setReady(bool ready);
    void setPreparing(bool preparing);
    void setPlaying(bool playing);
    void setPosition(double seconds);
    void setPublishedState(const MixerState& state);
    void setErrorMessage(const QString& message);

private:
    std::optional<QString> m_projectID;
    bool m_ready = false;
    bool m_preparing = false;
    bool m_playing = false;
    double m_position = 0;
    MixerState m_state;
    QString m_errorMessage;
};

} // namespace tapegrove
