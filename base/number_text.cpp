#include "base/number_text.h"

#include <charconv>
#include <system_error>

namespace tapegrove {

namespace {

QString fromChars(const char* first, std::to_chars_result result)
{
    if (result.ec != std::errc())
        return {};
    return QString::fromLatin1(first, static_cast<qsizetype>(result.ptr - first));
}

} // namespace

QString fixedText(double value, int decimals)
{
    char buffer[400];
    return fromChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals));
}

QString shortText(double value)
{
    char buffer[64];
    return fromChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6));
}

QString integerText(std::int64_t value)
{
    char buffer[24];
    return fromChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

} // namespace tapegrove
