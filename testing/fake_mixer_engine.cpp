#include "testing/fake_mixer_engine.h"

#include "base/number_text.h"

#include <cmath>

namespace tapegrove::testkit {

void FakeMixerEngine::progress(double fraction, const QString& message)
{
    if (onProgress)
        onProgress(fraction, message);
}

void FakeMixerEngine::prepare(ImageRef, const MusicProject& project, const MixerState& initial,
                              std::function<void()> completion)
{
    calls.append(QStringLiteral("prepare"));
    ++prepareCount;
    unload();
    setProjectID(project.id);
    setPublishedState(initial);
    setPreparing(true);
    setErrorMessage(QString());
    m_pending = true;
    m_completion = std::move(completion);
}

void FakeMixerEngine::setState(const MixerState& state)
{
    calls.append(QStringLiteral("setState"));
    if (state.valid())
        setPublishedState(state);
}

void FakeMixerEngine::play()
{
    calls.append(QStringLiteral("play"));
    if (!ready())
        return;
    if (onWillPlay)
        onWillPlay();
    setPlaying(true);
}

void FakeMixerEngine::pause()
{
    calls.append(QStringLiteral("pause"));
    setPlaying(false);
}

void FakeMixerEngine::stop()
{
    calls.append(QStringLiteral("stop"));
    setPlaying(false);
    setPosition(0);
    setDuration(0);
    resetMeters();
}

void FakeMixerEngine::seek(double seconds)
{
    calls.append(QStringLiteral("seek ") + shortText(seconds));
    if (!std::isfinite(seconds))
        return;
    seeks.push_back(seconds);
    setPosition(std::max(0.0, seconds));
}

void FakeMixerEngine::suspendForPreview()
{
    calls.append(QStringLiteral("suspendForPreview"));
    if (preparing()) {
        cancelPreparation();
        return;
    }
    setPlaying(false);
}

void FakeMixerEngine::unload()
{
    calls.append(QStringLiteral("unload"));
    m_pending = false;
    m_completion = nullptr;
    setProjectID(std::nullopt);
    setReady(false);
    setPreparing(false);
    setPlaying(false);
    setPosition(0);
}

void FakeMixerEngine::clearCache(ImageRef, const MusicProject&)
{
    calls.append(QStringLiteral("clearCache"));
    unload();
    progress(0, QString::fromUtf8(kCacheClearedMessage));
}

void FakeMixerEngine::reportProgress(double fraction, const QString& message)
{
    if (m_pending)
        progress(fraction, message);
}

void FakeMixerEngine::completePreparation()
{
    if (!m_pending)
        return;
    m_pending = false;
    std::function<void()> completion = std::move(m_completion);
    m_completion = nullptr;
    setPreparing(false);
    setReady(true);
    progress(1, QString::fromUtf8(kReadyMessage));
    if (completion)
        completion();
}

void FakeMixerEngine::failPreparation(const QString& message)
{
    if (!m_pending)
        return;
    setErrorMessage(message);
    endPreparation(message);
}

void FakeMixerEngine::cancelPreparation()
{
    if (!m_pending)
        return;
    unload();
    progress(0, QString::fromUtf8(kCancelledMessage));
}

void FakeMixerEngine::endPreparation(const QString& message)
{
    m_pending = false;
    m_completion = nullptr;
    setPreparing(false);
    setReady(false);
    progress(0, message);
}

} // namespace tapegrove::testkit
