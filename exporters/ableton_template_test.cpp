/*
 * Tests installTemplate(), customTemplate() and templateInUse() against a per-user data folder
 * that the TemplateFolder fixture moves into a fresh temporary directory for each test. Most tests
 * first install a known-good template, then offer unsuitable files one at a time and check two
 * things: the exact ArchiveError message, and that the stored template's bytes are still the good
 * ones. The cases cover files that are not gzip or not UTF-8, templates that buildSet() would
 * refuse, gzip bombs, a FIFO and a huge sparse file. The last of these runs under a lowered text
 * limit.
 */
#include "exporters/ableton_exporter.h"

#include "base/errors.h"
#include "exporters/test_support.h"
#include "testing/error_text.h"
#include "testing/file_fixtures.h"
#include "testing/gzip_bomb.h"
#include "testing/non_regular_files.h"
#include "testing/outside_program.h"
#include "testing/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tapegrove {
namespace {

using namespace AbletonExporter;
using testkit::gzipMember;
using testkit::readAll;
using testkit::runProgram;
using testkit::writeFile;

// The smallest text a migration accepts: the identifier counter and an audio
// track with an arrangement clip.
const QByteArray kSmallLiveSet = "<Ableton><NextPointeeId Value=\"10\" />\n"
                                 "\t\t\t<AudioTrack Id=\"1\">\n<AudioClip Id=\"0\" Time=\"0\"></AudioClip>\n</AudioTrack>\n"
                                 "</Ableton>\n";

// Points the per-user data folder at a fresh temporary folder for one test.
class TemplateFolder : public ::testing::Test {
protected:
    // Runs before each test body, so every template installed by the test lands under m_home; the
    // first test checks this by asking whether customTemplate() starts with m_home's path.
    void SetUp() override
    {
        // The previous value is kept so TearDown can put it back, because later tests in the same
        // process read the same environment.
        m_saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_saved); }

    // Writes the candidate into m_picked, which is a different folder from m_home, so a chosen
    // file is never the stored template unless a test passes customTemplate() itself.
    QString chosen(const char* name, const QByteArray& bytes)
    {
        const QString path = m_picked.filePath(QString::fromLatin1(name));
        writeFile(path, bytes);
        return path;
    }

    // Returns the ArchiveError message, or "<installed>" when nothing was thrown, so an unexpected
    // success shows up as a string mismatch in the same EXPECT_EQ. Only ArchiveError is caught
    // here, so any other exception still fails the test.
    static QString errorOf(const QString& path)
    {
        try {
            installTemplate(path);
        } catch (const ArchiveError& error) {
            return error.message();
        }
        return QStringLiteral("<installed>");
    }

    // QTemporaryDir creates its folder on construction, before SetUp runs, and removes it on
    // destruction, so each test starts with an empty data folder.
    QTemporaryDir m_home;
    QTemporaryDir m_picked;
    QByteArray m_saved;
};

TEST_F(TemplateFolder, TheUserCopyTakesOverFromTheBuiltInOneOnceInstalled)
{
    EXPECT_TRUE(customTemplate().startsWith(m_home.path()));
    // No user template exists yet, so the lookup falls back to the built-in one.
    EXPECT_EQ(templateInUse(), bundledTemplate());

    const QByteArray first = readAll(*bundledTemplate());
    installTemplate(chosen("mine.als", first));
    EXPECT_EQ(templateInUse(), customTemplate());
    // The first 64 characters of each sha256sum line are the hex digest; equal digests show the
    // file was stored byte for byte, not re-encoded.
    const auto sums = runProgram(QStringLiteral("sha256sum"), {customTemplate(), m_picked.filePath("mine.als")});
    const QList<QByteArray> lines = sums.out.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].left(64), lines[1].left(64));

    // A second choice replaces the first; choosing the stored file itself changes nothing.
    const QByteArray second = gzipMember(kSmallLiveSet + "<!-- another -->\n");
    installTemplate(chosen("other.als", second));
    EXPECT_EQ(readAll(customTemplate()), second);
    // The canonical paths are equal, so installTemplate() returns before writing anything.
    installTemplate(customTemplate());
    EXPECT_EQ(readAll(customTemplate()), second);
    // Only the stored file remains, so the atomic write left no temporary file beside it.
    EXPECT_EQ(testkit::folderEntries(QFileInfo(customTemplate()).absolutePath()),
              QStringList{QStringLiteral("modelo_vs.als")});
}

TEST_F(TemplateFolder, UnsuitableFilesAreRefusedAndTheStoredTemplateStays)
{
    const QByteArray good = gzipMember(kSmallLiveSet);
    installTemplate(chosen("good.als", good));
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // Plain text is not gzip; cutting the last three bytes leaves the gzip data incomplete; the
    // Latin-1 byte is not valid UTF-8; "<AudioClipX" lacks the space that the "<AudioClip " check
    // requires.
    const Case cases[] = {
        {"plain.als", kSmallLiveSet,
         QStringLiteral("Não foi possível ler o modelo do Ableton.")},
        {"truncated.als", good.left(good.size() - 3), QStringLiteral("Não foi possível ler o modelo do Ableton.")},
        {"latin1.als", gzipMember("<a n=\"\xe7\"><AudioClip Id=\"0\" Time=\"0\"/></a>"),
         QStringLiteral("Modelo do Ableton ilegível.")},
        {"noclip.als", gzipMember("<a><AudioClipX/></a>"),
         QStringLiteral("Esse Live Set não tem nenhum clipe de áudio no arranjo.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(chosen(c.name, c.bytes)), c.message) << c.name;
        EXPECT_EQ(readAll(customTemplate()), good) << c.name;
    }
    // A path that does not exist fails at the read, before any inflating.
    EXPECT_EQ(errorOf(m_picked.filePath(QStringLiteral("missing.als"))),
              QStringLiteral("Não foi possível ler o modelo do Ableton."));
}

TEST_F(TemplateFolder, ATemplateEveryMigrationWouldRefuseIsRefusedWithItsReasonAndTheStoredOneStays)
{
    const QByteArray good = gzipMember(kSmallLiveSet);
    installTemplate(chosen("good.als", good));
    const QString noTrack = QStringLiteral("O modelo do Ableton não tem uma pista de áudio com um clipe no arranjo.");
    const QString trackTooLarge =
        QStringLiteral("Modelo do Ableton grande demais: a primeira pista de áudio passa de 4 MiB.");
    const QString clipTooLarge =
        QStringLiteral("Modelo do Ableton grande demais: o primeiro clipe dessa pista passa de 1 MiB.");
    using testkit::Padded;
    using testkit::paddedLiveSet;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // second.als has a first audio track with no clip, and buildSet() looks only at the first
    // track; nocounter.als loses the identifier counter; onlyclip.als holds clips but no audio
    // track. All three get the same message. clip8 and clip16 pad the clip well past 4 MiB, so the
    // enclosing track hits its bound first. clip.als goes one byte past the clip bound but keeps
    // the track under its own, which yields the clip message.
    const Case cases[] = {
        {"second.als",
         gzipMember("<Ableton><NextPointeeId Value=\"10\" />\n"
                    "\t\t\t<AudioTrack Id=\"1\">\n</AudioTrack>\n"
                    "\t\t\t<AudioTrack Id=\"2\">\n<AudioClip Id=\"0\" Time=\"0\"></AudioClip>\n</AudioTrack>\n"
                    "</Ableton>\n"),
         noTrack},
        {"nocounter.als", gzipMember(QByteArray(kSmallLiveSet).replace("NextPointeeId", "Next")), noTrack},
        {"onlyclip.als", testkit::gzipBomb("<AudioClip ", std::int64_t{8} << 20), noTrack},
        {"clip8.als", paddedLiveSet(Padded::Clip, std::int64_t{8} << 20), trackTooLarge},
        {"clip16.als", paddedLiveSet(Padded::Clip, std::int64_t{16} << 20), trackTooLarge},
        {"clip.als", paddedLiveSet(Padded::Clip, kClipPieceLimit + 1), clipTooLarge},
        {"track.als", paddedLiveSet(Padded::Track, kTrackPieceLimit + 1), trackTooLarge},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(chosen(c.name, c.bytes)), c.message) << c.name;
        EXPECT_EQ(readAll(customTemplate()), good) << c.name;
    }

    // A track of exactly kTrackPieceLimit bytes is accepted, so the bound is inclusive.
    const QByteArray atTheBounds = paddedLiveSet(Padded::Track, kTrackPieceLimit);
    installTemplate(chosen("bounds.als", atTheBounds));
    EXPECT_EQ(readAll(customTemplate()), atTheBounds);
}

TEST_F(TemplateFolder, ABombAFifoOrAHugeFileIsRefusedAndTheStoredTemplateStays)
{
    constexpr std::int64_t kLimit = 1 << 20;
    const QByteArray good = gzipMember(kSmallLiveSet);
    // The good template is installed under the same lowered limit, so the refusals below come from
    // the limit and not from the file's content.
    installTemplate(chosen("good.als", good), kLimit);
    const QString tooLarge = QStringLiteral("Modelo do Ableton grande demais: o texto passa de 1 MiB.");
    const QString fifo = m_picked.filePath(QStringLiteral("fifo.als"));
    testkit::makeFifo(fifo);
    const QString huge = m_picked.filePath(QStringLiteral("enorme.als"));
    testkit::makeSparseFile(huge, std::int64_t{8} << 30);
    // The bomb inflates to 64 MiB, past the 1 MiB limit; the FIFO is not a regular file and is
    // opened without blocking, so the test cannot hang; the 8 GiB sparse file is refused as too
    // large for the limit.
    const std::pair<QString, QString> cases[] = {
        {chosen("bomb.als", testkit::gzipBomb("<a><AudioClip ", std::int64_t{64} << 20)), tooLarge},
        {fifo, QStringLiteral("Não foi possível ler o modelo do Ableton.")},
        {huge, tooLarge},
    };
    for (const auto& [path, message] : cases) {
        // The general errorOf is used here because the fixture's version cannot pass a text limit.
        EXPECT_EQ(testkit::errorOf([&] { installTemplate(path, kLimit); }), message) << path.toStdString();
        EXPECT_EQ(readAll(customTemplate()), good) << path.toStdString();
    }
}

} // namespace
} // namespace tapegrove
