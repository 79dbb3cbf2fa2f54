#include "archive/byte_readers.h"

#include "base/errors.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ArchiveError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TEST(Number, ReadsEitherByteOrder)
{
    const QByteArray bytes("\x01\x02\xff\xff\xff\xff", 6);
    EXPECT_EQ(number(bytes, 0, 2), 513u);
    EXPECT_EQ(number(bytes, 0, 2, true), 258u);
    EXPECT_EQ(number(bytes, 2, 4), 4294967295u);
    EXPECT_EQ(number(bytes, 1, 1), 2u);
}

TEST(Number, RefusesReadsOutsideTheBuffer)
{
    const QByteArray b49(49, '\0'), b50(50, '\0');
    EXPECT_EQ(errorOf([&] { number(b49, 46, 4); }), QStringLiteral("Metadados truncados em 46."));
    EXPECT_NO_THROW(number(b50, 46, 4));
    EXPECT_EQ(errorOf([&] { number(b50, 3, 0); }), QStringLiteral("Metadados truncados em 3."));
    EXPECT_EQ(errorOf([&] { number(b50, -1, 1); }), QStringLiteral("Metadados truncados em -1."));
    EXPECT_EQ(errorOf([&] { number(b50, INT64_MAX, 4); }),
              QStringLiteral("Metadados truncados em 9223372036854775807."));
}

TEST(Ascii, TrimsBlanksAndControlsAtTheEndsOnly)
{
    EXPECT_EQ(ascii(QByteArray("SONG    "), 0, 8), QStringLiteral("SONG"));
    const QByteArray inner("AB\0CD\0\0\0\0", 9);
    EXPECT_EQ(ascii(inner, 0, 9), QString::fromLatin1("AB\0CD", 5));
    EXPECT_EQ(ascii(QByteArray("\t\r\n x \x7f"), 0, 7), QStringLiteral("x"));
    EXPECT_EQ(ascii(QByteArray("abc"), 1, 0), QString());
}

TEST(Ascii, Failures)
{
    EXPECT_EQ(errorOf([] { ascii(QByteArray("ab\xe9"), 0, 3); }),
              QStringLiteral("Nome não ASCII; formato não suportado."));
    EXPECT_EQ(errorOf([] { ascii(QByteArray(10, 'a'), 6, 12); }), QStringLiteral("Nome truncado."));
    EXPECT_EQ(errorOf([] { ascii(QByteArray(10, 'a'), -1, 2); }), QStringLiteral("Nome truncado."));
}

} // namespace
} // namespace tapegrove
