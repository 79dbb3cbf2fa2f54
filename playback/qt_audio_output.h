#pragma once

#include "playback/audio_output.h"

#include <QAudioDevice>
#include <QThread>

#include <atomic>
#include <memory>

class QAudioSink;
class QTimer;

namespace tapegrove {

// The sound card through Qt Multimedia (PulseAudio here). The sink lives on a
// thread of its own with its own event loop, so a busy main thread never
// starves it; it pulls float blocks through the render callback. The played
// position comes from the sound server's clock for the stream, sampled every
// few milliseconds on that thread.
class QtAudioOutput : public AudioOutput {
public:
    // A device buffer of about `bufferMilliseconds`: 100 keeps a loaded
    // machine free of dropouts (75 was not, with a dozen busy cores' worth of
    // work) while a click still sounds at once.
    explicit QtAudioOutput(int bufferMilliseconds = 100);
    ~QtAudioOutput() override;

    void open(int sampleRate, int channels, Render render) override;
    void start() override;
    void stop() override;
    std::int64_t playedFrames() const override { return m_played.load(std::memory_order_acquire); }
    std::int64_t bufferFrames() const override { return m_bufferFrames.load(std::memory_order_acquire); }

private:
    class Source;
    void runOnAudioThread(const std::function<void()>& job);
    void stopSink();
    void checkDevice();

    int m_bufferMilliseconds;
    QThread m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread; owns what runs there
    QAudioDevice m_device;
    Source* m_source = nullptr; // children of m_context
    QAudioSink* m_sink = nullptr;
    QTimer* m_clock = nullptr;
    std::atomic<std::int64_t> m_played{0};
    std::atomic<std::int64_t> m_bufferFrames{0};
};

} // namespace tapegrove
