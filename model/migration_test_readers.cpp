#include "model/migration_test_readers.h"

#include "testing/outside_program.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

namespace tapegrove::testkit {

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out; // standard output, then standard error, trimmed
};

ToolRun tool(const QString& program, const QStringList& arguments)
{
    const ProgramRun run = runProgram(program, arguments);
    return {run.status, QString::fromUtf8(run.out + run.err).trimmed()};
}

// `command` through /bin/sh, for pipelines.
ToolRun shell(const QString& command)
{
    return tool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
}

// `path` quoted for /bin/sh.
QString quoted(const QString& path)
{
    return QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

} // namespace

QStringList reportLines(const QString& text)
{
    QStringList result = text.split(QLatin1Char('\n'));
    EXPECT_EQ(result.back(), QString());
    result.removeLast();
    return result;
}

QStringList wavsBelow(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(root).relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

void checkProjectFile(MigrationFormat format, const QString& file, int tracks)
{
    SCOPED_TRACE(file.toStdString());
    switch (format) {
        case MigrationFormat::Ableton: {
            EXPECT_EQ(tool("gzip", {"-t", file}).exitCode, 0);
            const ToolRun xml = shell("gzip -dc " + quoted(file) + " | xmllint --xpath 'count(//AudioTrack)' -");
            EXPECT_EQ(xml.exitCode, 0) << xml.out.toStdString();
            EXPECT_GE(xml.out.toInt(), tracks);
            break;
        }
        case MigrationFormat::Dawproject: {
            EXPECT_EQ(tool("unzip", {"-tq", file}).exitCode, 0);
            const ToolRun xml = shell("unzip -p " + quoted(file) + " project.xml | xmllint --noout - && unzip -l "
                                      + quoted(file) + " | grep -c '\\.wav$'");
            EXPECT_EQ(xml.exitCode, 0) << xml.out.toStdString();
            EXPECT_EQ(xml.out.toInt(), tracks);
            break;
        }
        case MigrationFormat::Logic: {
            const ToolRun xml = tool("xmllint", {"--noout", file});
            EXPECT_EQ(xml.exitCode, 0) << xml.out.toStdString();
            break;
        }
        case MigrationFormat::Aaf: {
            const ToolRun ole =
                tool("/usr/bin/python3",
                     {"-c", "import olefile,sys; f=olefile.OleFileIO(sys.argv[1]); print(len(f.listdir()))", file});
            EXPECT_EQ(ole.exitCode, 0) << ole.out.toStdString();
            EXPECT_GT(ole.out.toInt(), 0);
            break;
        }
    }
}

void checkInfoAndWavs(const QString& root, const QString& infoFolder, int records)
{
    const ToolRun count = tool("jq", {"length", QDir(infoFolder).filePath("info.json")});
    EXPECT_EQ(count.exitCode, 0) << count.out.toStdString();
    EXPECT_EQ(count.out.toInt(), records);
    for (const QString& wav : wavsBelow(root)) {
        const ToolRun sox = tool("soxi", {"-r", QDir(root).filePath(wav)});
        EXPECT_EQ(sox.exitCode, 0) << wav.toStdString() << sox.out.toStdString();
    }
}

int tempoEventsInMidi(const QString& root)
{
    QDirIterator midi(root, {"*.mid"}, QDir::Files);
    if (!midi.hasNext())
        return -1;
    const ToolRun mido = tool("/usr/bin/python3", {"-c",
                                                   "import mido,sys; m=mido.MidiFile(sys.argv[1]); print(sum(1 for t "
                                                   "in m.tracks for x in t if x.type=='set_tempo'))",
                                                   midi.next()});
    return mido.exitCode == 0 ? mido.out.toInt() : -1;
}

} // namespace tapegrove::testkit
