#pragma once

#include "playback/audio_output.h"
#include "playback/file_playback.h"
#include "playback/preview_player.h"

#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace tapegrove {

// The preview player of the application: renders a V-Track (or a mix of
// several) into a WAV in a private temporary folder on a worker, plays it
// through the output layer, and removes the folder when the preview ends or
// is replaced. Only the newest request ever plays; an older render stops
// early and cleans up after itself.
class AudioPreviewPlayer : public PreviewPlayer {
public:
    // Opens a rendered file for playing; throws ArchiveError.
    using SourceFactory = std::function<std::unique_ptr<FrameSource>(const QString& path)>;

    AudioPreviewPlayer(std::unique_ptr<AudioOutput> output, SourceFactory openFile, QObject* parent = nullptr);
    ~AudioPreviewPlayer() override;

    void stop() override;
    void preview(ImageRef image, const MusicProject& project, const AudioTrack& track) override;
    void previewGroup(ImageRef image, const MusicProject& project, const std::vector<AudioTrack>& tracks,
                      const QString& label) override;
    void toggle() override;
    void seek(double seconds) override;

    // Plays a rendered file and takes ownership of `ownedFolder` (removed by
    // stop()).
    void playFile(const QString& path, QString label, double origin, const QString& ownedFolder);

    // Waits for running renders (tests, shutdown).
    void waitForRenders() { m_pool.waitForDone(); }
    // The output the files play through.
    AudioOutput& output() { return *m_output; }

private:
    using Render = std::function<std::pair<QString, double>(const QString& folder, const std::function<bool()>& stale)>;
    void start(const QString& title, Render render);
    void tick();
    void finish(bool successfully);
    void removeOwnedFolder();
    struct PendingFolders;

    std::unique_ptr<AudioOutput> m_output;
    SourceFactory m_openFile;
    std::unique_ptr<FilePlayback> m_playback;
    QTimer m_timer;
    QString m_temporaryFolder;
    // The current request's token, read by workers to stop stale renders.
    std::shared_ptr<std::atomic<std::uint64_t>> m_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    QThreadPool m_pool;
    // Folders of finished renders on their way to the main thread: removed
    // here if the player goes before they arrive.
    std::shared_ptr<PendingFolders> m_pending;
};

// The player the application uses: the sound card through Qt Multimedia,
// files read with the RIFF reader.
std::unique_ptr<PreviewPlayer> makePreviewPlayer(QObject* parent = nullptr);

} // namespace tapegrove
