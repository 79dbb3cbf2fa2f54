/*
 * Tests the text helpers of the Live Set export. It checks xml() against a table of markup,
 * control characters and surrogates, and num() under a Brazilian locale. It covers sub()'s group
 * expansion and escapes, esc() and setAfter(), and searches the regex engine gives up on. The
 * head-and-window search is checked against an ordinary search as a head moves across a window
 * boundary. liveColor() is checked modulo ten.
 */
#include "exporters/ableton_exporter.h"

#include "base/errors.h"
#include "exporters/regex_rewrite.h"
#include "testing/error_text.h"
#include "testing/qt_printers.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <limits>

namespace tapegrove {
namespace {

using namespace AbletonExporter;

TEST(AbletonText, XmlEscapesMarkupAndDropsWhatXmlCannotHold)
{
    struct Case {
        QString input;
        QString expected;
    };
    // "&amp;" is escaped again, since xml() does not detect existing entities; the apostrophe
    // stays; dollar and backslash stay, since those matter only to replacements; lone surrogates
    // are dropped while the text around them is kept; a character outside the BMP keeps its
    // surrogate pair.
    const Case cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a & b"), QStringLiteral("a &amp; b")},
        {QStringLiteral("<tag>"), QStringLiteral("&lt;tag&gt;")},
        {QStringLiteral("say \"hi\""), QStringLiteral("say &quot;hi&quot;")},
        {QStringLiteral("it's"), QStringLiteral("it's")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
        {QStringLiteral("$1 \\ $2"), QStringLiteral("$1 \\ $2")},
        {QStringLiteral("tab\there"), QStringLiteral("tab&#9;here")},
        {QStringLiteral("two\nlines\r"), QStringLiteral("two&#10;lines&#13;")},
        {QStringLiteral("bell") + QChar(0x07) + QChar(0x00) + QChar(0x1F), QStringLiteral("bell")},
        {QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("y"), QStringLiteral("xy")},
        {QStringLiteral("lone") + QChar(0xD800) + QStringLiteral("|") + QChar(0xDC00), QStringLiteral("lone|")},
        {QString::fromUtf8("Ação 🎸"), QString::fromUtf8("Ação 🎸")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xml(c.input), c.expected) << c.input.toStdString();
}

TEST(AbletonText, NumWritesIntegersPlainAndTheRestAsTenDigitsWhateverTheLocale)
{
    // A Brazilian user's locale must not turn the point into a comma.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The string setlocale() returns may be overwritten by the next call, so it is copied before
    // the locale changes.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "pt_BR.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    struct Case {
        double value;
        const char* expected;
    };
    // 999999999999999 is the largest value written plainly; 1e15 switches to exponent form;
    // 123456789012.5 is not integral, so it keeps only ten significant digits.
    const Case cases[] = {
        {120.0, "120"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {2.0833333333333335, "2.083333333"},
        {1.6666666666666667, "1.666666667"},
        {-3.0, "-3"},
        {-2.5, "-2.5"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1e+15"},
        {1e-7, "1e-07"},
        {123456789012.5, "1.23456789e+11"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(num(c.value), QString::fromLatin1(c.expected)) << c.value;
    // The sign std::nan("") carries is unspecified, so "nan" and "-nan" are both accepted.
    EXPECT_TRUE(num(std::nan("")).endsWith(QLatin1String("nan")));

    // Restored, so later tests in the process see the previous locale again.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(AbletonText, SubExpandsGroupsAndKeepsEscapedTextLiteral)
{
    struct Case {
        QString text;
        QString pattern;
        QString replacement;
        bool all;
        QString expected;
    };
    // "$2$1$0" on "ab" gives "b", then "a", then the whole match "ab", so "baab". "$5" with one
    // group replaces the match with nothing. A dollar followed by a space stays literal. esc()
    // output goes through sub() unchanged.
    const Case cases[] = {
        {QStringLiteral("a1 b2 c3"), QStringLiteral("\\d"), QStringLiteral("#"), false, QStringLiteral("a# b2 c3")},
        {QStringLiteral("a1 b2 c3"), QStringLiteral("\\d"), QStringLiteral("#"), true, QStringLiteral("a# b# c#")},
        {QStringLiteral("<x>1</x>"), QStringLiteral("(<x>)\\d(</x>)"), QStringLiteral("$1two$2"), false,
         QStringLiteral("<x>two</x>")},
        {QStringLiteral("ab"), QStringLiteral("(a)(b)"), QStringLiteral("$2$1$0"), false, QStringLiteral("baab")},
        // $12 with one group is group 1 followed by a literal 2.
        {QStringLiteral("ab"), QStringLiteral("(a)b"), QStringLiteral("$12"), false, QStringLiteral("a2")},
        {QStringLiteral("ab"), QStringLiteral("(a)b"), QStringLiteral("$5"), false, QString()},
        {QStringLiteral("ab"), QStringLiteral("ab"), QStringLiteral("\\$1 and \\\\"), false,
         QStringLiteral("$1 and \\")},
        {QStringLiteral("ab"), QStringLiteral("ab"), QStringLiteral("cost $ 5"), false, QStringLiteral("cost $ 5")},
        {QStringLiteral("ab"), QStringLiteral("ab"), esc(QStringLiteral("$1\\n $")), false, QStringLiteral("$1\\n $")},
        // The dot matches line ends; a lazy run stops at the first end tag.
        {QStringLiteral("<a>\n1</a><a>2</a>"), QStringLiteral("<a>.*?</a>"), QStringLiteral("<b/>"), false,
         QStringLiteral("<b/><a>2</a>")},
        {QStringLiteral("no match"), QStringLiteral("\\d+"), QStringLiteral("x"), true, QStringLiteral("no match")},
        {QStringLiteral("bad pattern"), QStringLiteral("(unclosed"), QStringLiteral("x"), true,
         QStringLiteral("bad pattern")},
    };
    // The pattern is printed on failure because several cases share the same text.
    for (const Case& c : cases)
        EXPECT_EQ(sub(c.text, c.pattern, c.replacement, c.all), c.expected) << c.pattern.toStdString();
}

TEST(AbletonText, EscAndSetAfter)
{
    const std::pair<QString, QString> escapes[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("$1"), QStringLiteral("\\$1")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("\\$"), QStringLiteral("\\\\\\$")},
    };
    for (const auto& [input, expected] : escapes)
        EXPECT_EQ(esc(input), expected);

    struct Case {
        QString text;
        QString pattern;
        QString value;
        QString expected;
    };
    const QString tempo = QStringLiteral("<Tempo>\n\t<LomId Value=\"0\" />\n\t<Manual Value=\"120\" />");
    const QString tempoPattern = QStringLiteral("(<Tempo>\\s*<LomId Value=\"0\" />\\s*<Manual Value=\")[^\"]*");
    const Case cases[] = {
        {tempo, tempoPattern, QStringLiteral("92.5"),
         QStringLiteral("<Tempo>\n\t<LomId Value=\"0\" />\n\t<Manual Value=\"92.5\" />")},
        // The value is literal: no group expansion, no lost backslash.
        {tempo, tempoPattern, QStringLiteral("$1\\"),
         QStringLiteral("<Tempo>\n\t<LomId Value=\"0\" />\n\t<Manual Value=\"$1\\\" />")},
        {QStringLiteral("<Tempo><Manual Value=\"1\" />"), tempoPattern, QStringLiteral("9"),
         QStringLiteral("<Tempo><Manual Value=\"1\" />")},
        {tempo, QStringLiteral("(["), QStringLiteral("9"), tempo},
        {QStringLiteral("a=1 a=2"), QStringLiteral("(a=)\\d"), QStringLiteral("x"), QStringLiteral("a=x a=2")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setAfter(c.text, c.pattern, c.value), c.expected) << c.value.toStdString();

    EXPECT_EQ(firstMatch(QStringLiteral("a12b345"), QStringLiteral("\\d+")), QStringLiteral("12"));
    EXPECT_EQ(firstMatch(QStringLiteral("abc"), QStringLiteral("\\d+")), std::nullopt);
    EXPECT_EQ(firstMatch(QStringLiteral("abc"), QStringLiteral("(")), std::nullopt);
}

TEST(AbletonText, ASearchThePatternEngineGivesUpOnIsAnErrorNotNoMatch)
{
    // A lazy run over 16 Mi characters passes the engine's match limit, though the text matches.
    const QString text = QStringLiteral("<W>") + QString(16 << 20, QLatin1Char(' ')) + QStringLiteral("</W>");
    const QString lazy = QStringLiteral("<W>.*?</W>");
    const QString gaveUp = QStringLiteral("Modelo do Ableton grande demais: a busca no texto não chegou ao fim.");
    using testkit::errorOf;
    EXPECT_EQ(errorOf([&] { firstMatch(text, lazy); }), gaveUp);
    EXPECT_EQ(errorOf([&] { sub(text, lazy, QStringLiteral("x")); }), gaveUp);
    EXPECT_EQ(errorOf([&] { setAfter(text, QStringLiteral("(<W>).*?</W>"), QStringLiteral("x")); }), gaveUp);
    // Every match but the last found: the walk over all of them must not stop as if it were done.
    EXPECT_EQ(errorOf([&] { sub(QStringLiteral("<W></W>") + text, lazy, QStringLiteral("x"), true); }), gaveUp);

    // The same search over a shorter run finishes and matches.
    const QString shorter = QStringLiteral("<W>") + QString(1 << 20, QLatin1Char(' ')) + QStringLiteral("</W>");
    EXPECT_EQ(firstMatch(shorter, lazy), shorter);
    // Two runs rewritten with all = true show the walk goes on past the first match.
    EXPECT_EQ(sub(shorter + shorter, lazy, QStringLiteral("x"), true), QStringLiteral("xx"));
}

TEST(AbletonText, ASearchByHeadFindsThePatternsFirstMatchWhereverTheWindowsFall)
{
    using RegexRewrite::HeadedPattern;
    const HeadedPattern tempo{
        RegexRewrite::compile(QStringLiteral("(<Tempo>\\s*<Manual Value=\")[^\"]*")), QStringLiteral("<Tempo>")};
    // Must equal kWindow in RegexRewrite::firstMatch(); the ask count below depends on it.
    constexpr qsizetype kWindow = qsizetype{1} << 22; // the characters searched between two asks
    // A head that does not match first, then one that does, around a window's end.
    for (const qsizetype at : {qsizetype{0}, kWindow - 8, kWindow - 7, kWindow - 3, kWindow, kWindow + 1}) {
        SCOPED_TRACE(at);
        QString text(at, QLatin1Char(' '));
        text += QStringLiteral("<Tempo><Other/><Tempo>\n <Manual Value=\"120\" />");
        int asks = 0;
        const auto counted = [&] {
            ++asks;
            return false;
        };
        const std::optional<QRegularExpressionMatch> found = RegexRewrite::firstMatch(tempo, text, counted);
        const QRegularExpressionMatch expected = tempo.expression.match(text);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->capturedStart(), expected.capturedStart());
        EXPECT_EQ(found->captured(0), expected.captured(0));
        // One ask per window, ceil(size / kWindow): with at = 0 the text fits in one window, so 1;
        // with at = kWindow it needs two.
        EXPECT_EQ(asks, static_cast<int>(text.size() / kWindow + (text.size() % kWindow ? 1 : 0)));
        // The headed setAfter() must rewrite exactly as the plain-pattern one does.
        EXPECT_EQ(RegexRewrite::setAfter(text, tempo, QStringLiteral("99"), counted),
                  RegexRewrite::setAfter(text, tempo.expression, QStringLiteral("99")));
    }
    // The head occurs, but no value follows it, so nothing is found.
    EXPECT_FALSE(RegexRewrite::firstMatch(tempo, QStringLiteral("<Tempo> no value"), {}).has_value());
    // A stop asked for is seen before the first window.
    EXPECT_THROW(RegexRewrite::firstMatch(tempo, QStringLiteral("<Tempo>"), [] { return true; }), CancellationError);
}

TEST(AbletonText, LiveColorTakesTheIndexModuloTen)
{
    // Negative indices wrap: -1 gives the same colour as 9, and -10 the same as 0. The extremes of
    // int64 are included as well.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 8}, {3, 12}, {9, 10}, {-1, 10}, {10, 8}, {23, 12}, {-10, 8}, {INT64_MIN, 5}, {INT64_MAX, 0},
    };
    for (const auto& [index, color] : cases)
        EXPECT_EQ(liveColor(index), color) << index;
}

} // namespace
} // namespace tapegrove
