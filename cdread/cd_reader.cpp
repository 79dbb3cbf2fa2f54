#include "cdread/cd_reader.h"

#include "base/assign_changed.h"
#include "base/helper_locator.h"
#include "cdread/disc_discovery.h"
#include "cdread/disc_drives.h"
#include "render/audio_exporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove {

namespace {

constexpr qsizetype kMaxErrorBytes = 16 * 1024;
constexpr std::int64_t kSectorBytes = 2048;
// Enough names for any images folder; beyond this something else is wrong.
constexpr int kMaxFolderTries = 10000;

std::optional<QString> argumentAfter(const QStringList& arguments, QLatin1String prefix)
{
    for (const QString& argument : arguments)
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    return std::nullopt;
}

std::optional<QString> savedImagesFolder()
{
    const QString path = QSettings().value(QLatin1String(CDReader::folderKey)).toString();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool userCanRead(const QString& device)
{
    return ::access(QFile::encodeName(device).constData(), R_OK) == 0;
}

// Spaces and tabs only: a name of line breaks is kept as the user typed it.
bool blankName(const QString& name)
{
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

// A new folder that no other run or program owns: an exclusive mkdir, the next name on EEXIST.
std::optional<QString> makeTarget(const QString& folder, const QString& base, QString& error)
{
    for (int n = 1; n <= kMaxFolderTries; ++n) {
        const QString path = folder + QLatin1Char('/') + (n == 1 ? base : base + QLatin1Char(' ') + QString::number(n));
        if (::mkdir(QFile::encodeName(path).constData(), 0755) == 0)
            return path;
        if (errno != EEXIST) {
            error = systemError(errno);
            return std::nullopt;
        }
    }
    error = systemError(EEXIST);
    return std::nullopt;
}

} // namespace

CDReaderSetup CDReaderSetup::forApplication()
{
    CDReaderSetup setup;
    setup.drives = std::make_shared<SystemDiscDrives>();
    setup.arguments = QCoreApplication::arguments();
    setup.helper = [] { return HelperLocator::discreader(); };
    return setup;
}

CDReader::CDReader(QObject* parent) : CDReader(CDReaderSetup{}, parent) {}

CDReader::CDReader(CDReaderSetup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_folder(argumentAfter(m_setup.arguments, QLatin1String("--imagens=")))
    , m_testFile(argumentAfter(m_setup.arguments, QLatin1String("--cd-teste=")))
{
    if (!m_folder)
        m_folder = savedImagesFolder();
    if (!m_setup.readable)
        m_setup.readable = userCanRead;
    m_pool.setMaxThreadCount(2);
}

CDReader::~CDReader()
{
    cancelAndWait(30000);
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_pool.waitForDone();
}

void CDReader::setSelected(std::optional<QString> id)
{
    if (assignChanged(m_selected, std::move(id)))
        emit selectedChanged();
}

void CDReader::setRetries(int retries)
{
    if (assignChanged(m_retries, std::clamp(retries, 1, 10)))
        emit retriesChanged();
}

void CDReader::setDiscName(QString name)
{
    if (assignChanged(m_discName, std::move(name)))
        emit discNameChanged();
}

void CDReader::setFolder(std::optional<QString> folder)
{
    const bool changed = assignChanged(m_folder, std::move(folder));
    QSettings settings;
    if (m_folder)
        settings.setValue(QLatin1String(folderKey), *m_folder);
    else
        settings.remove(QLatin1String(folderKey));
    if (changed)
        emit folderChanged();
}

void CDReader::setIdle()
{
    if (reading())
        return;
    if (assignChanged(m_phase, Phase::idle()))
        emit phaseChanged();
}

void CDReader::scan()
{
    if (assignChanged(m_scanning, true))
        emit scanningChanged();
    m_pool.start([this, drives = m_setup.drives, testFile = m_testFile] {
        std::vector<OpticalDisc> found = DiscDiscovery::scan(drives.get(), testFile);
        QMetaObject::invokeMethod(
            this, [this, found = std::move(found)]() mutable { publishDiscs(std::move(found)); }, Qt::QueuedConnection);
    });
}

void CDReader::publishDiscs(std::vector<OpticalDisc> discs)
{
    const bool keep = m_selected && std::any_of(discs.begin(), discs.end(), [this](const OpticalDisc& disc) {
                          return disc.id == *m_selected;
                      });
    if (assignChanged(m_discs, std::move(discs)))
        emit discsChanged();
    if (!keep)
        setSelected(m_discs.empty() ? std::nullopt : std::optional<QString>(m_discs.front().id));
    if (assignChanged(m_scanning, false))
        emit scanningChanged();
}

void CDReader::eject()
{
    if (!canEject())
        return;
    QString target;
    if (m_selected && *m_selected != QLatin1String(testDiscID)) {
        const auto disc =
            std::find_if(m_discs.begin(), m_discs.end(), [this](const OpticalDisc& d) { return d.id == *m_selected; });
        if (disc != m_discs.end())
            target = disc->rawDevice();
    }
    if (assignChanged(m_ejectMessage, std::nullopt))
        emit ejectMessageChanged();
    m_pool.start([this, drives = m_setup.drives, target] {
        bool ejected = false;
        if (drives) {
            ejected = !target.isEmpty() && drives->ejectByRequest(target);
            if (!ejected)
                ejected = drives->ejectProgram(target) == 0;
        }
        QMetaObject::invokeMethod(
            this,
            [this, ejected] {
                QTimer::singleShot(m_setup.ejectSettleMs, this, [this, ejected] {
                    if (!ejected
                        && assignChanged(m_ejectMessage, std::optional<QString>(QStringLiteral(
                                                             "Não deu para ejetar. Use o botão do próprio drive."))))
                        emit ejectMessageChanged();
                    scan();
                });
            },
            Qt::QueuedConnection);
    });
}

void CDReader::start(std::function<void(const QString&)> onFinished)
{
    if (reading() || !m_selected || !m_folder)
        return;
    const auto disc =
        std::find_if(m_discs.begin(), m_discs.end(), [this](const OpticalDisc& d) { return d.id == *m_selected; });
    if (disc == m_discs.end())
        return;
    const OpticalDisc chosen = *disc;

    // Nothing is created before the helper is known to be there.
    const QString helper = m_setup.helper ? m_setup.helper() : QString();
    const QFileInfo helperFile(helper);
    if (helper.isEmpty() || !helperFile.isAbsolute() || !helperFile.isFile() || !helperFile.isExecutable()) {
        finish(Phase::failed(QStringLiteral("Ajudante de leitura não encontrado no app.")));
        return;
    }

    const QString base = AudioExporter::safeName(blankName(m_discName) ? defaultName() : m_discName);
    QString error;
    if (!QDir().mkpath(*m_folder)) {
        finish(Phase::failed(QStringLiteral("Não foi possível criar a pasta %1.").arg(*m_folder)));
        return;
    }
    const std::optional<QString> target = makeTarget(*m_folder, base, error);
    if (!target) {
        finish(Phase::failed(error));
        return;
    }

    // The progress and cancel files live in a folder only this user can reach: another
    // user must neither forge progress nor stop the copy.
    const QString root = m_setup.workRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                                                    : m_setup.workRoot;
    const QString work = root + QStringLiteral("/discreader-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (root.isEmpty() || ::mkdir(QFile::encodeName(work).constData(), 0700) != 0) {
        const int code = root.isEmpty() ? ENOENT : errno;
        ::rmdir(QFile::encodeName(*target).constData());
        finish(Phase::failed(
            QStringLiteral("Não foi possível criar a pasta de trabalho da leitura: %1").arg(systemError(code))));
        return;
    }

    m_target = *target;
    m_image = m_target + QStringLiteral("/CD.vsimg");
    m_work = work;
    m_onFinished = std::move(onFinished);
    m_errors.clear();
    const QString device = chosen.id == QLatin1String(testDiscID) ? m_testFile.value_or(QString()) : chosen.rawDevice();
    m_elevated = chosen.id == QLatin1String(testDiscID) ? m_setup.arguments.contains(QStringLiteral("--cd-teste-admin"))
                                                        : !m_setup.readable(device);

    QStringList arguments{device,
                          m_image,
                          m_work + QStringLiteral("/progresso"),
                          m_work + QStringLiteral("/cancelar"),
                          QString::number(m_retries),
                          QString::number(::getuid()),
                          QString::number(::getgid())};
    if (const std::optional<QString> range = argumentAfter(m_setup.arguments, QLatin1String("--simular-ruins=")))
        arguments << QStringLiteral("--simular-ruins") << *range;
    QString program = helper;
    if (m_elevated) {
        arguments.prepend(helper);
        program = m_setup.elevator;
    }

    if (assignChanged(m_done, std::int64_t{0}))
        emit doneChanged();
    if (assignChanged(m_total, chosen.bytes / kSectorBytes))
        emit totalChanged();
    if (assignChanged(m_bad, std::int64_t{0}))
        emit badChanged();
    if (assignChanged(m_startedAt, QDateTime::currentDateTime()))
        emit startedAtChanged();
    if (assignChanged(m_phase, Phase::reading()))
        emit phaseChanged();

    // Standard output is not needed; standard error is read as it comes, so no pipe fills.
    m_process = new QProcess(this);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray more = m_process->readAllStandardError();
        m_errors.append(more.first(std::min(more.size(), std::max<qsizetype>(0, kMaxErrorBytes - m_errors.size()))));
    });
    connect(m_process, &QProcess::finished, this, [this] { completed(); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError processError) {
        if (processError == QProcess::FailedToStart)
            completed();
    });

    m_timer = new QTimer(this);
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer->start();
    m_process->start(program, arguments);
}

void CDReader::cancel()
{
    if (m_work.isEmpty())
        return;
    QFile file(m_work + QStringLiteral("/cancelar"));
    file.open(QIODevice::WriteOnly);
}

bool CDReader::cancelAndWait(int msecs)
{
    if (!m_process)
        return true;
    cancel();
    m_process->waitForFinished(msecs);
    return m_process == nullptr;
}

void CDReader::poll()
{
    if (m_work.isEmpty())
        return;
    QFile file(m_work + QStringLiteral("/progresso"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<std::array<std::int64_t, 3>> numbers = parseProgress(file.read(4096));
    if (!numbers)
        return;
    if (assignChanged(m_done, (*numbers)[0]))
        emit doneChanged();
    if (assignChanged(m_total, (*numbers)[1]))
        emit totalChanged();
    if (assignChanged(m_bad, (*numbers)[2]))
        emit badChanged();
}

std::optional<std::array<std::int64_t, 3>> CDReader::parseProgress(const QByteArray& text)
{
    std::array<std::int64_t, 3> numbers{};
    std::size_t count = 0;
    const QString line = QString::fromUtf8(text);
    for (const QString& piece : line.split(QRegularExpression(QStringLiteral("[ \\n]")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong value = piece.toLongLong(&ok);
        if (ok && count < numbers.size())
            numbers[count++] = value;
    }
    if (count < numbers.size())
        return std::nullopt;
    return numbers;
}

void CDReader::completed()
{
    if (!m_process)
        return;
    QProcess* process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    m_errors.append(process->readAllStandardError());

    CopyOutcome::Ending ending;
    ending.started = process->error() != QProcess::FailedToStart;
    ending.normalExit = process->exitStatus() == QProcess::NormalExit;
    ending.exitStatus = process->exitCode();
    ending.elevated = m_elevated;
    ending.imageExists = QFileInfo(m_image).isFile();
    ending.cancelRequested = !m_work.isEmpty() && QFileInfo::exists(m_work + QStringLiteral("/cancelar"));
    ending.message =
        ending.started
            ? QString::fromUtf8(m_errors).trimmed()
            : QStringLiteral("Não foi possível iniciar %1: %2").arg(process->program(), process->errorString());
    process->deleteLater();

    poll();
    const Phase phase = CopyOutcome::decide(ending, m_image);
    if (phase.kind != Phase::Kind::Done)
        removeTarget();
    finish(phase);
    if (phase.kind == Phase::Kind::Done && m_onFinished)
        m_onFinished(phase.payload);
    m_onFinished = nullptr;
}

// Only what this run made: the image and its map in the run's own folder, then the folder
// if nothing else came into it.
void CDReader::removeTarget()
{
    if (m_target.isEmpty())
        return;
    QFile::remove(m_image);
    QFile::remove(m_target + QStringLiteral("/CD.vsmap"));
    ::rmdir(QFile::encodeName(m_target).constData());
    m_target.clear();
}

void CDReader::finish(Phase phase)
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (!m_work.isEmpty()) {
        QDir(m_work).removeRecursively();
        m_work.clear();
    }
    m_target.clear();
    if (assignChanged(m_phase, phase))
        emit phaseChanged();
    emit copyEnded(phase);
}

QString CDReader::speedText() const
{
    const double elapsed = static_cast<double>(m_startedAt.msecsTo(QDateTime::currentDateTime())) / 1000.0;
    return speedText(m_done, m_total, elapsed);
}

QString CDReader::speedText(std::int64_t done, std::int64_t total, double elapsedSeconds)
{
    if (!(elapsedSeconds > 1) || done <= 0)
        return {};
    const double speed = static_cast<double>(done) * 2048.0 / 1048576.0 / elapsedSeconds;
    const double remaining = speed > 0 ? static_cast<double>(total - done) * 2048.0 / 1048576.0 / speed : 0;
    const long long minutes = static_cast<long long>(remaining / 60) + 1;
    return QString::asprintf("%.1f MB/s · ", speed) + QStringLiteral("faltam ~%1 min").arg(minutes);
}

QString CDReader::defaultName()
{
    return defaultName(QDateTime::currentDateTime());
}

QString CDReader::defaultName(const QDateTime& now)
{
    return QStringLiteral("CD VS ") + now.toString(QStringLiteral("yyyy-MM-dd HH.mm"));
}

} // namespace tapegrove
