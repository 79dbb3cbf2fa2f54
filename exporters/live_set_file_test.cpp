#include "exporters/ableton_exporter.h"

#include "base/errors.h"
#include "exporters/test_support.h"
#include "testing/error_text.h"
#include "testing/file_fixtures.h"
#include "testing/gzip_bomb.h"
#include "testing/non_regular_files.h"
#include "testing/outside_program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tapegrove {
namespace {

using namespace AbletonExporter;
using testkit::errorOf;
using testkit::folderEntries;
using testkit::gzipMember;
using testkit::readAll;
using testkit::runProgram;
using testkit::writeFile;

const QString kUnreadable = QStringLiteral("Não foi possível ler o modelo do Ableton.");
const QString kNotUtf8 = QStringLiteral("Modelo do Ableton ilegível.");

TEST(LiveSetFile, BuiltInTemplateIsGzipWithWellFormedXml)
{
    const std::optional<QString> path = bundledTemplate();
    ASSERT_TRUE(path.has_value());
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("modelo_vs.als"));
    writeFile(copy, readAll(*path));
    EXPECT_EQ(runProgram(QStringLiteral("gzip"), {QStringLiteral("-t"), copy}).status, 0);
    const auto plain = runProgram(QStringLiteral("zcat"), {copy});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(runProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, plain.out).status,
              0);
    EXPECT_EQ(gunzip(*path), QString::fromUtf8(plain.out));
    EXPECT_NO_THROW(buildSet(gunzip(copy), {}, 120, 4, 4));
}

TEST(LiveSetFile, ReadsConcatenatedMembersAndRefusesWhatIsNotCompleteGzipUtf8)
{
    QTemporaryDir dir;
    const QByteArray text = QString::fromUtf8("<Live>ação</Live>\n").toUtf8();
    const QByteArray member = gzipMember(text);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString result; // the text, or the error message
    };
    const Case cases[] = {
        {"one member", member, QString::fromUtf8(text)},
        {"two members", member + gzipMember("<more/>"), QString::fromUtf8(text + "<more/>")},
        {"plain xml", text, kUnreadable},
        {"empty", QByteArray(), kUnreadable},
        {"truncated", member.left(member.size() - 5), kUnreadable},
        {"header only", member.left(10), kUnreadable},
        {"trailing garbage", member + "junk", kUnreadable},
        {"bad crc", QByteArray(member).replace(member.size() - 8, 1, "\x7f"), kUnreadable},
        {"latin-1", gzipMember("a\xe7\xe3o"), kNotUtf8},
        {"overlong", gzipMember("\xc0\xaf"), kNotUtf8},
        {"surrogate", gzipMember("\xed\xa0\x80"), kNotUtf8},
        {"cut sequence", gzipMember("ok\xc3"), kNotUtf8},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        QString got;
        try {
            got = gunzip(path);
        } catch (const ArchiveError& error) {
            got = error.message();
        }
        EXPECT_EQ(got, c.result) << c.name;
    }
    EXPECT_EQ(errorOf([&] { gunzip(dir.filePath(QStringLiteral("missing.als"))); }), kUnreadable);
    EXPECT_EQ(errorOf([&] { gunzip(dir.path()); }), kUnreadable);
}

TEST(LiveSetFile, InflatingStopsAsSoonAsTheTextPassesTheBound)
{
    constexpr std::int64_t kLimit = 1 << 20;
    const QString tooLarge = QStringLiteral("Modelo do Ableton grande demais: o texto passa de 1 MiB.");
    const QByteArray half = gzipMember(QByteArray(kLimit / 2 + 1, ' '));
    // 64 MiB of text from some 300 KB; refused after the first MiB.
    const QByteArray bomb = testkit::gzipBomb("<AudioClip ", std::int64_t{64} << 20);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString error; // "" when the text is read whole
    };
    const Case cases[] = {
        {"at the bound", testkit::gzipBomb("<a>", kLimit), {}},
        {"one byte over", testkit::gzipBomb("<a>", kLimit + 1), tooLarge},
        {"two members over together", half + half, tooLarge},
        {"bomb", bomb, tooLarge},
        {"bomb cut short", bomb.left(bomb.size() / 2), tooLarge},
    };
    for (const Case& c : cases) {
        QString text;
        EXPECT_EQ(errorOf([&] { text = gunzipBytes(c.bytes, kLimit); }), c.error) << c.name;
        if (c.error.isEmpty()) {
            EXPECT_EQ(text.size(), kLimit) << c.name;
        }
    }
    // Without a bound given, 256 MiB of text.
    EXPECT_EQ(kTemplateTextLimit, std::int64_t{256} << 20);
}

TEST(LiveSetFile, OnlyARegularFileOfAPlausibleSizeIsRead)
{
    constexpr std::int64_t kLimit = 1 << 20;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.als"));
    testkit::makeFifo(fifo);
    const QString huge = dir.filePath(QStringLiteral("enorme.als"));
    testkit::makeSparseFile(huge, std::int64_t{8} << 30);
    const QString fine = dir.filePath(QStringLiteral("bom.als"));
    writeFile(fine, gzipMember("<a/>"));
    const std::pair<QString, QString> cases[] = {
        {fifo, kUnreadable}, // refused at once instead of waiting for a writer
        {huge, QStringLiteral("Modelo do Ableton grande demais: o texto passa de 1 MiB.")},
        {fine, {}},
    };
    for (const auto& [path, error] : cases)
        EXPECT_EQ(errorOf([&] { gunzip(path, kLimit); }), error) << path.toStdString();
}

TEST(LiveSetFile, WritesGzipThatOutsideReadersAcceptAndReplacesTheOldFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Song.als"));
    writeFile(target, "old contents");
    const QString text = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a b=\"ção\"/>\n");
    gzip(text, target);
    EXPECT_EQ(runProgram(QStringLiteral("gzip"), {QStringLiteral("-t"), target}).status, 0);
    const auto plain = runProgram(QStringLiteral("zcat"), {target});
    EXPECT_EQ(plain.out, text.toUtf8());
    EXPECT_EQ(runProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, plain.out).status,
              0);
    EXPECT_EQ(gunzip(target), text);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("Song.als")});
}

TEST(LiveSetFile, ALargeTextIsWrittenWholeAcrossItsPiecesAndAStopLeavesNothing)
{
    // Five UTF-16 units a round, so some pair of surrogates lies across the
    // boundary of every piece the text is encoded in.
    QString text = QStringLiteral("<a>");
    while (text.size() < (3 << 20))
        text += QString::fromUtf8("ção😀");
    text += QStringLiteral("</a>\n");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Song.als"));
    int asks = 0;
    gzip(text, target, [&] {
        ++asks;
        return false;
    });
    const auto plain = runProgram(QStringLiteral("zcat"), {target});
    ASSERT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.out == text.toUtf8());
    EXPECT_GE(asks, 3);

    QFile::remove(target);
    for (const int stopAt : {1, 2, asks}) {
        int asked = 0;
        EXPECT_THROW(gzip(text, target, [&] { return ++asked == stopAt; }), CancellationError) << stopAt;
        EXPECT_EQ(asked, stopAt);
        EXPECT_EQ(folderEntries(dir.path()), QStringList()) << stopAt;
    }

    // Reading asks too, as each mebibyte is inflated.
    const QByteArray compressed = testkit::gzipBomb("<a>", 8 << 20, "</a>");
    int inflating = 0;
    EXPECT_THROW(gunzipBytes(compressed, kTemplateTextLimit, [&] { return ++inflating == 3; }), CancellationError);
}

TEST(LiveSetFile, AFailedWriteLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("nowhere/Song.als"));
    EXPECT_THROW(gzip(QStringLiteral("<a/>"), missingFolder), ArchiveError);
    // A folder in the way of the target: the rename fails and the temporary goes.
    QDir(dir.path()).mkdir(QStringLiteral("Taken.als"));
    QDir(dir.path()).mkdir(QStringLiteral("Taken.als/inside"));
    EXPECT_THROW(gzip(QStringLiteral("<a/>"), dir.filePath(QStringLiteral("Taken.als"))), ArchiveError);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("Taken.als")});
}

} // namespace
} // namespace tapegrove
