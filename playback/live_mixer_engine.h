#pragma once

#include "base/cancellation_flag.h"
#include "base/serial_queue.h"
#include "playback/audio_output.h"
#include "playback/mixer_engine.h"
#include "playback/mixer_renderer.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace tapegrove {

// The real-time mixer: prepares a song's decoded-audio cache and renderer on
// its own serial queue, keeps the renderer fed every 5 ms, and publishes the
// playhead and the meters on the main thread at most 30 times a second.
// Results of work that belongs to an earlier load are dropped.
class LiveMixerEngine : public MixerEngine {
public:
    // `cacheRoot` holds the decoded audio; `hardwareOutputGain` (0-1, NaN as
    // 0) scales what reaches the device. `clock` drives the queue's timer and
    // the publication rate (tests move it by hand).
    LiveMixerEngine(std::unique_ptr<AudioOutput> output, QString cacheRoot, float hardwareOutputGain = 1.0f,
                    QueueClock& clock = QueueClock::steady(), QObject* parent = nullptr);
    ~LiveMixerEngine() override;

    void prepare(ImageRef image, const MusicProject& project, const MixerState& initial,
                 std::function<void()> completion) override;
    void setState(const MixerState& state) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(double seconds) override;
    void suspendForPreview() override;
    void unload() override;
    void cancelPreparation() override;
    void clearCache(ImageRef image, const MusicProject& project) override;

    float hardwareOutputGain() const { return m_hardwareOutputGain; }
    const QString& cacheRoot() const { return m_cacheRoot; }
    AudioOutput& output() { return *m_output; }
    // Runs `job` on the engine's queue after everything posted so far (tests).
    void waitForQueue(const std::function<void()>& job = {});

private:
    void startTimer(std::uint64_t token);
    void tick(std::uint64_t token);
    void seekTask();
    // Runs `job` on the main thread if `token` is still current then.
    void deliver(std::uint64_t token, std::function<void()> job);
    void fail(std::uint64_t token, const QString& message);
    // Shows the lines as the error, one after the other, and logs each one.
    void tell(std::uint64_t token, const QStringList& lines);

    const QString m_cacheRoot;
    const float m_hardwareOutputGain;
    std::unique_ptr<AudioOutput> m_output;
    QueueClock& m_clock;
    std::shared_ptr<CancellationFlag> m_flag = std::make_shared<CancellationFlag>();
    std::uint64_t m_generation = 1; // main thread
    // Silences the output at once while a pause for a preview is on its way.
    std::atomic<bool> m_hold{false};

    // The queue's own.
    std::unique_ptr<MixerRenderer> m_renderer;
    QueueClock::TimePoint m_lastPublish{};
    bool m_published = false;

    std::mutex m_seekLock;
    std::optional<std::pair<double, std::uint64_t>> m_pendingSeek;
    bool m_seekScheduled = false;

    SerialQueue m_queue; // last: its worker stops first
};

// The engine the application uses: the sound card through Qt Multimedia and
// the cache in the user's cache folder.
std::unique_ptr<MixerEngine> makeMixerEngine(QObject* parent = nullptr);

} // namespace tapegrove
