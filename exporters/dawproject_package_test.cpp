/*
 * Tests the packaging step of the DAWproject export against real tools on the system path. Root
 * builds a temporary folder shaped like a migration after its WAV export: both XML documents at
 * the top and the WAVs under Audio. Each test then calls package or zip on it and checks the
 * archive with unzip, zipinfo and xmllint. The failure, stop and unsafe-name tests end by checking
 * that every WAV is back at its source path with its bytes unchanged and that no archive was left
 * behind.
 */
#include "exporters/dawproject_exporter.h"

#include "base/errors.h"
#include "testing/error_text.h"
#include "testing/file_fixtures.h"
#include "testing/outside_program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tapegrove {
namespace {

using namespace DAWProjectExporter;
using testkit::errorOf;
using testkit::folderEntries;
using testkit::readAll;
using testkit::runProgram;
using testkit::writeFile;

// A migration's root after its WAV export: the two documents and the audio folder.
struct Root {
    // Removed with its contents when the Root goes out of scope, so each inner block starts from a
    // fresh folder.
    QTemporaryDir dir;
    // Built after dir, since members are initialised in declaration order; the folder itself is
    // only created in the constructor.
    QString audio = dir.filePath(QStringLiteral("Audio"));
    std::vector<Track> tracks;
    // Holds the exact bytes written to each WAV, which expectWavsInPlace compares against after a
    // failed or stopped run.
    std::map<QString, QByteArray> contents; // source path -> bytes

    // The default names hold a space and an accented letter, which packageName turns into the
    // audio/01_Voz.wav and audio/02_Violao.wav entries the first test expects.
    explicit Root(const QStringList& wavNames = {QStringLiteral("01 Voz.wav"), QString::fromUtf8("02 Violão.wav")},
                  qsizetype audioBytes = 1000)
    {
        QDir().mkpath(audio);
        QSet<QString> used;
        int n = 0;
        for (const QString& name : wavNames) {
            const QString path = audio + QLatin1Char('/') + name;
            // "RIFF" followed by audioBytes + 37n copies of the letter 'a' + n, so every WAV
            // differs from the others in both length and content and a swapped or truncated file
            // cannot compare equal; with n = 1 and the default 1000, the second file is 4 + 1037
            // bytes.
            const QByteArray bytes = QByteArray("RIFF") + QByteArray(audioBytes + 37 * n, static_cast<char>('a' + n));
            writeFile(path, bytes);
            contents[path] = bytes;
            Track t;
            t.source = path;
            t.name = name;
            t.color = hex(n);
            t.zipPath = packageName(path, used);
            t.sampleRate = 48000;
            t.frames = 500;
            t.clips = {{0, 500}};
            tracks.push_back(t);
            ++n;
        }
        // The documents sit in the root beside Audio, where package takes them from; the first
        // failure case deletes metadata.xml from here.
        writeFile(dir.filePath(QStringLiteral("project.xml")),
                  projectXML(QStringLiteral("Song"), tracks, 120.0, 4, 4).toUtf8());
        writeFile(dir.filePath(QStringLiteral("metadata.xml")),
                  metadataXML(QStringLiteral("Song"), QStringLiteral("VS-1680")).toUtf8());
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Each source path must again hold its original bytes, so files moved out during packaging
    // must have been moved back, not lost.
    void expectWavsInPlace() const
    {
        for (const auto& [path, bytes] : contents)
            EXPECT_EQ(readAll(path), bytes) << path.toStdString();
    }
};

TEST(DAWProjectPackage, StoresTheDocumentsAndTheAudioThatOutsideReadersAccept)
{
    Root root;
    const QString archive = root.path("Song.dawproject");
    package(root.dir.path(), root.tracks, root.audio, archive);
    // Only the archive remains afterwards, so package takes the documents and the Audio folder
    // into it rather than copying them.
    EXPECT_EQ(folderEntries(root.dir.path()), QStringList{QStringLiteral("Song.dawproject")});

    const auto test = runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    EXPECT_EQ(test.status, 0) << test.out.toStdString();

    // zipinfo: every entry stored, the audio folder entry present, names as given.
    const auto info = runProgram(QStringLiteral("zipinfo"), {archive});
    ASSERT_EQ(info.status, 0);
    QStringList names;
    for (const QByteArray& line : info.out.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // zipinfo's entry lines begin with a permission string, '-' for a file and 'd' for a
        // folder, and have at least nine fields; header and total lines are skipped.
        if (fields.size() < 9 || !(line.startsWith('-') || line.startsWith('d')))
            continue;
        // The sixth field is the compression method, and every entry must be stored.
        EXPECT_EQ(fields[5], QByteArray("stor")) << line.toStdString();
        // Names may hold spaces, so every field from the ninth on is joined back together.
        names.append(QString::fromUtf8(fields.mid(8).join(' ')));
    }
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("project.xml"), QStringLiteral("metadata.xml"), QStringLiteral("audio/"),
                           QStringLiteral("audio/01_Voz.wav"), QStringLiteral("audio/02_Violao.wav")}));

    for (const char* document : {"project.xml", "metadata.xml"}) {
        // Each document goes to standard output and into xmllint's standard input; xmllint exits
        // nonzero for text that is not well-formed.
        const auto text = runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QLatin1String(document)});
        const auto lint =
            runProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, text.out);
        EXPECT_EQ(lint.status, 0) << document;
    }
    for (const Track& track : root.tracks) {
        const auto audio = runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, track.zipPath});
        // Each extracted WAV must equal the bytes the Root wrote for its source.
        EXPECT_EQ(audio.out, root.contents.at(track.source)) << track.zipPath.toStdString();
    }
}

TEST(DAWProjectPackage, AFailureMovesEveryWavBackAndLeavesNoArchive)
{
    {
        Root root;
        // Without metadata.xml a move into staging fails after project.xml has already reached
        // .pacote, as the last check shows, so files already moved must be returned.
        QFile::remove(root.path("metadata.xml"));
        EXPECT_TRUE(errorOf([&] {
                        package(root.dir.path(), root.tracks, root.audio, root.path("S.dawproject"));
                    }).startsWith(QStringLiteral("Falha ao mover ")));
        root.expectWavsInPlace();
        EXPECT_FALSE(QFileInfo::exists(root.path("S.dawproject")));
        EXPECT_TRUE(QFileInfo::exists(root.path(".pacote/project.xml"))); // kept, as the staging folder is
    }
    {
        Root root;
        // The archive's parent folder does not exist, so the failure comes at the compression
        // step, after the files are staged.
        const QString nowhere = root.path("missing/S.dawproject");
        EXPECT_TRUE(errorOf([&] {
                        package(root.dir.path(), root.tracks, root.audio, nowhere);
                    }).startsWith(QStringLiteral("Falha ao compactar o DAWproject (zip ")));
        root.expectWavsInPlace();
        EXPECT_FALSE(QFileInfo::exists(nowhere));
    }
    {
        // Two tracks under one archive name: the second move is refused, nothing is overwritten.
        Root root;
        root.tracks[1].zipPath = root.tracks[0].zipPath;
        // Only a nonempty error is required here, whatever its text.
        EXPECT_NE(errorOf([&] { package(root.dir.path(), root.tracks, root.audio, root.path("S.dawproject")); }),
                  QString());
        root.expectWavsInPlace();
    }
}

TEST(DAWProjectPackage, AStopAskedForAtAnyPointLeavesNoArchiveAndEveryWavInPlace)
{
    // Audio of several reading blocks, so that a stop can come in the middle of a WAV.
    const QStringList names = {QStringLiteral("01 Voz.wav"), QStringLiteral("02 Baixo.wav")};
    // 3 << 20 is 3145728 bytes per WAV, so each file spans at least three reading blocks and a
    // stop can land inside one.
    const qsizetype audioBytes = 3 << 20;
    int asks = 0;
    {
        // A dry run whose callback never asks to stop and only counts how often package consults
        // it; that count bounds the loop below.
        Root root(names, audioBytes);
        package(root.dir.path(), root.tracks, root.audio, root.path("S.dawproject"), [&] {
            ++asks;
            return false;
        });
    }
    // Each entry, and each mebibyte of the two WAVs.
    EXPECT_GE(asks, 5 + 2 * 3);
    // Every stop point is tried in turn, from the first call to the last one seen in the dry run.
    for (int stopAt = 1; stopAt <= asks; ++stopAt) {
        SCOPED_TRACE(stopAt);
        Root root(names, audioBytes);
        int asked = 0;
        // The callback says stop on exactly its stopAt-th call; package must throw
        // CancellationError and, as the next check shows, not call it again.
        EXPECT_THROW(package(root.dir.path(), root.tracks, root.audio, root.path("S.dawproject"),
                             [&] { return ++asked == stopAt; }),
                     CancellationError);
        EXPECT_EQ(asked, stopAt);
        root.expectWavsInPlace();
        // No name holding "dawproject" may remain, so a partly written archive is removed on a
        // stop.
        for (const QString& entry : folderEntries(root.dir.path()))
            EXPECT_FALSE(entry.contains(QStringLiteral("dawproject"))) << entry.toStdString();
    }
}

TEST(DAWProjectPackage, UnsafeArchiveNamesAreRefusedBeforeAnythingMoves)
{
    // Each name breaks a different rule: a parent step, an absolute path, a backslash, a nested
    // folder, a file outside audio/, and the folder entry itself.
    const QString names[] = {
        QStringLiteral("audio/../evil.wav"), QStringLiteral("/abs.wav"), QStringLiteral("audio\\x.wav"),
        QStringLiteral("audio/a/b.wav"),     QStringLiteral("x.wav"),    QStringLiteral("audio/")};
    for (const QString& name : names) {
        Root root;
        // Only the second track carries the bad name, so every name must be checked before the
        // first track's WAV moves, as the last check in the loop confirms.
        root.tracks[1].zipPath = name;
        EXPECT_EQ(errorOf([&] { package(root.dir.path(), root.tracks, root.audio, root.path("S.dawproject")); }),
                  QStringLiteral("Nome impróprio para o DAWproject: ") + name + QLatin1Char('.'));
        root.expectWavsInPlace();
        EXPECT_FALSE(QFileInfo::exists(root.path(".pacote/audio/01_Voz.wav")));
    }

    // A staging folder holding a name no archive should carry.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("stage/audio")));
    writeFile(dir.filePath(QStringLiteral("stage/project.xml")), "<a/>");
    writeFile(dir.filePath(QStringLiteral("stage/metadata.xml")), "<a/>");
    // A backslash inside a staged file name, which zip itself must reject even without package's
    // own name check.
    writeFile(dir.filePath(QStringLiteral("stage/audio/a\\b.wav")), "x");
    EXPECT_THROW(zip(dir.filePath(QStringLiteral("stage")), dir.filePath(QStringLiteral("x.dawproject"))),
                 ArchiveError);
    // The refused zip leaves no partial archive, only the stage folder.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("stage")});
}

TEST(DAWProjectPackage, AStaleStagingFolderIsReplacedAndALinkThereIsNotFollowed)
{
    Root root;
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(QStringLiteral("precious.txt")), "keep me");
    // .pacote exists before packaging as a symbolic link to another folder.
    QFile::link(elsewhere.path(), root.path(".pacote"));
    package(root.dir.path(), root.tracks, root.audio, root.path("S.dawproject"));
    // The linked folder's file survives, so the stale staging path is replaced without deleting
    // through the link.
    EXPECT_EQ(readAll(elsewhere.filePath(QStringLiteral("precious.txt"))), QByteArray("keep me"));
    EXPECT_EQ(runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), root.path("S.dawproject")}).status, 0);
}

TEST(DAWProjectPackage, LargeEntriesCrossEveryBufferBoundaryIntact)
{
    QTemporaryDir dir;
    const QString stage = dir.filePath(QStringLiteral("stage"));
    QDir().mkpath(stage + QStringLiteral("/audio"));
    writeFile(stage + QStringLiteral("/project.xml"), "<a/>");
    writeFile(stage + QStringLiteral("/metadata.xml"), "<b/>");
    // 5 × 2^19 + 7 = 2621447 bytes, an odd size, so no power-of-two block size divides it and the
    // last read is a partial block.
    QByteArray big(5 * (1 << 19) + 7, '\0'); // 2.5 MiB and 7 bytes
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    writeFile(stage + QStringLiteral("/audio/big.wav"), big);
    // A zero-length entry, which must still be written.
    writeFile(stage + QStringLiteral("/audio/empty.wav"), QByteArray());
    const QString archive = dir.filePath(QStringLiteral("x.dawproject"));
    zip(stage, archive);
    EXPECT_EQ(runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}).status, 0);
    EXPECT_EQ(runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("audio/big.wav")}).out,
              big);
    // unzip -Z1 prints one entry name per line, in the order the archive holds them.
    EXPECT_EQ(runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}).out,
              QByteArray("project.xml\nmetadata.xml\naudio/\naudio/big.wav\naudio/empty.wav\n"));
    // zip leaves its stage folder in place and adds only the archive beside it.
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{QStringLiteral("stage"), QStringLiteral("x.dawproject")}));
}

TEST(DAWProjectPackage, NoTracksStillGiveTheDocumentsAndTheAudioFolder)
{
    Root root(QStringList{});
    package(root.dir.path(), root.tracks, root.audio, root.path("S.dawproject"));
    const auto list = runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), root.path("S.dawproject")});
    // With no tracks the audio/ folder entry is still written after both documents.
    EXPECT_EQ(list.out, QByteArray("project.xml\nmetadata.xml\naudio/\n"));
}

} // namespace
} // namespace tapegrove
