/*
 * Tests CDReader against scripted drives: scanning and keeping the selection, the order of eject
 * attempts, what start needs, where the images folder comes from, how retries are clamped, and the
 * parsing and formatting helpers. ScriptedDrives stands in for the system drives, with public
 * fields a test sets before each call. ReaderFixture builds a reader on them with a short eject
 * settle time. Its scan() waits until scanning ends, because the reader lists the discs in the
 * background and publishes them later.
 */
#include "cdread/cd_reader.h"

#include "cdread/disc_drives.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace tapegrove {
namespace {

using testkit::waitUntil;

// Drives that answer from a script and remember what was asked of them.
class ScriptedDrives : public DiscDrives {
public:
    // Read from the background scan; left at nullopt, the first test expects an empty disc list
    // and no selection.
    std::optional<QByteArray> listBlockDevices() override
    {
        std::lock_guard lock(m_mutex);
        return listed;
    }
    // Every device reports CD-R media properties, which is why each listed disc ends up with media
    // "CD-R".
    std::optional<QByteArray> udevProperties(const QString&) override { return QByteArray("ID_CDROM_MEDIA_CD_R=1\n"); }
    // The first eject attempt: records "ioctl <device>" and succeeds only when requestWorks is
    // set, so a case can force the fallback to ejectProgram.
    bool ejectByRequest(const QString& device) override
    {
        std::lock_guard lock(m_mutex);
        calls << QStringLiteral("ioctl ") + device;
        return requestWorks;
    }
    // The fallback attempt: records "eject <device>" and returns programStatus, which the eject
    // cases treat as success at 0 and failure at 1.
    int ejectProgram(const QString& device) override
    {
        std::lock_guard lock(m_mutex);
        calls << QStringLiteral("eject ") + device;
        return programStatus;
    }
    // Hands back the calls so far and clears them, so each check sees only what happened since the
    // last take.
    QStringList takeCalls()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(calls, {});
    }

    // Defaults: nothing is listed, the request fails and the program fails.
    std::optional<QByteArray> listed;
    bool requestWorks = false;
    int programStatus = 1;

private:
    // Guards listed and calls, which are touched both by the test and by the pool thread that
    // scans and ejects.
    std::mutex m_mutex;
    QStringList calls;
};

// Builds a block device list with one rom entry per name, all of the same size and label; an empty
// list gives {"blockdevices":[]}.
QByteArray drivesJson(const QStringList& names)
{
    QByteArray json = R"({"blockdevices":[)";
    for (qsizetype i = 0; i < names.size(); ++i)
        json += (i ? "," : "") + QByteArray(R"({"name":")") + names[i].toUtf8()
                + R"(","type":"rom","size":681984000,"label":"BACKUP"})";
    return json + "]}";
}

// One reader over fresh scripted drives, with per-user folders kept apart for the test.
struct ReaderFixture {
    testkit::UserFolders folders;
    std::shared_ptr<ScriptedDrives> drives = std::make_shared<ScriptedDrives>();
    std::unique_ptr<CDReader> reader;

    explicit ReaderFixture(QStringList arguments = {}, std::function<QString()> helper = {})
    {
        CDReaderSetup setup;
        setup.drives = drives;
        setup.arguments = std::move(arguments);
        setup.helper = std::move(helper);
        // A short settle time, so the rescan after each ejection comes within the test's wait.
        setup.ejectSettleMs = 10;
        reader = std::make_unique<CDReader>(std::move(setup));
    }
    void scan()
    {
        reader->scan();
        ASSERT_TRUE(waitUntil([this] { return !reader->scanning(); }));
    }
};

// A scan keeps the selected disc while it is still listed, and otherwise selects the first listed
// disc.
TEST(CDReaderTest, ScanKeepsTheSelectionWhileItsDiscStays)
{
    ReaderFixture f;
    QSignalSpy scanning(f.reader.get(), &CDReader::scanningChanged);
    f.scan();
    EXPECT_TRUE(f.reader->discs().empty());
    EXPECT_EQ(f.reader->selected(), std::nullopt);
    // Each scan emits two changes: scanning turns true, then false again.
    EXPECT_EQ(scanning.count(), 2);

    f.drives->listed = drivesJson({"sr0", "sr1"});
    f.scan();
    EXPECT_EQ(f.reader->selected(), "sr0"); // the first disc
    f.reader->setSelected(QStringLiteral("sr1"));
    f.drives->listed = drivesJson({"sr2", "sr1"});
    f.scan();
    EXPECT_EQ(f.reader->selected(), "sr1"); // still there, though no longer first
    f.drives->listed = drivesJson({"sr2"});
    f.scan();
    EXPECT_EQ(f.reader->selected(), "sr2"); // gone: the first disc
    ASSERT_EQ(f.reader->discs().size(), 1u);
    EXPECT_EQ(f.reader->discs()[0].media, "CD-R");
}

// The calls show which attempts ran. With no disc listed, or with the test disc selected, only the
// program runs, on an empty device name. The message appears only when the last attempt fails.
TEST(CDReaderTest, EjectTriesTheRequestThenTheProgramThenSaysSo)
{
    struct Case {
        const char* what;
        QStringList discs;
        std::optional<QString> selected;
        bool requestWorks;
        int programStatus;
        QStringList calls;
        bool message;
    };
    const std::vector<Case> cases{
        {"the request ejects", {"sr0"}, "sr0", true, 1, {"ioctl /dev/sr0"}, false},
        {"the program ejects", {"sr0"}, "sr0", false, 0, {"ioctl /dev/sr0", "eject /dev/sr0"}, false},
        {"both fail", {"sr0"}, "sr0", false, 1, {"ioctl /dev/sr0", "eject /dev/sr0"}, true},
        {"nothing selected: the default drive", {}, std::nullopt, true, 0, {"eject "}, false},
        {"the test file: the default drive", {}, "teste", true, 1, {"eject "}, true},
    };
    for (const Case& c : cases) {
        ReaderFixture f;
        f.drives->listed = drivesJson(c.discs);
        f.scan();
        f.reader->setSelected(c.selected);
        f.drives->requestWorks = c.requestWorks;
        f.drives->programStatus = c.programStatus;
        QSignalSpy scans(f.reader.get(), &CDReader::scanningChanged);
        f.reader->eject();
        // The drives are listed again after every ejection, and the message comes first.
        ASSERT_TRUE(waitUntil([&] { return scans.count() == 2; })) << c.what;
        EXPECT_EQ(f.drives->takeCalls(), c.calls) << c.what;
        EXPECT_EQ(f.reader->ejectMessage().has_value(), c.message) << c.what;
        if (c.message) {
            EXPECT_EQ(*f.reader->ejectMessage(), "Não deu para ejetar. Use o botão do próprio drive.");
        }
    }
}

// The first three starts leave the reader idle and emit no copyEnded, so endings later holds only
// the two helper failures.
TEST(CDReaderTest, StartNeedsADiscAFolderAndTheHelper)
{
    QTemporaryDir images;
    ReaderFixture f({}, [] { return QStringLiteral("/nonexistent/discreader"); });
    std::vector<CDPhase> endings;
    QObject::connect(f.reader.get(), &CDReader::copyEnded,
                     [&endings](const CDPhase& phase) { endings.push_back(phase); });
    f.reader->start({});
    EXPECT_EQ(f.reader->phase(), CDPhase::idle()); // no disc

    f.drives->listed = drivesJson({"sr0"});
    f.scan();
    f.reader->start({});
    EXPECT_EQ(f.reader->phase(), CDPhase::idle()); // no folder

    f.reader->setFolder(images.path());
    f.reader->setSelected(QStringLiteral("sr9"));
    f.reader->start({});
    EXPECT_EQ(f.reader->phase(), CDPhase::idle()); // the selection is no listed disc

    f.reader->setSelected(QStringLiteral("sr0"));
    f.reader->start({});
    // Only a missing helper turns into a Failed phase, and it emits copyEnded.
    EXPECT_EQ(f.reader->phase(), CDPhase::failed("Ajudante de leitura não encontrado no app."));
    EXPECT_TRUE(QDir(images.path()).isEmpty()) << "a missing helper creates nothing";
    // Each start that fails ends a copy, the same failure again too.
    f.reader->start({});
    EXPECT_EQ(endings, std::vector<CDPhase>(2, CDPhase::failed("Ajudante de leitura não encontrado no app.")));

    ReaderFixture relative({}, [] { return QStringLiteral("discreader"); }); // never looked up in PATH
    relative.drives->listed = drivesJson({"sr0"});
    relative.scan();
    relative.reader->setFolder(images.path());
    relative.reader->start({});
    // A helper path that is not absolute is treated as missing.
    EXPECT_EQ(relative.reader->phase().kind, CDPhase::Kind::Failed);
}

TEST(CDReaderTest, FolderComesFromTheCommandLineOrTheSavedSetting)
{
    QTemporaryDir images;
    {
        ReaderFixture f;
        EXPECT_EQ(f.reader->folder(), std::nullopt);
        QSignalSpy changes(f.reader.get(), &CDReader::folderChanged);
        f.reader->setFolder(images.path());
        // Setting the same folder twice emits folderChanged once.
        f.reader->setFolder(images.path());
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(QSettings().value("imagesDestination").toString(), images.path());

        // A reader built without a setup takes the saved setting.
        CDReader saved;
        EXPECT_EQ(saved.folder(), images.path());
        // The --imagens= argument wins over the setting, and its first occurrence is the one used.
        CDReader given(CDReaderSetup{.arguments = {"tapegrove", "--imagens=/outra/pasta", "--imagens=/x"}});
        EXPECT_EQ(given.folder(), "/outra/pasta");
        EXPECT_EQ(QSettings().value("imagesDestination").toString(), images.path()) << "nothing stored at creation";

        f.reader->setFolder(std::nullopt);
        // Setting no folder removes the stored key rather than storing an empty value.
        EXPECT_FALSE(QSettings().contains("imagesDestination"));
    }
}

// The default is 3; values below 1 are stored as 1, and values above 10 as 10.
TEST(CDReaderTest, RetriesStayWithinOneToTen)
{
    CDReader reader;
    EXPECT_EQ(reader.retries(), 3);
    const std::vector<std::pair<int, int>> cases{{1, 1}, {10, 10}, {0, 1}, {-3, 1}, {11, 10}, {7, 7}};
    for (const auto& [given, kept] : cases) {
        reader.setRetries(given);
        EXPECT_EQ(reader.retries(), kept) << given;
    }
}

// Numbers are collected across spaces and newlines, words are skipped, and the first three
// integers win: "  7  9\n1 extra 4" gives 7, 9, 1. Negatives are kept, and a number too large for
// 64 bits is skipped rather than ending the parse.
TEST(CDReaderTest, ProgressLines)
{
    using Numbers = std::array<std::int64_t, 3>;
    const std::vector<std::pair<QByteArray, std::optional<Numbers>>> cases{
        {"12 340 0\n", Numbers{12, 340, 0}},
        {"12 340\n", std::nullopt},
        {"", std::nullopt},
        {"  7  9\n1 extra 4\n", Numbers{7, 9, 1}},
        {"a 1 b 2 c 3", Numbers{1, 2, 3}},
        {"-1 5 0", Numbers{-1, 5, 0}},
        {"99999999999999999999 1 2 3", Numbers{1, 2, 3}}, // out of range: skipped
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CDReader::parseProgress(text), expected) << text.constData();
}

// The text is empty for an elapsed time up to one second and when nothing is done yet. Minutes
// left are the whole minutes plus one: 97000 sectors left at 300 per second is 323 s, shown as ~6;
// exactly 60 s shows ~2; nothing left shows ~1.
TEST(CDReaderTest, SpeedText)
{
    struct Case {
        std::int64_t done;
        std::int64_t total;
        double elapsed;
        const char* text;
    };
    const std::vector<Case> cases{
        {3000, 100000, 10, "0.6 MB/s · faltam ~6 min"},
        {3000, 100000, 1, ""}, // the first second
        {0, 100000, 30, ""},
        {512, 512, 2, "0.5 MB/s · faltam ~1 min"},
        {512 * 60, 512 * 120, 60, "1.0 MB/s · faltam ~2 min"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDReader::speedText(c.done, c.total, c.elapsed), QString::fromUtf8(c.text)) << c.done;
}

// The name is "CD VS " followed by the date and hours.minutes, zero-padded; the form without an
// argument uses the current time.
TEST(CDReaderTest, DefaultName)
{
    EXPECT_EQ(CDReader::defaultName(QDateTime(QDate(2026, 3, 7), QTime(9, 5))), "CD VS 2026-03-07 09.05");
    EXPECT_TRUE(CDReader::defaultName().startsWith("CD VS 20"));
}

} // namespace
} // namespace tapegrove
