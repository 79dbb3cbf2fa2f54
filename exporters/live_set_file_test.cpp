#include "exporters/ableton_exporter.h"

#include "base/errors.h"
#include "exporters/test_support.h"
#include "testing/error_text.h"
#include "testing/file_fixtures.h"
#include "testing/outside_program.h"

#include <gtest/gtest.h>

#include <QDir>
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
