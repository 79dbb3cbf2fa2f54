#include "render/integrity.h"

#include "base/number_text.h"

#include <QStringList>

#include <cmath>

namespace tapegrove::Integrity {

QString clock(std::int64_t sample, std::int64_t rate)
{
    const double seconds = static_cast<double>(sample) / static_cast<double>(rate);
    const auto minutes = static_cast<std::int64_t>(seconds / 60);
    // "%05.2f": zero-padded to five characters, after any sign.
    QString rest = fixedText(std::fmod(seconds, 60), 2);
    const qsizetype signWidth = rest.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (rest.size() < 5)
        rest.insert(signWidth, QString(5 - rest.size(), QLatin1Char('0')));
    return integerText(minutes) + QLatin1Char(':') + rest;
}

QString describe(const std::vector<DamageRange>& ranges, std::int64_t rate)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(ranges.size()));
    for (const DamageRange& range : ranges)
        texts << clock(range.first, rate) + QChar(0x2013) + clock(range.second, rate);
    return texts.join(QStringLiteral(", "));
}

} // namespace tapegrove::Integrity
