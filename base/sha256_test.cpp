#include "base/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tapegrove {
namespace {

TEST(Sha256, KnownDigests)
{
    struct Case {
        QByteArray input;
        const char* digest;
    };
    const Case cases[] = {
        {QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {QByteArray("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexDigest(Sha256::of(c.input)), QLatin1String(c.digest));
}

TEST(Sha256, IncrementalEqualsOneShot)
{
    QByteArray bytes(100000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    Sha256 hash;
    for (qsizetype at = 0; at < bytes.size(); at += 777)
        hash.update(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(777, bytes.size() - at)));
    EXPECT_EQ(hash.finish(), Sha256::of(bytes));
}

TEST(HexDigest, LowerCaseTwoDigitsPerByte)
{
    Sha256Digest digest{};
    digest[0] = 0x0a;
    digest[31] = 0xff;
    const QString text = hexDigest(digest);
    EXPECT_EQ(text.size(), 64);
    EXPECT_TRUE(text.startsWith(QLatin1String("0a00")));
    EXPECT_TRUE(text.endsWith(QLatin1String("00ff")));
}

} // namespace
} // namespace tapegrove
