#include "playback/live_mixer_engine.h"

#include "base/errors.h"
#include "playback/mixer_cache.h"
#include "playback/qt_audio_output.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tapegrove {

namespace {

constexpr std::chrono::milliseconds kTick{5};
constexpr std::chrono::nanoseconds kPublishInterval{1'000'000'000 / 30};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const char* const kCancelled = "Preparação do mixer cancelada.";
const char* const kReady =
    "Mixer pronto. Cenas alteram somente as V-Tracks; os valores de fader do VS ainda não foram interpretados.";

float clampedGain(float gain)
{
    return std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
}

} // namespace

LiveMixerEngine::LiveMixerEngine(std::unique_ptr<AudioOutput> output, QString cacheRoot, float hardwareOutputGain,
                                 QueueClock& clock, QObject* parent)
    : MixerEngine(parent)
    , m_cacheRoot(std::move(cacheRoot))
    , m_hardwareOutputGain(clampedGain(hardwareOutputGain))
    , m_output(std::move(output))
    , m_clock(clock)
    , m_queue(clock)
{}

LiveMixerEngine::~LiveMixerEngine()
{
    m_flag->cancel();
    m_queue.postAndWait([this] {
        m_queue.stopTimer();
        m_renderer.reset();
    });
}

void LiveMixerEngine::waitForQueue(const std::function<void()>& job)
{
    m_queue.postAndWait([&] {
        if (job)
            job();
    });
}

void LiveMixerEngine::deliver(std::uint64_t token, std::function<void()> job)
{
    QMetaObject::invokeMethod(
        this,
        [this, token, job = std::move(job)] {
            if (token == m_generation)
                job();
        },
        Qt::QueuedConnection);
}

void LiveMixerEngine::fail(std::uint64_t token, const QString& message)
{
    deliver(token, [this, message] {
        setPreparing(false);
        setReady(false);
        setErrorMessage(message);
        if (onProgress)
            onProgress(0, message);
    });
}

void LiveMixerEngine::tell(std::uint64_t token, const QStringList& lines)
{
    deliver(token, [this, lines] {
        setErrorMessage(lines.join(QLatin1Char(' ')));
        if (onProgress)
            for (const QString& line : lines)
                onProgress(0, line);
    });
}

void LiveMixerEngine::prepare(ImageRef image, const MusicProject& project, const MixerState& initial,
                              std::function<void()> completion)
{
    unload();
    setProjectID(project.id);
    setPublishedState(initial);
    setPreparing(true);
    setErrorMessage(QString());
    const std::uint64_t token = m_generation;
    m_flag = std::make_shared<CancellationFlag>();
    m_queue.post([this, image, project, initial, completion = std::move(completion), flag = m_flag, token] {
        try {
            const auto progress = [this, token](int done, int total, const QString& trackID, bool reused) {
                const QString line =
                    (reused ? text("Cache do mixer reutilizado: ") : text("Preparando cache do mixer: ")) + trackID;
                const double fraction = static_cast<double>(done) / std::max(total, 1);
                deliver(token, [this, fraction, line] {
                    if (onProgress)
                        onProgress(fraction, line);
                });
            };
            MixerCache::Prepared prepared = MixerCache::prepare(
                *image, project, m_cacheRoot, [flag] { return flag->cancelled(); }, progress);
            if (flag->cancelled())
                throw CancellationError();
            std::int64_t frames = 0;
            for (const AudioTrack& track : project.tracks)
                frames = std::max(frames, track.end());
            auto renderer = std::make_unique<MixerRenderer>(*m_output, static_cast<double>(project.sampleRate), frames,
                                                            std::move(prepared.audio), initial, &m_hold);
            renderer->setOutputGain(m_hardwareOutputGain);
            if (flag->cancelled()) {
                renderer->close();
                throw CancellationError();
            }
            m_renderer = std::move(renderer);
            startTimer(token);
            const double duration = project.sampleRate > 0 ? static_cast<double>(frames) / project.sampleRate : 0.0;
            deliver(token, [this, duration, skipped = prepared.skipped, completion] {
                setPreparing(false);
                setReady(true);
                setDuration(duration);
                if (!skipped.isEmpty())
                    setErrorMessage(skipped.join(QLatin1Char(' ')));
                if (onProgress) {
                    for (const QString& line : skipped)
                        onProgress(1, line);
                    onProgress(1, text(kReady));
                }
                if (completion)
                    completion();
            });
        } catch (const CancellationError&) {
            fail(token, text(kCancelled));
        } catch (const ArchiveError& error) {
            fail(token, error.message());
        } catch (const std::exception& error) {
            fail(token, QString::fromLocal8Bit(error.what()));
        }
    });
}

void LiveMixerEngine::startTimer(std::uint64_t token)
{
    m_published = false;
    m_queue.startTimer(kTick, [this, token] { tick(token); });
}

void LiveMixerEngine::tick(std::uint64_t token)
{
    if (!m_renderer)
        return;
    try {
        m_renderer->pump();
    } catch (const ArchiveError& error) {
        m_renderer->pause();
        tell(token, {error.message()});
    }
    // A V-Track whose cache file was cut short or went unreadable plays on
    // as silence; the user is told, and the next preparation rebuilds it.
    const QStringList lost = m_renderer->takeLostTracks();
    if (!lost.isEmpty())
        tell(token, lost);
    const QueueClock::TimePoint now = m_clock.now();
    if (m_published && now - m_lastPublish < kPublishInterval)
        return;
    const double elapsed = m_published ? std::chrono::duration<double>(now - m_lastPublish).count()
                                       : std::chrono::duration<double>(kPublishInterval).count();
    m_published = true;
    m_lastPublish = now;
    const double position = static_cast<double>(m_renderer->positionFrame()) / m_renderer->rate();
    const bool running = m_renderer->running() && !m_hold.load(std::memory_order_acquire);
    const std::array<float, kLevels> levels = m_renderer->takeMeters();
    const std::array<float, 2> stereo = m_renderer->takeStereoMeters();
    deliver(token, [this, position, running, levels, stereo, elapsed] {
        setPosition(position);
        setPlaying(running);
        setLevels(levels);
        for (int i = 0; i < kLevels; ++i)
            reading(i).update(levels[static_cast<std::size_t>(i)], elapsed);
        for (int side = 0; side < 2; ++side)
            masterReading(side).update(stereo[static_cast<std::size_t>(side)], elapsed);
    });
}

void LiveMixerEngine::setState(const MixerState& state)
{
    if (!state.valid())
        return;
    setPublishedState(state);
    m_queue.post([this, state] {
        if (!m_renderer)
            return;
        try {
            m_renderer->setState(state);
        } catch (const ArchiveError&) {
            // Checked above already.
        }
    });
}

void LiveMixerEngine::play()
{
    if (!ready())
        return;
    if (onWillPlay)
        onWillPlay();
    const std::uint64_t token = m_generation;
    m_queue.post([this, token] {
        if (!m_renderer)
            return;
        const std::int64_t position = m_renderer->positionFrame();
        try {
            m_renderer->play(position < m_renderer->durationFrames() ? position : 0);
        } catch (const std::exception& error) {
            const QString message = dynamic_cast<const ArchiveError*>(&error)
                                        ? static_cast<const ArchiveError&>(error).message()
                                        : QString::fromLocal8Bit(error.what());
            tell(token, {message});
        }
    });
}

void LiveMixerEngine::pause()
{
    {
        std::lock_guard lock(m_seekLock);
        m_pendingSeek.reset();
    }
    m_queue.post([this] {
        if (m_renderer)
            m_renderer->pause();
    });
}

void LiveMixerEngine::stop()
{
    {
        std::lock_guard lock(m_seekLock);
        m_pendingSeek.reset();
    }
    m_queue.post([this] {
        if (m_renderer)
            m_renderer->stop();
    });
}

void LiveMixerEngine::seek(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    bool scheduled = false;
    {
        std::lock_guard lock(m_seekLock);
        m_pendingSeek = std::make_pair(seconds, m_generation);
        scheduled = m_seekScheduled;
        m_seekScheduled = true;
    }
    if (!scheduled)
        m_queue.post([this] { seekTask(); });
}

void LiveMixerEngine::seekTask()
{
    std::optional<std::pair<double, std::uint64_t>> request;
    {
        std::lock_guard lock(m_seekLock);
        request.swap(m_pendingSeek);
    }
    if (request && m_renderer) {
        const double rate = m_renderer->rate();
        const double seconds =
            std::min(static_cast<double>(m_renderer->durationFrames()) / rate, std::max(request->first, 0.0));
        try {
            m_renderer->seek(static_cast<std::int64_t>(seconds * rate));
        } catch (const std::exception& error) {
            const QString message = dynamic_cast<const ArchiveError*>(&error)
                                        ? static_cast<const ArchiveError&>(error).message()
                                        : QString::fromLocal8Bit(error.what());
            deliver(request->second, [this, message] { setErrorMessage(message); });
        }
    }
    bool again = false;
    {
        std::lock_guard lock(m_seekLock);
        again = m_pendingSeek.has_value();
        if (!again)
            m_seekScheduled = false;
    }
    if (again)
        m_queue.post([this] { seekTask(); });
}

void LiveMixerEngine::suspendForPreview()
{
    if (preparing()) {
        cancelPreparation();
        return;
    }
    {
        std::lock_guard lock(m_seekLock);
        m_pendingSeek.reset();
    }
    // Silent now; the pause itself waits its turn on the queue, so the main
    // thread never waits behind a decode.
    m_hold.store(true, std::memory_order_release);
    setPlaying(false);
    m_queue.post([this] {
        if (m_renderer)
            m_renderer->pause();
        m_hold.store(false, std::memory_order_release);
    });
}

void LiveMixerEngine::unload()
{
    {
        std::lock_guard lock(m_seekLock);
        m_pendingSeek.reset();
    }
    ++m_generation;
    m_flag->cancel();
    setReady(false);
    setPreparing(false);
    setPlaying(false);
    setPosition(0);
    setDuration(0);
    setProjectID(std::nullopt);
    resetMeters();
    m_queue.post([this] {
        m_queue.stopTimer();
        if (m_renderer) {
            m_renderer->close();
            m_renderer.reset();
        }
    });
}

void LiveMixerEngine::cancelPreparation()
{
    if (!preparing())
        return;
    unload();
    setErrorMessage(text(kCancelled));
    if (onProgress)
        onProgress(0, text(kCancelled));
}

void LiveMixerEngine::clearCache(ImageRef image, const MusicProject& project)
{
    unload();
    const std::uint64_t token = m_generation;
    m_queue.post([this, image, project, token] {
        QString message = text("Cache do mixer desta música removido.");
        try {
            MixerCache::clear(*image, project, m_cacheRoot);
        } catch (const ArchiveError& error) {
            message = error.message();
        }
        deliver(token, [this, message] {
            if (onProgress)
                onProgress(0, message);
        });
    });
}

std::unique_ptr<MixerEngine> makeMixerEngine(QObject* parent)
{
    return std::make_unique<LiveMixerEngine>(std::make_unique<QtAudioOutput>(), MixerCache::root(), 1.0f,
                                             QueueClock::steady(), parent);
}

} // namespace tapegrove
