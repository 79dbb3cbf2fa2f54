/*
 * Implements the regex rewriting that the Live Set export builds on, together with the XML
 * escaping and number formatting of its values. Every search goes through a check that turns a
 * match or iterator that Qt reports as invalid (the engine gave up) into an ArchiveError carrying
 * kGaveUp, so a give-up is never read as "no match". Single replacements go through
 * replaceFirst(), and the $N and backslash syntax of replacements is handled by expand(). The
 * headed firstMatch() scans for a literal head in windows, asking `cancelled` once per window and
 * trying the pattern anchored at each head. The AbletonExporter string-pattern functions compile
 * the pattern and delegate to RegexRewrite.
 */
#include "exporters/ableton_exporter.h"
#include "exporters/regex_rewrite.h"
#include "exporters/stop_check.h"

#include "base/errors.h"
#include "base/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace tapegrove {

namespace {

// Raised for every search that QRegularExpression abandoned, in match(), requireFinished() and the
// headed firstMatch().
const char* const kGaveUp = "Modelo do Ableton grande demais: a busca no texto não chegou ao fim.";

// The XML 1.0 character rule for one UTF-16 unit. xml() copies valid surrogate pairs before
// calling this, so only unpaired surrogates reach the surrogate range and are dropped.
bool xmlAllowed(char32_t c)
{
    if (c < 0x20)
        return c == U'\t' || c == U'\n' || c == U'\r';
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF;
}

// Replaces the first match that `find` gives by what `make` makes of it. The
// match shares the text: it is gone before the text is changed in place.
template <typename Find, typename Make>
QString replaceFirst(QString text, Find&& find, Make&& make)
{
    // The match holds a shallow copy of `text`; if it were still alive, QString's implicit sharing
    // would make replace() copy the whole text first.
    qsizetype start = 0;
    qsizetype length = 0;
    QString with;
    {
        const std::optional<QRegularExpressionMatch> found = find(text);
        if (!found)
            return text;
        start = found->capturedStart();
        length = found->capturedLength();
        with = make(*found);
    }
    text.replace(start, length, with);
    return text;
}

// The first match, or nothing.
std::optional<QRegularExpressionMatch> firstOf(const QRegularExpression& pattern, const QString& text)
{
    // match() throws on a give-up, so nullopt here means the search finished without a match.
    QRegularExpressionMatch found = RegexRewrite::match(pattern, text);
    if (!found.hasMatch())
        return std::nullopt;
    return found;
}

} // namespace

// An invalid pattern is returned as is; callers check isValid() and return their text unchanged.
QRegularExpression RegexRewrite::compile(const QString& pattern, bool dotAll)
{
    QRegularExpression expression(
        pattern, dotAll ? QRegularExpression::DotMatchesEverythingOption : QRegularExpression::NoPatternOption);
    return expression;
}

QRegularExpressionMatch RegexRewrite::match(const QRegularExpression& pattern, const QString& text)
{
    QRegularExpressionMatch found = pattern.match(text);
    require(found.isValid(), kGaveUp);
    return found;
}

void RegexRewrite::requireFinished(const QRegularExpressionMatchIterator& matches)
{
    // hasNext() is also false after the engine gives up, so the loop in sub() ends the same way on
    // failure; only this check tells the two apart.
    require(matches.isValid(), kGaveUp);
}

// Example with one group: "$12" gives group 1 and then a literal "2"; "$5" gives nothing; "$ 5"
// stays literal; "\$1" gives "$1"; a lone trailing backslash is dropped.
QString RegexRewrite::expand(const QString& replacement, const QRegularExpressionMatch& match)
{
    QString out;
    out.reserve(replacement.size());
    // Group 0 is the whole match, so "$0" always expands to it.
    const int groups = match.lastCapturedIndex();
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 < n)
                out.append(replacement[++i]);
            continue;
        }
        // The ASCII test keeps other Unicode digits, which isDigit() accepts, as literal text.
        if (c == QLatin1Char('$') && i + 1 < n && replacement[i + 1].isDigit() && replacement[i + 1].unicode() < 128) {
            // The longest run of digits that still names a group; at least one digit.
            qsizetype j = i + 1;
            int group = replacement[j].unicode() - '0';
            ++j;
            while (j < n && replacement[j].unicode() >= '0' && replacement[j].unicode() <= '9') {
                const int longer = group * 10 + (replacement[j].unicode() - '0');
                if (longer > groups)
                    break;
                group = longer;
                ++j;
            }
            // A first digit beyond the group count expands to nothing, but the digit is still
            // consumed.
            if (group <= groups)
                out.append(match.capturedView(group));
            // The for loop's ++i moves on to the first character after the digits.
            i = j - 1;
            continue;
        }
        out.append(c);
    }
    return out;
}

QString RegexRewrite::sub(QString text, const QRegularExpression& pattern, const QString& replacement, bool all)
{
    if (!pattern.isValid())
        return text;
    if (!all) {
        return replaceFirst(std::move(text), [&](const QString& t) { return firstOf(pattern, t); },
                            [&](const QRegularExpressionMatch& found) { return expand(replacement, found); });
    }
    // The output is built from the gaps between matches plus each expansion. Memory is reserved
    // only once a first match exists, so a text with no match allocates nothing.
    QString out;
    qsizetype copied = 0;
    auto matches = pattern.globalMatch(text);
    bool any = false;
    while (matches.hasNext()) {
        const QRegularExpressionMatch found = matches.next();
        if (!any)
            out.reserve(text.size());
        any = true;
        out.append(QStringView(text).mid(copied, found.capturedStart() - copied));
        out.append(expand(replacement, found));
        copied = found.capturedEnd();
    }
    // Checked after the loop, so a walk cut short after some matches throws instead of returning a
    // partial rewrite.
    requireFinished(matches);
    if (!any)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

QString RegexRewrite::setAfter(QString text, const QRegularExpression& pattern, const QString& value)
{
    if (!pattern.isValid())
        return text;
    return replaceFirst(std::move(text), [&](const QString& t) { return firstOf(pattern, t); },
                        [&](const QRegularExpressionMatch& found) { return found.captured(1) + value; });
}

// Returns the first match that starts at an occurrence of the literal head, trying heads in text
// order. This equals an ordinary search only when every match of the expression begins with head.
// Windows are 4 Mi UTF-16 units, and `cancelled` is asked once before each one.
std::optional<QRegularExpressionMatch> RegexRewrite::firstMatch(const HeadedPattern& pattern, const QString& text,
                                                                const std::function<bool()>& cancelled)
{
    constexpr qsizetype kWindow = qsizetype{1} << 22;
    // An empty head would never let indexOf() advance, so it returns nothing, as an invalid
    // pattern does.
    if (!pattern.expression.isValid() || pattern.head.isEmpty())
        return std::nullopt;
    const QStringView all(text);
    for (qsizetype from = 0; from < all.size(); from += kWindow) {
        stopIfAsked(cancelled);
        // A head that starts in this window, whole.
        const QStringView window = all.mid(from, std::min(all.size() - from, kWindow + pattern.head.size() - 1));
        // Searching from at + 1 also finds heads that overlap the previous one.
        for (qsizetype at = window.indexOf(pattern.head); at >= 0; at = window.indexOf(pattern.head, at + 1)) {
            // Checking the whole text's UTF-16 again at every head would make the search quadratic.
            QRegularExpressionMatch found = pattern.expression.match(
                text, from + at, QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption
                    | QRegularExpression::DontCheckSubjectStringMatchOption);
            require(found.isValid(), kGaveUp);
            if (found.hasMatch())
                return found;
        }
    }
    return std::nullopt;
}

QString RegexRewrite::sub(QString text, const HeadedPattern& pattern, const QString& replacement,
                          const std::function<bool()>& cancelled)
{
    return replaceFirst(std::move(text), [&](const QString& t) { return firstMatch(pattern, t, cancelled); },
                        [&](const QRegularExpressionMatch& found) { return expand(replacement, found); });
}

QString RegexRewrite::setAfter(QString text, const HeadedPattern& pattern, const QString& value,
                               const std::function<bool()>& cancelled)
{
    return replaceFirst(std::move(text), [&](const QString& t) { return firstMatch(pattern, t, cancelled); },
                        [&](const QRegularExpressionMatch& found) { return found.captured(1) + value; });
}

// Reserves an eighth more than the input for entities; QString grows past that if needed.
QString AbletonExporter::xml(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        char32_t scalar = c.unicode();
        // A valid pair is copied as a unit; otherwise xmlAllowed() would drop both of its halves
        // as surrogates.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(text[++i]);
            continue;
        }
        if (!xmlAllowed(scalar))
            continue;
        switch (scalar) {
            case U'&':
                out.append(QLatin1String("&amp;"));
                break;
            case U'<':
                out.append(QLatin1String("&lt;"));
                break;
            case U'>':
                out.append(QLatin1String("&gt;"));
                break;
            case U'"':
                out.append(QLatin1String("&quot;"));
                break;
            // Character references keep these inside attribute values, where a
            // reader would otherwise turn them into blanks.
            case U'\t':
                out.append(QLatin1String("&#9;"));
                break;
            case U'\n':
                out.append(QLatin1String("&#10;"));
                break;
            case U'\r':
                out.append(QLatin1String("&#13;"));
                break;
            default:
                out.append(c);
        }
    }
    return out;
}

QString AbletonExporter::num(double value)
{
    // The 1e15 bound keeps the int64 cast exact. NaN fails the equality test and infinities fail
    // the bound, so both go to to_chars. -0.0 passes and is cast to 0, which gives "0".
    if (value == std::round(value) && std::fabs(value) < 1e15)
        return integerText(static_cast<std::int64_t>(value));
    char buffer[64];
    // to_chars ignores the locale, and with 10 significant digits in general format
    // 2.0833333333333335 becomes "2.083333333". 64 bytes hold any such output.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString AbletonExporter::sub(const QString& text, const QString& pattern, const QString& replacement, bool all)
{
    return RegexRewrite::sub(text, RegexRewrite::compile(pattern), replacement, all);
}

// Puts a backslash before each backslash and dollar, so expand() copies them literally: "$1"
// becomes "\$1".
QString AbletonExporter::esc(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('$'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

QString AbletonExporter::setAfter(const QString& text, const QString& pattern, const QString& value)
{
    return RegexRewrite::setAfter(text, RegexRewrite::compile(pattern), value);
}

std::optional<QString> AbletonExporter::firstMatch(const QString& text, const QString& pattern)
{
    const QRegularExpression expression = RegexRewrite::compile(pattern);
    if (!expression.isValid())
        return std::nullopt;
    const QRegularExpressionMatch found = RegexRewrite::match(expression, text);
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(0);
}

} // namespace tapegrove
