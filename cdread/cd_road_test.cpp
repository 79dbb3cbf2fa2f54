// The whole road of a copy: the reader starts the discreader of this build on a file
// offered as a disc, follows it and ends in a phase.
#include "cdread/cd_reader.h"

#include "testing/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tapegrove {
namespace {

using testkit::waitUntil;

// The size of the longer copies, in 2048-byte sectors; the image length, the map's sector count
// and done() are all checked against it.
constexpr int kSectors = 300;

// Sector k starts with its number, so a misplaced sector shows.
QByteArray discBytes(int sectors)
{
    // The rest of each sector is filler; the first 8 bytes become the zero-padded sector number,
    // so sector 42 begins with "00000042".
    QByteArray bytes(sectors * 2048, '\x5a');
    for (int k = 0; k < sectors; ++k)
        bytes.replace(k * 2048, 8, QByteArray::number(k).rightJustified(8, '0'));
    return bytes;
}

// A failed open shows up as a test failure, but the path is returned anyway; when asked, only the
// owner's execute bit is added.
QString writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

// The map read by jq, not by our own reader.
QJsonObject mapByJq(const QString& path)
{
    // Parsing through an outside program shows that the map is valid JSON on its own terms; "-c ."
    // prints it back compactly.
    QProcess jq;
    jq.start(QStringLiteral("/usr/bin/jq"), {QStringLiteral("-c"), QStringLiteral("."), path});
    EXPECT_TRUE(jq.waitForFinished());
    EXPECT_EQ(jq.exitCode(), 0) << jq.readAllStandardError().constData();
    return QJsonDocument::fromJson(jq.readAllStandardOutput()).object();
}

// A helper that starts copying only once the cancel file (its fourth argument)
// is there, so a loaded machine cannot let a small copy finish before the
// cancel reaches it.
QString helperAfterCancel(const QTemporaryDir& scripts)
{
    // Polls every 0.1 s, up to 300 times (about 30 s), for $4, which is the cancel path as the
    // argument-list test shows. It then execs the build's discreader with the same arguments, so
    // the cancel file is present on the helper's first look.
    return writeFile(scripts.filePath("after-cancel"),
                     "#!/bin/sh\nfor i in $(seq 300); do [ -e \"$4\" ] && break; sleep 0.1; done\nexec " DISCREADER_PATH
                     " \"$@\"\n",
                     true);
}

// A temporary tree with the images folder, a work root and the disc file, which is offered through
// --cd-teste=. The constructor scans, expects the test disc to be selected, and sets the folder
// and the name "CD 3".
struct Road {
    testkit::UserFolders folders;
    QTemporaryDir dir;
    QString images = dir.filePath("imagens");
    QString work = dir.filePath("run");
    QString disc;
    std::unique_ptr<CDReader> reader;
    QStringList finished;

    explicit Road(const QByteArray& discContents, QStringList flags = {},
                  QString helper = QStringLiteral(DISCREADER_PATH), QString elevator = {})
    {
        QDir().mkpath(images);
        QDir().mkpath(work);
        ::chmod(QFile::encodeName(work).constData(), 0700);
        disc = writeFile(dir.filePath("disco.bin"), discContents);
        CDReaderSetup setup;
        setup.arguments = QStringList{"tapegrove", "--cd-teste=" + disc} + flags;
        setup.helper = [helper] { return helper; };
        if (!elevator.isEmpty())
            setup.elevator = elevator;
        setup.workRoot = work;
        reader = std::make_unique<CDReader>(std::move(setup));
        // No drives are set, so the --cd-teste file is the only disc listed after this scan.
        reader->scan();
        EXPECT_TRUE(waitUntil([this] { return !reader->scanning(); }));
        EXPECT_EQ(reader->selected(), "teste");
        reader->setFolder(images);
        reader->setDiscName(QStringLiteral("CD 3"));
    }
    void start()
    {
        reader->start([this](const QString& image) { finished << image; });
    }
    // Returns false only when reading has not ended within 30 s.
    bool run()
    {
        start();
        return waitUntil([this] { return !reader->reading(); }, 30000);
    }
    QStringList imageFolders() const { return QDir(images).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    // Hidden entries count too, so a leftover dot file in the work root fails the check.
    bool workEmpty() const { return QDir(work).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

TEST(CDRoadTest, CopiesTheTestFileAndHandsOverTheImage)
{
    const QByteArray bytes = discBytes(kSectors);
    Road road(bytes);
    road.start();
    // start switches to Reading at once, with total() already set to the disc's 300 sectors.
    ASSERT_TRUE(road.reader->reading());
    // The work folder is private to this user.
    struct stat work {};
    ASSERT_EQ(::stat(QFile::encodeName(road.reader->workFolder()).constData(), &work), 0);
    EXPECT_TRUE(S_ISDIR(work.st_mode));
    EXPECT_EQ(work.st_mode & 07777, 0700u);
    EXPECT_EQ(road.reader->total(), kSectors);
    ASSERT_TRUE(waitUntil([&] { return !road.reader->reading(); }, 30000));

    // The image goes into a folder named after the disc, with the map beside it as CD.vsmap.
    const QString image = road.images + "/CD 3/CD.vsimg";
    EXPECT_EQ(road.reader->phase(), CDPhase::done(image));
    EXPECT_EQ(road.finished, QStringList{image});
    QFile copy(image);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // A byte-for-byte match, so every numbered sector landed at its own offset.
    EXPECT_TRUE(copy.readAll() == bytes);
    const QJsonObject map = mapByJq(road.images + "/CD 3/CD.vsmap");
    EXPECT_EQ(map.value("sectors").toInt(), kSectors);
    // With no setRetries call, the map records the reader's default of 3.
    EXPECT_EQ(map.value("retries").toInt(), 3);
    EXPECT_EQ(map.value("bad").toArray(), QJsonArray());
    EXPECT_EQ(road.reader->done(), kSectors);
    EXPECT_EQ(road.reader->bad(), 0);
    EXPECT_TRUE(road.workEmpty()) << "the work folder goes when the copy ends";

    // The same name again: the next free folder; a third copy after that.
    ASSERT_TRUE(road.run());
    ASSERT_TRUE(road.run());
    // After "CD 3" and the next free folder, the third copy under the same name lands in "CD 3 3".
    EXPECT_EQ(road.reader->phase(), CDPhase::done(road.images + "/CD 3 3/CD.vsimg"));
    // A name of only whitespace falls back to the default name, which begins with "CD VS 20".
    road.reader->setDiscName(QStringLiteral(" \t "));
    ASSERT_TRUE(road.run());
    EXPECT_TRUE(road.reader->phase().payload.contains("/CD VS 20")) << road.reader->phase().payload.toStdString();
}

// The simulated damage flag is passed through to the helper; the inclusive range 100-199 yields
// 100 bad sectors in both the map and bad(), and the copy still ends Done.
TEST(CDRoadTest, SimulatedDamageIsListedInTheMap)
{
    Road road(discBytes(kSectors), {"--simular-ruins=100-199"});
    road.reader->setRetries(2);
    ASSERT_TRUE(road.run());
    ASSERT_EQ(road.reader->phase().kind, CDPhase::Kind::Done) << road.reader->phase().payload.toStdString();
    const QJsonObject map = mapByJq(road.images + "/CD 3/CD.vsmap");
    QJsonArray expected;
    for (int k = 100; k <= 199; ++k)
        expected.append(k);
    EXPECT_EQ(map.value("bad").toArray(), expected);
    EXPECT_EQ(map.value("retries").toInt(), 2);
    EXPECT_EQ(road.reader->bad(), 100);
}

// In every case an earlier image in "CD 3" survives untouched, no other image folder remains, the
// work root is emptied, onFinished never runs and workFolder() is cleared.
TEST(CDRoadTest, EndingsThatLeaveNothingBehind)
{
    struct Case {
        const char* what;
        QByteArray disc;
        QString helper;
        bool cancelAtOnce;
        CDPhase expected;
        // Only the last case removes the work root before starting.
        bool noWorkFolder = false;
    };
    QTemporaryDir scripts;
    const QString afterCancel = helperAfterCancel(scripts);
    const std::vector<Case> cases{
        {"cancelled right after the start", discBytes(kSectors), afterCancel, true, CDPhase::cancelled()},
        {"a file under one sector", QByteArray(2047, 'x'), DISCREADER_PATH, false, CDPhase::failed("Disco vazio.")},
        {"no helper", discBytes(4), "/nonexistent/discreader", false,
         CDPhase::failed("Ajudante de leitura não encontrado no app.")},
        {"no private work folder: the copy does not start", discBytes(4), DISCREADER_PATH, false,
         CDPhase::failed("Não foi possível criar a pasta de trabalho da leitura: No such file or directory"), true},
    };
    for (const Case& c : cases) {
        Road road(c.disc, {}, c.helper);
        // Another run's image beside ours stays untouched.
        QDir().mkpath(road.images + "/CD 3");
        writeFile(road.images + "/CD 3/CD.vsimg", "earlier");
        if (c.noWorkFolder)
            QDir(road.work).removeRecursively();
        road.start();
        if (c.cancelAtOnce)
            road.reader->cancel();
        ASSERT_TRUE(waitUntil([&] { return !road.reader->reading(); }, 30000)) << c.what;
        EXPECT_EQ(road.reader->phase(), c.expected) << c.what << ": " << road.reader->phase().payload.toStdString();
        // "CD 3" is already taken, so a new copy would have used another folder; none may be left
        // behind.
        EXPECT_EQ(road.imageFolders(), QStringList{"CD 3"}) << c.what;
        EXPECT_EQ(QDir(road.images + "/CD 3").entryList(QDir::Files), QStringList{"CD.vsimg"}) << c.what;
        EXPECT_TRUE(road.workEmpty()) << c.what;
        EXPECT_TRUE(road.finished.isEmpty()) << c.what;
        EXPECT_TRUE(road.reader->workFolder().isEmpty()) << c.what;
    }
}

// No earlier image exists here, so after the cancel the images folder must be empty and the work
// root cleared.
TEST(CDRoadTest, QuittingCancelsAndWaits)
{
    QTemporaryDir scripts;
    Road road(discBytes(kSectors), {}, helperAfterCancel(scripts));
    road.start();
    ASSERT_TRUE(road.reader->reading());
    EXPECT_FALSE(road.reader->canEject());
    EXPECT_TRUE(road.reader->cancelAndWait(30000));
    EXPECT_EQ(road.reader->phase(), CDPhase::cancelled());
    EXPECT_TRUE(road.imageFolders().isEmpty());
    EXPECT_TRUE(road.workEmpty());
}

// --cd-teste-admin sends the test copy through the elevator script. Exec'ing its arguments runs
// the helper; exit 126 with the dismissal text counts as a cancel; 127 fails with the elevator's
// standard error as the message.
TEST(CDRoadTest, ThroughTheElevator)
{
    struct Case {
        const char* what;
        QByteArray script;
        CDPhase expected;
    };
    // For Done only the kind is compared, and the handed-over image is checked through the size of
    // finished.
    const std::vector<Case> cases{
        {"runs the helper", "#!/bin/sh\nexec \"$@\"\n", CDPhase{CDPhase::Kind::Done, {}}},
        {"password dialog dismissed",
         "#!/bin/sh\necho 'Error executing command as another user: Request dismissed' >&2\n"
         "exit 126\n",
         CDPhase::cancelled()},
        {"not authorized", "#!/bin/sh\necho 'Error executing command as another user: Not authorized' >&2\nexit 127\n",
         CDPhase::failed("Error executing command as another user: Not authorized")},
    };
    for (const Case& c : cases) {
        QTemporaryDir scripts;
        const QString elevator = writeFile(scripts.filePath("elevator"), c.script, true);
        Road road(discBytes(8), {"--cd-teste-admin"}, DISCREADER_PATH, elevator);
        ASSERT_TRUE(road.run()) << c.what;
        if (c.expected.kind == CDPhase::Kind::Done) {
            EXPECT_EQ(road.reader->phase().kind, CDPhase::Kind::Done) << road.reader->phase().payload.toStdString();
            EXPECT_EQ(road.finished.size(), 1);
        } else {
            EXPECT_EQ(road.reader->phase(), c.expected) << c.what;
            EXPECT_TRUE(road.imageFolders().isEmpty()) << c.what;
        }
        EXPECT_TRUE(road.workEmpty()) << c.what;
    }
}

// The elevator writes each argument on its own line and exits 127 without running anything, so
// only the argument list and the resulting phase are checked.
TEST(CDRoadTest, TheElevatorGetsTheHelperByAbsolutePathAndAnArgumentList)
{
    QTemporaryDir scripts;
    const QString log = scripts.filePath("arguments");
    const QString elevator = writeFile(
        scripts.filePath("elevator"),
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.toUtf8() + "'\nexit 127\n", true);
    Road road(discBytes(8), {"--cd-teste-admin", "--simular-ruins=1-2"}, DISCREADER_PATH, elevator);
    // Quotes and dollar signs become underscores in the folder name, while spaces and parentheses
    // stay; each argument arrives whole, uninterpreted by any shell.
    road.reader->setDiscName(QStringLiteral("CD 'x' $(true)"));
    ASSERT_TRUE(road.run());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // In order: the helper, disc, image, progress file, cancel file, retries, uid, gid, and the
    // damage flag split into two arguments.
    ASSERT_EQ(arguments.size(), 10);
    EXPECT_EQ(arguments[0], DISCREADER_PATH);
    EXPECT_EQ(arguments[1], road.disc);
    EXPECT_TRUE(arguments[2].endsWith("/CD _x_ _(true)/CD.vsimg")) << arguments[2].toStdString();
    EXPECT_TRUE(arguments[3].endsWith("/progresso"));
    EXPECT_TRUE(arguments[4].endsWith("/cancelar"));
    EXPECT_EQ(arguments[5], "3");
    EXPECT_EQ(arguments[6], QString::number(::getuid()));
    EXPECT_EQ(arguments[7], QString::number(::getgid()));
    EXPECT_EQ(arguments.mid(8), (QStringList{"--simular-ruins", "1-2"}));
    // Exit 127 with no standard error falls through to the generic failure that carries the code.
    EXPECT_EQ(road.reader->phase(), CDPhase::failed("A leitura falhou (código 127)."));
}

} // namespace
} // namespace tapegrove
