#include "base/name_text.h"
#include "base/file_name_fit.h"

#include <gtest/gtest.h>

#include <functional>

namespace tapegrove {
namespace {

QString repeated(const char* piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += QString::fromUtf8(piece);
    return text;
}

// True when `cut` ends between the halves of a surrogate pair of `text`.
bool splitsACharacter(const QString& text, const QString& cut)
{
    return !cut.isEmpty() && cut.size() < text.size() && cut.back().isHighSurrogate();
}

// Every cut, by characters or by bytes, is a start of the text that ends on a
// whole character, also after the scripts whose rules once put a boundary
// inside an astral character (U+1D400 𝐀, an emoji).
TEST(NameTextTest, ACutNeverFallsInsideACharacter)
{
    const QString samples[] = {
        QString::fromUtf8("ภาษาไทย") + repeated("\U0001D400", 6),
        QString::fromUtf8("ខ្មែរ") + repeated("\U0001F600", 6),
        QString::fromUtf8("မြန်မာ") + repeated("\U0001D400\U0001D401", 3),
        repeated("\U0001D400", 70),
        repeated("e\u0301", 5) + repeated("\U0001F3B8", 5),
    };
    const struct {
        const char* name;
        std::function<QString(const QString&, int)> cut;
    } cutters[] = {
        {"firstCharacters", [](const QString& t, int n) { return NameText::firstCharacters(t, n); }},
        {"fitUtf8", [](const QString& t, int n) { return NameText::fitUtf8(t, n); }},
        {"fitFileName", [](const QString& t, int n) { return fitFileName(t, QStringLiteral(".mid"), n + 4); }},
    };
    for (const QString& text : samples) {
        for (const auto& cutter : cutters) {
            for (int limit = 0; limit <= NameText::utf8Size(text) + 1; ++limit) {
                SCOPED_TRACE(text.toStdString() + " " + cutter.name + " " + std::to_string(limit));
                QString cut = cutter.cut(text, limit);
                if (QLatin1String(cutter.name) == QLatin1String("fitFileName")) {
                    ASSERT_TRUE(cut.endsWith(QStringLiteral(".mid")));
                    cut.chop(4);
                }
                EXPECT_TRUE(text.startsWith(cut));
                EXPECT_FALSE(splitsACharacter(text, cut));
            }
        }
    }

    // Counted and measured by whole characters.
    const QString thai = samples[0];
    EXPECT_EQ(NameText::firstCharacters(thai, 8), QString::fromUtf8("ภาษาไทย\U0001D400"));
    EXPECT_EQ(NameText::fitUtf8(thai, 21 + 6), QString::fromUtf8("ภาษาไทย\U0001D400"));
    EXPECT_EQ(NameText::firstCharacters(samples[3], 64), repeated("\U0001D400", 64));
    EXPECT_EQ(fitFileName(samples[3], QStringLiteral(".als")), repeated("\U0001D400", 62) + QStringLiteral(".als"));
}

// A cut keeps whole characters, but never leaves nothing of a name whose
// first character alone is too long: that character keeps its base and the
// marks that fit, so no name is left empty or starting with its extension.
TEST(NameTextTest, ACutKeepsAtLeastTheFirstCharactersBase)
{
    const QString a = QStringLiteral("a");
    const QString acute = QString::fromUtf8("\u0301");    // 2 bytes
    const QString bold = QString::fromUtf8("\U0001D400"); // 4 bytes
    const QString manyAccents = a + acute.repeated(200);  // one character of 401 bytes
    const struct {
        const char* what;
        QString text;
        qsizetype bytes;
        QString expected;
    } cases[] = {
        {"marks dropped to fit", manyAccents, 255, a + acute.repeated(127)},
        {"an odd room", manyAccents, 240, a + acute.repeated(119)},
        {"room for the base only", manyAccents, 2, a},
        {"no room at all", manyAccents, 0, {}},
        {"an astral base", bold + acute.repeated(10), 9, bold + acute.repeated(2)},
        {"an astral base that does not fit", bold + acute.repeated(10), 3, {}},
        {"a whole first character still cuts before the long one", QStringLiteral("x") + manyAccents, 255,
         QStringLiteral("x")},
        {"a short name is kept", manyAccents.left(5), 255, manyAccents.left(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NameText::fitUtf8(c.text, c.bytes), c.expected);
    }

    // The names a long title became: a project file, a tempo map's, a folder.
    for (const QString& tail :
         {QStringLiteral(".als"), QStringLiteral(".dawproject"), QStringLiteral(" - 120 BPM (Logic)")}) {
        SCOPED_TRACE(tail.toStdString());
        const QString name = fitFileName(manyAccents, tail);
        EXPECT_LE(NameText::utf8Size(name), kMaxFileNameBytes);
        EXPECT_GT(NameText::utf8Size(name), kMaxFileNameBytes - 2) << "as many marks as fit";
        EXPECT_TRUE(name.startsWith(a + acute));
        EXPECT_TRUE(name.endsWith(tail));
    }
}

} // namespace
} // namespace tapegrove
