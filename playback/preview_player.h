#pragma once

#include "archive/archive_image.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tapegrove {

// The preview player as the application model sees it: published state with
// change signals, the preview operations, and two callbacks. Everything runs on
// the main thread; the player implementation does its rendering elsewhere and
// publishes here. Setters emit only on a real change.
class PreviewPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double origin READ origin NOTIFY originChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using QObject::QObject;
    ~PreviewPlayer() override;

    const QString& title() const { return m_title; }
    bool playing() const { return m_playing; }
    bool preparing() const { return m_preparing; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    // Song-timeline seconds at which the loaded file's first sample lies.
    double origin() const { return m_origin; }
    const QString& errorMessage() const { return m_errorMessage; }

    // The song-timeline playhead: the mixer's while it drives the transport,
    // else the loaded file's (origin + position) unless a render is pending.
    std::optional<double> projectPosition() const;

    // The mixer's playhead in song seconds while the mixer drives the
    // transport; absent while the player drives it.
    const std::optional<double>& mixerPosition() const { return m_mixerPosition; }
    void setMixerPosition(std::optional<double> seconds);

    // Called just before a preview file starts playing.
    std::function<void()> onWillPlay;
    // Called with song seconds when the timeline is clicked while
    // mixerPosition is set.
    std::function<void(double)> onProjectSeek;

    // Drops a pending render, stops and releases what plays, resets the
    // published fields; harmless when nothing plays.
    virtual void stop() = 0;
    // Renders the V-Track in the background and plays it.
    virtual void preview(ImageRef image, const MusicProject& project, const AudioTrack& track) = 0;
    // The same for a mix of several V-Tracks; the title ends with `label`.
    virtual void previewGroup(ImageRef image, const MusicProject& project, const std::vector<AudioTrack>& tracks,
                              const QString& label) = 0;
    // Pauses when playing, otherwise resumes (from 0 at the end).
    virtual void toggle() = 0;
    // Moves within the loaded file (seconds, clamped to 0…duration).
    virtual void seek(double seconds);
    // Moves the song-timeline playhead: the mixer's through onProjectSeek
    // while it drives the transport, else the file's.
    void seekProject(double seconds);

signals:
    void titleChanged();
    void playingChanged();
    void preparingChanged();
    void positionChanged();
    void durationChanged();
    void originChanged();
    void errorMessageChanged();
    void mixerPositionChanged();

protected:
    void setTitle(const QString& title);
    void setPlaying(bool playing);
    void setPreparing(bool preparing);
    void setPosition(double seconds);
    void setDuration(double seconds);
    void setOrigin(double seconds);
    void setErrorMessage(const QString& message);
    // Whether a file is loaded (for projectPosition).
    void setFileLoaded(bool loaded) { m_fileLoaded = loaded; }

private:
    QString m_title;
    bool m_playing = false;
    bool m_preparing = false;
    double m_position = 0;
    double m_duration = 0;
    double m_origin = 0;
    bool m_fileLoaded = false;
    QString m_errorMessage;
    std::optional<double> m_mixerPosition;
};

} // namespace tapegrove
