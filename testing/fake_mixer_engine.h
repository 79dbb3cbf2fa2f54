#pragma once

#include "playback/mixer_engine.h"

#include <QStringList>

#include <vector>

namespace tapegrove::testkit {

// A mixer engine without audio. A preparation stays pending until the test
// completes, fails or cancels it; everything else follows the engine's
// published rules at once.
class FakeMixerEngine : public MixerEngine {
public:
    static constexpr const char* kReadyMessage =
        "Mixer pronto. Cenas alteram somente as V-Tracks; os valores de fader do VS ainda não foram interpretados.";
    static constexpr const char* kCancelledMessage = "Preparação do mixer cancelada.";
    static constexpr const char* kCacheClearedMessage = "Cache do mixer desta música removido.";

    // What was asked of the engine, one word per call ("prepare", "play", "seek 2.5" ...).
    QStringList calls;
    std::vector<double> seeks;
    int prepareCount = 0;

    void prepare(ImageRef image, const MusicProject& project, const MixerState& initial,
                 std::function<void()> completion) override;
    void setState(const MixerState& state) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(double seconds) override;
    void suspendForPreview() override;
    void unload() override;
    void clearCache(ImageRef image, const MusicProject& project) override;

    bool hasPendingPreparation() const { return m_pending; }
    // Reports progress of the pending preparation.
    void reportProgress(double fraction, const QString& message);
    // The pending preparation succeeds: ready, the ready message, the completion.
    void completePreparation();
    // The pending preparation fails with `message`.
    void failPreparation(const QString& message);
    // The pending preparation is cancelled.
    void cancelPreparation() override;
    // The playhead moves (as the engine publishes it while playing).
    void movePosition(double seconds) { setPosition(seconds); }

private:
    void endPreparation(const QString& message);
    void progress(double fraction, const QString& message);

    bool m_pending = false;
    std::function<void()> m_completion;
};

} // namespace tapegrove::testkit
