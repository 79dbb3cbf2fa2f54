#include "playback/qt_audio_output.h"

#include "base/errors.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

namespace tapegrove {

// What the sink reads from: each read is one block of the render callback,
// written straight into the sink's buffer.
class QtAudioOutput::Source : public QIODevice {
public:
    Source(QtAudioOutput& output, QObject* parent) : QIODevice(parent), m_output(output) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return qint64(1) << 30; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 frameBytes = static_cast<qint64>(m_output.channels()) * qint64(sizeof(float));
        if (frameBytes <= 0)
            return 0;
        const qint64 frames = maxSize / frameBytes;
        m_output.pull(reinterpret_cast<float*>(data), frames);
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QtAudioOutput& m_output;
};

QtAudioOutput::QtAudioOutput(int bufferMilliseconds) : m_bufferMilliseconds(bufferMilliseconds)
{
    m_thread.setObjectName(QStringLiteral("tapegrove-audio"));
    m_context = std::make_unique<QObject>();
    m_context->moveToThread(&m_thread);
    m_thread.start(QThread::TimeCriticalPriority);
}

QtAudioOutput::~QtAudioOutput()
{
    runOnAudioThread([this] {
        stopSink();
        delete m_source;
        m_source = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
    m_context.reset(); // its thread has ended: safe to delete from here
}

void QtAudioOutput::runOnAudioThread(const std::function<void()>& job)
{
    QMetaObject::invokeMethod(m_context.get(), job, Qt::BlockingQueuedConnection);
}

void QtAudioOutput::open(int sampleRate, int channels, Render render)
{
    runOnAudioThread([this] { stopSink(); });
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    require(!device.isNull(), "Nenhuma saída de áudio disponível.");
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Float);
    require(sampleRate > 0 && channels > 0 && device.isFormatSupported(format),
            QStringLiteral("A saída de áudio não aceita %1 Hz com %2 canal(is).").arg(sampleRate).arg(channels));
    m_device = device;
    setFormat(sampleRate, channels, std::move(render));
    runOnAudioThread([this] {
        if (!m_source) {
            m_source = new Source(*this, m_context.get());
            m_source->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        }
    });
}

void QtAudioOutput::start()
{
    require(!m_device.isNull(), "Nenhuma saída de áudio disponível.");
    bool started = false;
    runOnAudioThread([this, &started] {
        stopSink();
        resetCounters();
        m_played.store(0, std::memory_order_release);
        QAudioFormat format;
        format.setSampleRate(sampleRate());
        format.setChannelCount(channels());
        format.setSampleFormat(QAudioFormat::Float);
        // A fresh stream per start: the server's clock for it starts at 0.
        m_sink = new QAudioSink(m_device, format, m_context.get());
        const qint64 frameBytes = static_cast<qint64>(channels()) * qint64(sizeof(float));
        m_sink->setBufferSize(static_cast<qint64>(sampleRate()) * m_bufferMilliseconds / 1000 * frameBytes);
        // The server ran dry between two pulls: silence the listener heard.
        QObject::connect(m_sink, &QAudioSink::stateChanged, m_context.get(), [this](QAudio::State state) {
            if (state == QAudio::IdleState && m_sink && m_sink->error() == QAudio::UnderrunError)
                countUnderrun();
            checkDevice();
        });
        m_sink->start(m_source);
        started = m_sink->error() == QAudio::NoError;
        m_bufferFrames.store(m_sink->bufferSize() / frameBytes, std::memory_order_release);
        m_clock = new QTimer(m_context.get());
        m_clock->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_clock, &QTimer::timeout, m_context.get(), [this] {
            if (m_sink)
                m_played.store(m_sink->processedUSecs() * sampleRate() / 1000000, std::memory_order_release);
            checkDevice();
        });
        m_clock->start(4);
    });
    if (!started) {
        stop();
        throw ArchiveError(QStringLiteral("Não foi possível iniciar a saída de áudio."));
    }
}

void QtAudioOutput::stop()
{
    runOnAudioThread([this] { stopSink(); });
}

void QtAudioOutput::checkDevice()
{
    if (!m_sink)
        return;
    // A shortage is an underrun, counted apart; anything else means the
    // stream is gone (device unplugged, sound server ended) and will not
    // pull again.
    const QAudio::Error error = m_sink->error();
    if (error != QAudio::NoError && error != QAudio::UnderrunError)
        reportFailure();
}

void QtAudioOutput::stopSink()
{
    if (m_clock) {
        delete m_clock;
        m_clock = nullptr;
    }
    if (m_sink) {
        // The last reading of the clock stays as the played position.
        m_played.store(m_sink->processedUSecs() * sampleRate() / 1000000, std::memory_order_release);
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
}

} // namespace tapegrove
