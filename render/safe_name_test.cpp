#include "render/audio_exporter.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(SafeNameTest, KeepsLettersMarksDigitsAndSixSigns)
{
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("Ensaio 3/4: voz"), QStringLiteral("Ensaio 3_4_ voz")},
        {QStringLiteral("Canção nº1"), QStringLiteral("Canção nº1")},
        {QString(), QStringLiteral("Projeto")},
        {QStringLiteral("..."), QStringLiteral("___")},
        {QStringLiteral("a-b_c,(d)"), QStringLiteral("a-b_c,(d)")},
        {QStringLiteral("x\ty\n"), QStringLiteral("x_y_")},
        {QStringLiteral("日本語 ٣"), QStringLiteral("日本語 ٣")}, // other scripts' letters and digits
        {QStringLiteral("e\u0301"), QStringLiteral("e\u0301")},   // a combining mark stays
        {QStringLiteral("🎸!"), QStringLiteral("__")},             // one scalar, one "_"
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioExporter::safeName(c.input), c.expected) << c.input.toStdString();
}

TEST(SafeNameTest, CutsAtEightyUserPerceivedCharacters)
{
    EXPECT_EQ(AudioExporter::safeName(QString(100, QLatin1Char('a'))), QString(80, QLatin1Char('a')));
    // "é" written as e + combining accent is one character of two code units.
    QString accented;
    for (int i = 0; i < 90; ++i)
        accented += QStringLiteral("e\u0301");
    const QString cut = AudioExporter::safeName(accented);
    EXPECT_EQ(cut.size(), 160);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("e\u0301")));
    // After Thai, eighty whole characters: no half of an astral letter.
    const QString thai = QString::fromUtf8("ภาษาไทย");
    const QString bold = QString::fromUtf8("\U0001D400");
    EXPECT_EQ(AudioExporter::safeName(thai + bold.repeated(90)), thai + bold.repeated(73));
}

} // namespace
} // namespace tapegrove
