#include "exporters/aaf/aaf_types.h"

#include "testing/qt_printers.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(AafAuid, ReversesTheFirstThreeGroups)
{
    const struct {
        const char16_t* text;
        const char* bytes;
    } cases[] = {
        {u"0d010102-0101-0700-060e-2b3404010101", "02 01 01 0D 01 01 00 07 06 0E 2B 34 04 01 01 01"},
        {u"b3b398a5-1c90-11d4-8053-080036210804", "A5 98 B3 B3 90 1C D4 11 80 53 08 00 36 21 08 04"},
        {u"B3B398A5-1C90-11D4-8053-080036210804", "A5 98 B3 B3 90 1C D4 11 80 53 08 00 36 21 08 04"},
        {u"not a uuid", "00000000000000000000000000000000"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(aafAUID(QStringView(row.text)), hex(row.bytes)) << QString::fromUtf16(row.text).toStdString();
}

TEST(AafString, IsNfcUtf16WithTerminator)
{
    EXPECT_EQ(aafString(QString()), hex("0000"));
    EXPECT_EQ(aafString(QStringLiteral("Ab")), hex("41006200 0000"));
    EXPECT_EQ(aafString(QStringLiteral("e\u0301")), hex("E900 0000"));
    EXPECT_EQ(aafString(QString::fromUtf8("\xF0\x9D\x84\x9E")), hex("34D8 1EDD 0000")); // U+1D11E
}

TEST(AafError, TextsEndWithAFullStop)
{
    const struct {
        AAFError error;
        AAFError::Kind kind;
        const char* text;
    } cases[] = {
        {AAFError::invalidTrack(QStringLiteral("Bass")), AAFError::Kind::invalidTrack, "Pista AAF inválida: Bass."},
        {AAFError::invalidWave(QUrl::fromLocalFile(QStringLiteral("/a/b c.wav"))), AAFError::Kind::invalidWave,
         "WAV incompatível ou com metadados divergentes: /a/b c.wav."},
        {AAFError::invalidSession(), AAFError::Kind::invalidSession, "Taxa de amostragem ou destino do AAF inválido."},
        {AAFError::propertyTooLarge(), AAFError::Kind::propertyTooLarge,
         "Uma propriedade AAF excede o limite do formato."},
        {AAFError::tooLarge(), AAFError::Kind::tooLarge, "O AAF excede o tamanho permitido pelo Compound File v4."},
        {AAFError::invalidSchema(), AAFError::Kind::invalidSchema, "O esquema AAF integrado é inválido."},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.error.kind(), row.kind);
        EXPECT_EQ(row.error.message(), QString::fromUtf8(row.text));
    }
}

} // namespace
} // namespace tapegrove
