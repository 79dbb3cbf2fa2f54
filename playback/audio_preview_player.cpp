#include "playback/audio_preview_player.h"

#include "base/errors.h"
#include "base/number_text.h"
#include "playback/qt_audio_output.h"
#include "render/audio_exporter.h"
#include "render/track_decoder.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <new>

#include <sys/stat.h>

namespace tapegrove {

struct AudioPreviewPlayer::PendingFolders {
    std::mutex mutex;
    std::set<QString> folders;
};

namespace {

constexpr int kTickMilliseconds = 100;

void removeFolder(const QString& folder)
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively(); // failures are harmless leftovers in the temporary folder
}

// A private folder for one preview's files, created only if it is new.
void makePrivateFolder(const QString& folder)
{
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        const int error = errno;
        throw ArchiveError(QStringLiteral("Falha ao criar ") + folder + QStringLiteral(": ")
                           + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
    }
}

} // namespace

AudioPreviewPlayer::AudioPreviewPlayer(std::unique_ptr<AudioOutput> output, SourceFactory openFile, QObject* parent)
    : PreviewPlayer(parent)
    , m_output(std::move(output))
    , m_openFile(std::move(openFile))
    , m_pending(std::make_shared<PendingFolders>())
{
    m_pool.setMaxThreadCount(2);
    m_timer.setInterval(kTickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

AudioPreviewPlayer::~AudioPreviewPlayer()
{
    stop();
    m_pool.waitForDone();
    const std::lock_guard lock(m_pending->mutex);
    for (const QString& folder : m_pending->folders)
        removeFolder(folder);
}

void AudioPreviewPlayer::stop()
{
    m_generation->fetch_add(1, std::memory_order_acq_rel);
    m_playback.reset();
    m_timer.stop();
    setFileLoaded(false);
    setPlaying(false);
    setPreparing(false);
    setPosition(0);
    setDuration(0);
    setTitle(QString());
    setOrigin(0);
    removeOwnedFolder();
}

void AudioPreviewPlayer::removeOwnedFolder()
{
    removeFolder(m_temporaryFolder);
    m_temporaryFolder.clear();
}

void AudioPreviewPlayer::preview(ImageRef image, const MusicProject& project, const AudioTrack& track)
{
    const double origin = static_cast<double>(track.start()) / project.sampleRate;
    start(project.name + QStringLiteral(" · Pista ") + integerText(track.track) + QStringLiteral(" / V-Track ")
              + integerText(track.vtrack),
          [image, project, track, origin](const QString& folder, const std::function<bool()>& stale) {
              // A newer request makes this one stale: the export stops at its
              // next check instead of finishing a file nobody will play.
              const QString file =
                  AudioExporter::exportTrack(*image, project, track, folder, false, {}, {}, {}, {}, stale);
              return std::pair{file, origin};
          });
}

void AudioPreviewPlayer::previewGroup(ImageRef image, const MusicProject& project,
                                      const std::vector<AudioTrack>& tracks, const QString& label)
{
    start(project.name + QStringLiteral(" · ") + label,
          [image, project, tracks](const QString& folder, const std::function<bool()>& stale) {
              const auto [file, first] = TrackDecoder::renderMix(*image, project, tracks, folder, stale);
              return std::pair{file, static_cast<double>(first) / project.sampleRate};
          });
}

void AudioPreviewPlayer::start(const QString& title, Render render)
{
    stop();
    setErrorMessage(QString());
    setPreparing(true);
    setTitle(title);
    const std::uint64_t token = m_generation->load(std::memory_order_acquire);
    const QString folder = QDir::temp().filePath(QStringLiteral("TapegrovePreview-")
                                                 + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    m_pool.start([this, generation = m_generation, pending = m_pending, token, folder, render = std::move(render)]() {
        const auto stale = [generation, token] { return generation->load(std::memory_order_acquire) != token; };
        // Back on the main thread; the folder stays listed as pending until then.
        const auto deliver = [&](std::function<void()> onMain) {
            {
                const std::lock_guard lock(pending->mutex);
                pending->folders.insert(folder);
            }
            QMetaObject::invokeMethod(
                this,
                [pending, folder, onMain = std::move(onMain)] {
                    {
                        const std::lock_guard lock(pending->mutex);
                        pending->folders.erase(folder);
                    }
                    onMain();
                },
                Qt::QueuedConnection);
        };
        const auto fail = [&](const QString& message) {
            removeFolder(folder);
            if (stale())
                return;
            deliver([this, generation, token, message] {
                if (generation->load(std::memory_order_acquire) != token)
                    return;
                setPreparing(false);
                setTitle(QString());
                setErrorMessage(message);
            });
        };
        try {
            makePrivateFolder(folder);
            const auto [file, origin] = render(folder, stale);
            if (stale()) {
                removeFolder(folder);
                return;
            }
            deliver([this, generation, token, file = file, origin = origin, folder] {
                if (generation->load(std::memory_order_acquire) != token) {
                    removeFolder(folder);
                    return;
                }
                const QString label = PreviewPlayer::title(); // a copy: playFile's stop() clears the field
                playFile(file, label, origin, folder);
            });
        } catch (const CancellationError&) {
            removeFolder(folder);
        } catch (const ArchiveError& error) {
            fail(error.message());
        } catch (const std::bad_alloc&) {
            // A mix-down too large for memory is refused, not left to escape.
            fail(QStringLiteral("Memória insuficiente para o preview."));
        } catch (const std::exception& error) {
            fail(QString::fromLocal8Bit(error.what()));
        }
    });
}

void AudioPreviewPlayer::playFile(const QString& path, QString label, double origin, const QString& ownedFolder)
{
    stop();
    setErrorMessage(QString());
    if (onWillPlay)
        onWillPlay();
    m_temporaryFolder = ownedFolder;
    try {
        m_playback = std::make_unique<FilePlayback>(*m_output, m_openFile(path));
    } catch (const ArchiveError& error) {
        setErrorMessage(error.message());
        stop();
        return;
    }
    if (!m_playback->play()) {
        setErrorMessage(QStringLiteral("Não foi possível iniciar a reprodução."));
        stop();
        return;
    }
    setFileLoaded(true);
    setPlaying(true);
    setDuration(m_playback->duration());
    setTitle(label);
    setOrigin(origin);
    m_timer.start();
}

void AudioPreviewPlayer::tick()
{
    if (!m_playback)
        return;
    setPosition(m_playback->currentTime());
    if (const std::optional<QString> failure = m_playback->failure(); failure && playing()) {
        setErrorMessage(failure->isEmpty() ? QStringLiteral("Erro ao reproduzir WAV.") : *failure);
        setPlaying(false);
        m_playback->pause();
        return;
    }
    if (playing() && m_playback->finished()) {
        finish(true);
        return;
    }
    // The device went away mid-file: the file ends here, unsuccessfully.
    if (playing() && m_playback->outputFailed())
        finish(false);
}

void AudioPreviewPlayer::finish(bool successfully)
{
    setPlaying(false);
    setPosition(duration());
    m_timer.stop();
    if (!successfully)
        setErrorMessage(QStringLiteral("A reprodução terminou com erro."));
    // The file and its folder stay, so toggle can play it again.
    m_playback->halt();
}

void AudioPreviewPlayer::toggle()
{
    if (!m_playback)
        return;
    if (playing()) {
        m_playback->pause();
        setPlaying(false);
        return;
    }
    if (position() >= duration()) {
        m_playback->setCurrentTime(0);
        setPosition(0);
    }
    const bool started = m_playback->play();
    setPlaying(started);
    if (started && !m_timer.isActive())
        m_timer.start();
}

void AudioPreviewPlayer::seek(double seconds)
{
    const double t = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, duration());
    if (m_playback)
        m_playback->setCurrentTime(t);
    setPosition(t);
}

} // namespace tapegrove
