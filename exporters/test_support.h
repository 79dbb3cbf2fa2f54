#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tapegrove::testkit {

// What an outside program did.
struct ProgramRun {
    int status = -1; // exit status; -1 when it could not start or crashed
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments` (no shell), feeding `input` on standard input.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                      const QString& workingFolder = {});

// True when `program` can be found on PATH (the tests' independent readers).
bool haveProgram(const QString& program);

QByteArray readAll(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// Names in `folder`, hidden ones included, sorted.
QStringList folderEntries(const QString& folder);

} // namespace tapegrove::testkit
