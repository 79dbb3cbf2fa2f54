#include "exporters/aaf/aaf_types.h"

#include <QUuid>

namespace tapegrove {

AAFError AAFError::invalidTrack(const QString& name)
{
    return AAFError(Kind::invalidTrack, QStringLiteral("Pista AAF inválida: ") + name + QLatin1Char('.'));
}

AAFError AAFError::invalidWave(const QUrl& url)
{
    return invalidWave(url.path());
}

AAFError AAFError::invalidWave(const QString& path)
{
    return AAFError(Kind::invalidWave,
                    QStringLiteral("WAV incompatível ou com metadados divergentes: ") + path + QLatin1Char('.'));
}

AAFError AAFError::invalidSession()
{
    return AAFError(Kind::invalidSession, QStringLiteral("Taxa de amostragem ou destino do AAF inválido."));
}

AAFError AAFError::propertyTooLarge()
{
    return AAFError(Kind::propertyTooLarge, QStringLiteral("Uma propriedade AAF excede o limite do formato."));
}

AAFError AAFError::tooLarge()
{
    return AAFError(Kind::tooLarge, QStringLiteral("O AAF excede o tamanho permitido pelo Compound File v4."));
}

AAFError AAFError::invalidSchema()
{
    return AAFError(Kind::invalidSchema, QStringLiteral("O esquema AAF integrado é inválido."));
}

QByteArray aafAUID(const QUuid& uuid)
{
    const QByteArray b = uuid.toRfc4122();
    QByteArray out(16, '\0');
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        out[i] = b[order[i]];
    return out;
}

QByteArray aafAUID(QStringView text)
{
    // QUuid also accepts braces; the writer's texts never carry them, and a
    // malformed text comes out as the null UUID, all zero bytes.
    return aafAUID(QUuid::fromString(text));
}

QByteArray aafString(const QString& text)
{
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    QByteArray out;
    out.reserve((nfc.size() + 1) * 2);
    for (const QChar c : nfc)
        appendU16(out, c.unicode());
    appendU16(out, 0);
    return out;
}

void appendU16(QByteArray& out, std::uint16_t value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void appendU32(QByteArray& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendU64(QByteArray& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t aafRead(QByteArrayView bytes, qsizetype offset, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

} // namespace tapegrove
