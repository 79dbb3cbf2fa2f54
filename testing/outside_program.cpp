#include "testing/outside_program.h"

#include <QProcess>
#include <QStandardPaths>

namespace tapegrove::testkit {

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                      const QString& workingFolder)
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(10000))
        return run;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    // A reader still running after two minutes is stopped and its run fails;
    // QProcess would report a process that never ended as a clean exit.
    const bool finished = process.waitForFinished(120000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (finished && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    return run;
}

bool haveProgram(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString jq(const QString& filter, const QString& path)
{
    const ProgramRun run = runProgram(QStringLiteral("jq"), {QStringLiteral("-c"), filter, path});
    if (run.status != 0)
        return QStringLiteral("jq failed: ") + QString::fromUtf8(run.err);
    return QString::fromUtf8(run.out).trimmed();
}

} // namespace tapegrove::testkit
