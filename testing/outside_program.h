#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tapegrove::testkit {

// What an outside program did.
struct ProgramRun {
    int status = -1; // exit status; -1 when it could not start, crashed or ran past two minutes
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments` (no shell), feeding `input` on standard input.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                      const QString& workingFolder = {});

// True when `program` can be found on PATH (the tests' independent readers).
bool haveProgram(const QString& program);

// jq's compact answer to `filter` on the JSON file at `path`, or "jq failed: "
// and its complaint.
QString jq(const QString& filter, const QString& path);

} // namespace tapegrove::testkit
