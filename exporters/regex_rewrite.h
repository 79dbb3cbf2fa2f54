#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace tapegrove::RegexRewrite {

// A pattern compiled as the Live Set rewrites need it: the dot matches line ends
// unless `dotAll` is false. Invalid patterns stay invalid (isValid() is false).
QRegularExpression compile(const QString& pattern, bool dotAll = true);

// The first match of a valid `pattern` in `text`. PCRE gives up on a search
// that passes its match limit, and Qt reports that as an invalid match, not as
// no match: that throws ArchiveError.
QRegularExpressionMatch match(const QRegularExpression& pattern, const QString& text);
// Throws the same when a walk over all matches ended because the engine gave up.
void requireFinished(const QRegularExpressionMatchIterator& matches);

// The replacement template expanded for one match: $N is capture group N (as
// many digits as still name a group), a backslash makes the next character
// literal, anything else is copied.
QString expand(const QString& replacement, const QRegularExpressionMatch& match);

// sub() and setAfter() on an already compiled pattern. `text` is taken by
// value so that a moved-in text is rewritten in place.
QString sub(QString text, const QRegularExpression& pattern, const QString& replacement, bool all = false);
QString setAfter(QString text, const QRegularExpression& pattern, const QString& value);

// A pattern every match of which begins with the literal text `head`.
struct HeadedPattern {
    QRegularExpression expression;
    QString head;
};

// The first match of `pattern` in `text`: the text is searched for the head a
// window of some million characters at a time, asking `cancelled` before each
// window, and the pattern is tried where the head stands. The same match as
// match() gives, but a stop is seen within one window's search however long
// the text. Nothing when there is none; throws as match() does. The text must
// be valid UTF-16 (no unpaired surrogates): it is not checked again here.
std::optional<QRegularExpressionMatch> firstMatch(const HeadedPattern& pattern, const QString& text,
                                                  const std::function<bool()>& cancelled);

// sub() of the first match and setAfter(), found by firstMatch().
QString sub(QString text, const HeadedPattern& pattern, const QString& replacement,
            const std::function<bool()>& cancelled);
QString setAfter(QString text, const HeadedPattern& pattern, const QString& value,
                 const std::function<bool()>& cancelled);

} // namespace tapegrove::RegexRewrite
