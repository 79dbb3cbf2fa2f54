#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace tapegrove::testkit {

// A private PulseAudio server with one null sink "t" (float, 44100 Hz,
// stereo) that consumes sound in real time, for tests of real playback.
// Started on a private runtime folder and stopped by its process id; this
// process's PULSE_SERVER points at it. Sound clients cache their server
// connection, so start it before the first audio call of the test program.
class PulseServer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    // The test program's one server, started on first use; null when
    // pulseaudio is missing or does not come up (callers skip).
    static PulseServer* shared();

    ~PulseServer();
    QString socket() const;

    // Records what the sink plays, from now on, as raw float frames.
    class Recording {
    public:
        ~Recording();
        // Frames written to the file so far.
        std::int64_t frames() const;
        // Ends the recording and returns every frame, interleaved.
        QByteArray finish();

    private:
        friend class PulseServer;
        QString m_path;
        std::unique_ptr<QProcess> m_process;
    };
    // Null when parec cannot start.
    std::unique_ptr<Recording> record();

    // Where `expected` (interleaved frames) lies in `recorded`: the monitor
    // joins a new stream a few milliseconds late, so the recording may begin
    // up to `maxLoss` frames into it. Found by the first non-silent frames.
    struct Alignment {
        bool found = false;
        std::int64_t recordedFrame = 0; // where the match starts in the recording
        std::int64_t lostFrames = 0;    // frames of `expected` before it
        std::int64_t comparedFrames = 0;
        std::int64_t mismatchedSamples = 0;
    };
    static Alignment align(const QByteArray& recorded, const std::vector<float>& expected, std::int64_t maxLoss);

private:
    PulseServer() = default;
    bool start();

    QTemporaryDir m_dir;
    QProcess m_server;
};

} // namespace tapegrove::testkit
