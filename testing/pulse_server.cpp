#include "testing/pulse_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>

#include <signal.h>
#include <sys/prctl.h>

namespace tapegrove::testkit {

namespace {

PulseServer* g_server = nullptr;

// Before the application object goes, while processes can still be waited for.
void stopSharedServer()
{
    delete g_server;
    g_server = nullptr;
}

} // namespace

PulseServer* PulseServer::shared()
{
    static const bool started = [] {
        auto* made = new PulseServer;
        if (!made->start()) {
            delete made;
            return false;
        }
        g_server = made;
        qAddPostRoutine(stopSharedServer);
        return true;
    }();
    return started ? g_server : nullptr;
}

bool PulseServer::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || !m_dir.isValid())
        return false;
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    // Never outlive the test program, even when it crashes.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Root needs nothing more than a warning's worth: no --system (that is
    // the machine-wide server), no D-Bus, no modules from the default setup.
    m_server.start(
        program,
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"),
         QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket(),
         QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=t format=float32le rate=44100 channels=2")});
    if (!m_server.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socket())) {
        if (deadline.hasExpired() || m_server.state() != QProcess::Running)
            return false;
        QThread::msleep(20);
    }
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket()).toLocal8Bit());
    // The socket may exist a moment before the sink does.
    QProcess check;
    for (int tries = 0; tries < 50; ++tries) {
        check.start(QStringLiteral("pactl"),
                    {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
        if (check.waitForFinished(5000) && check.exitCode() == 0 && check.readAllStandardOutput().contains("\tt\t"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

PulseServer::~PulseServer()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate(); // SIGTERM to its own process id
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

QString PulseServer::socket() const
{
    return m_dir.path() + QStringLiteral("/native");
}

std::unique_ptr<PulseServer::Recording> PulseServer::record()
{
    std::unique_ptr<Recording> recording(new Recording);
    recording->m_path =
        m_dir.path() + QStringLiteral("/recording-%1.raw").arg(reinterpret_cast<quintptr>(recording.get()));
    recording->m_process = std::make_unique<QProcess>();
    recording->m_process->setStandardOutputFile(recording->m_path);
    recording->m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recording->m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    recording->m_process->start(QStringLiteral("parec"),
                                {QStringLiteral("-d"), QStringLiteral("t.monitor"), QStringLiteral("--raw"),
                                 QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                                 QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=5")});
    if (!recording->m_process->waitForStarted(5000))
        return nullptr;
    // Wait for the stream to be up: the monitor sends silence from then on.
    QDeadlineTimer deadline(5000);
    while (recording->frames() == 0 && !deadline.hasExpired())
        QThread::msleep(2);
    return recording;
}

PulseServer::Recording::~Recording()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    QFile::remove(m_path);
}

std::int64_t PulseServer::Recording::frames() const
{
    return QFileInfo(m_path).size() / (kChannels * static_cast<std::int64_t>(sizeof(float)));
}

QByteArray PulseServer::Recording::finish()
{
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    bytes.truncate(bytes.size() - bytes.size() % (kChannels * static_cast<qsizetype>(sizeof(float))));
    return bytes;
}

PulseServer::Alignment PulseServer::align(const QByteArray& recorded, const std::vector<float>& expected,
                                          std::int64_t maxLoss)
{
    Alignment result;
    const auto* samples = reinterpret_cast<const float*>(recorded.constData());
    const std::int64_t count = recorded.size() / (kChannels * static_cast<std::int64_t>(sizeof(float)));
    const auto expectedFrames = static_cast<std::int64_t>(expected.size()) / kChannels;
    std::int64_t first = 0;
    while (first < count && samples[first * kChannels] == 0.0f && samples[first * kChannels + 1] == 0.0f)
        ++first;
    constexpr std::int64_t kProbe = 16;
    if (first + kProbe > count)
        return result;
    for (std::int64_t k = 0; k <= maxLoss && k + kProbe <= expectedFrames; ++k) {
        bool same = true;
        for (std::int64_t i = 0; i < kProbe * kChannels && same; ++i)
            same = samples[first * kChannels + i] == expected[static_cast<std::size_t>(k * kChannels + i)];
        if (!same)
            continue;
        result.found = true;
        result.recordedFrame = first;
        result.lostFrames = k;
        result.comparedFrames = std::min(expectedFrames - k, count - first);
        for (std::int64_t i = 0; i < result.comparedFrames * kChannels; ++i)
            result.mismatchedSamples +=
                samples[first * kChannels + i] != expected[static_cast<std::size_t>(k * kChannels + i)] ? 1 : 0;

        return result;
    }
    return result;
}

} // namespace tapegrove::testkit
