#include "model/export_info.h"

#include "base/sha256.h"
#include "testing/file_fixtures.h"
#include "testing/outside_program.h"
#include "testing/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::folderEntries;
using testkit::jq;
using testkit::readAll;
using testkit::writeFile;

TEST(ExportInfoTest, WritesTheRecordsAndTheReport)
{
    QTemporaryDir dir;
    const std::vector<QByteArray> records = {
        R"({"track": {"track": 1, "vtrack": 2}, "group": "Voz", "tempo": "a | b", "samples": 48000})",
        R"({"left": {"track": 3}, "right": {"track": 4}, "group": "Coração"})",
    };
    QStringList messages = {QStringLiteral("Tapegrove"), QString(), QStringLiteral("2/2 WAV(s) concluído(s).")};
    ExportInfo::save(dir.path(), records, messages);

    EXPECT_EQ(messages.size(), 3) << "nothing failed";
    const QString info = dir.filePath(QStringLiteral("info.json"));
    EXPECT_EQ(jq(QStringLiteral("length"), info), QStringLiteral("2"));
    EXPECT_EQ(jq(QStringLiteral("[.[0].track.vtrack, .[0].samples, .[0].tempo, .[1].group, .[1].right.track]"), info),
              QStringLiteral(R"([2,48000,"a | b","Coração",4])"));
    EXPECT_EQ(jq(QStringLiteral("[.[] | keys]"), info),
              QStringLiteral(R"([["group","samples","tempo","track"],["group","left","right"]])"));
    EXPECT_TRUE(readAll(info).contains("\n    ")) << "indented";

    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Relatorio.txt"))),
              QByteArray("Tapegrove\n\n2/2 WAV(s) concluído(s).\n"));
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{QStringLiteral("Relatorio.txt"), QStringLiteral("info.json")}));
}

TEST(ExportInfoTest, ARunWithoutRecordsWritesAnEmptyArray)
{
    QTemporaryDir dir;
    QStringList messages = {QStringLiteral("0/0 WAV(s) concluído(s).")};
    ExportInfo::save(dir.path(), {}, messages);
    EXPECT_EQ(jq(QStringLiteral("."), dir.filePath(QStringLiteral("info.json"))), QStringLiteral("[]"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Relatorio.txt"))), QByteArray("0/0 WAV(s) concluído(s).\n"));
}

TEST(ExportInfoTest, ABrokenRecordLeavesNoInfoFileAndIsReported)
{
    QTemporaryDir dir;
    QStringList messages = {QStringLiteral("Tapegrove")};
    ExportInfo::save(dir.path(), {R"({"ok": 1})", "{broken"}, messages);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Falha ao salvar metadados da exportação: registro 2 ")))
        << messages[1].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("info.json"))));
    EXPECT_EQ(QString::fromUtf8(readAll(dir.filePath(QStringLiteral("Relatorio.txt")))),
              messages.join(u'\n') + QLatin1Char('\n'))
        << "the failure line is in the report";
}

// A record is any JSON document, an array as well as an object, and comes
// out as that value; what does not parse as a document is refused.
TEST(ExportInfoTest, EveryJsonDocumentIsARecord)
{
    const struct {
        QByteArray record;
        QString element; // jq's compact reading of the record in info.json; empty when refused
    } cases[] = {
        {R"({"b": 1, "a": [2]})", R"({"a":[2],"b":1})"},
        {R"([{"track": 1}, {"track": 2}])", R"([{"track":1},{"track":2}])"},
        {"[]", "[]"},
        {R"( [1, "x", null, true] )", R"([1,"x",null,true])"},
        {"{}", "{}"},
        {"1", {}},
        {R"("x")", {}},
        {"null", {}},
        {"", {}},
        {"[1,", {}},
        {"{} {}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.toStdString());
        QTemporaryDir dir;
        QStringList messages = {QStringLiteral("Tapegrove")};
        ExportInfo::save(dir.path(), {R"({"ok": 1})", c.record}, messages);
        const QString info = dir.filePath(QStringLiteral("info.json"));
        if (c.element.isEmpty()) {
            ASSERT_EQ(messages.size(), 2);
            EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Falha ao salvar metadados da exportação: registro 2 ")))
                << messages[1].toStdString();
            EXPECT_FALSE(QFile::exists(info));
        } else {
            EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
            EXPECT_EQ(jq(QStringLiteral("length"), info), QStringLiteral("2"));
            EXPECT_EQ(jq(QStringLiteral(".[1]"), info), c.element);
        }
    }
}

TEST(ExportInfoTest, AMissingFolderFailsBothFiles)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("VS-1680 Info"));
    QStringList messages = {QStringLiteral("Tapegrove")};
    ExportInfo::save(missing, {}, messages);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Falha ao salvar metadados da exportação: ")));
    EXPECT_TRUE(messages[2].startsWith(QStringLiteral("Falha ao salvar relatório: ")));
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

QByteArray wavWith(const QByteArray& description, const QByteArray& audio)
{
    QByteArray bext = description.leftJustified(64, '\0');
    QByteArray bytes = "RIFF" + QByteArray(4, '\0') + "WAVE";
    bytes += "bext" + QByteArray::fromHex("40000000") + bext;
    bytes += "data" + QByteArray(4, '\x7f') + audio;
    return bytes;
}

TEST(ExportInfoTest, AudioDigests)
{
    QTemporaryDir dir;
    const auto digestOf = [&](const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("t.wav"));
        writeFile(path, bytes);
        return ExportInfo::audioDigest(path);
    };
    const QByteArray audio = QByteArray::fromHex("0102030405060708090a");
    const QString expected = hexDigest(Sha256::of(audio));

    // Other header bytes, the same audio: the same digest.
    EXPECT_EQ(digestOf(wavWith("primeira descricao", audio)), expected);
    EXPECT_EQ(digestOf(wavWith("outra, de 2026-12-16 10:00", audio)), expected);
    EXPECT_NE(digestOf(wavWith("x", audio + "!")), expected);

    // "data" inside an earlier chunk counts from there.
    const QByteArray early = wavWith("xx data yy", audio);
    const qsizetype at = early.indexOf("data");
    EXPECT_EQ(digestOf(early), hexDigest(Sha256::of(early.mid(at + 8))));

    // 44 bytes: none; 45 bytes with the tag at 36: the digest of the last byte.
    QByteArray canonical =
        "RIFF" + QByteArray(4, '\0') + "WAVE" + "fmt " + QByteArray(20, '\0') + "data" + QByteArray(4, '\0');
    ASSERT_EQ(canonical.size(), 44);
    EXPECT_EQ(digestOf(canonical), std::nullopt);
    EXPECT_EQ(digestOf(canonical + "Z"), hexDigest(Sha256::of("Z")));

    // The tag only before offset 12, or beyond the first 4096 bytes: none.
    EXPECT_EQ(digestOf("datadata" + QByteArray(100, 'x')), std::nullopt);
    EXPECT_EQ(digestOf(QByteArray(4093, 'x') + "data" + audio), std::nullopt);
    EXPECT_TRUE(digestOf(QByteArray(4092, 'x') + "data" + audio));
    // The tag with its size field cut off: the hash of nothing.
    EXPECT_EQ(digestOf(QByteArray(60, 'x') + "data" + "ab"), hexDigest(Sha256::of(QByteArray())));

    EXPECT_EQ(ExportInfo::audioDigest(dir.filePath(QStringLiteral("falta.wav"))), std::nullopt);
}

} // namespace
} // namespace tapegrove
