#include "archive/byte_readers.h"

#include "base/errors.h"
#include "base/number_text.h"

namespace tapegrove {

std::uint64_t number(QByteArrayView data, std::int64_t offset, int width, bool bigEndian)
{
    // offset <= size - width avoids the overflow of offset + width.
    if (offset < 0 || width < 1 || width > 8 || width > data.size() || offset > data.size() - width)
        throw ArchiveError(QStringLiteral("Metadados truncados em ") + integerText(offset) + QLatin1Char('.'));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data()) + offset;
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[bigEndian ? i : width - 1 - i];
    return value;
}

namespace {

bool trimmable(char c)
{
    // White space, line breaks and the C0 controls and DEL: all of them are
    // control characters or spaces in ASCII.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
}

} // namespace

QString ascii(QByteArrayView data, std::int64_t offset, std::int64_t length)
{
    if (offset < 0 || length < 0 || length > data.size() || offset > data.size() - length)
        throw ArchiveError(QStringLiteral("Nome truncado."));
    QByteArrayView text = data.sliced(offset, length);
    for (char c : text) {
        if (static_cast<unsigned char>(c) > 0x7f)
            throw ArchiveError(QStringLiteral("Nome não ASCII; formato não suportado."));
    }
    while (!text.isEmpty() && trimmable(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && trimmable(text.back()))
        text.chop(1);
    return QString::fromLatin1(text);
}

} // namespace tapegrove
