#include "archive/isobuster_description.h"

#include "testing/error_text.h"
#include "testing/image_files.h"
#include "testing/qt_printers.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::isoBusterDescription;
using Sectors = std::vector<std::int64_t>;

QString failure(const QByteArray& ibp)
{
    return testkit::errorOf([&] { IsoBusterDescription::parse(ibp); });
}

TEST(IsoBusterDescription, GeometryIsReadThroughTheXor)
{
    const IsoBusterDescription d = IsoBusterDescription::parse(isoBusterDescription(0x01020304, {}, 2352).first(320));
    EXPECT_EQ(d.sectors, 0x01020304);
    EXPECT_EQ(d.sectorSize, 2352);
    EXPECT_FALSE(d.mapFound);
}

TEST(IsoBusterDescription, BitmapListsSetBitsBelowTheSectorCount)
{
    // Byte 2 = 0x81: sectors 16 and 23. With n = 20 only 16 is a sector of the image.
    QByteArray ibp = isoBusterDescription(24, {});
    ibp[419 + 2] = '\x81';
    EXPECT_EQ(IsoBusterDescription::parse(ibp).bad, (Sectors{16, 23}));

    QByteArray shorter = isoBusterDescription(20, {});
    shorter[419 + 2] = '\x81';
    const IsoBusterDescription d = IsoBusterDescription::parse(shorter);
    EXPECT_TRUE(d.mapFound);
    EXPECT_EQ(d.bad, (Sectors{16}));

    EXPECT_EQ(IsoBusterDescription::parse(isoBusterDescription(4000, {0, 7, 8, 2999, 3999})).bad,
              (Sectors{0, 7, 8, 2999, 3999}));
}

TEST(IsoBusterDescription, MapNeedsTheWholeBitmap)
{
    // n = 8 needs one bitmap byte at 419: a file of 419 bytes has no map, 420 has one.
    const QByteArray ibp = isoBusterDescription(8, {3});
    const IsoBusterDescription cut = IsoBusterDescription::parse(ibp.first(419));
    EXPECT_FALSE(cut.mapFound);
    EXPECT_TRUE(cut.bad.empty());
    EXPECT_EQ(cut.sectors, 8);
    const IsoBusterDescription whole = IsoBusterDescription::parse(ibp);
    EXPECT_TRUE(whole.mapFound);
    EXPECT_EQ(whole.bad, (Sectors{3}));

    // n = 9 needs two bytes.
    EXPECT_FALSE(IsoBusterDescription::parse(isoBusterDescription(9, {}).first(420)).mapFound);
}

TEST(IsoBusterDescription, RefusedDescriptions)
{
    const QByteArray good = isoBusterDescription(10, {});
    QByteArray version3 = good;
    version3[16] = 3;
    QByteArray highVersion = good;
    highVersion[19] = 1; // 2 + 2^24: only the whole 32-bit field counts
    QByteArray badMagic = good;
    badMagic[10] = '\xab';

    const struct {
        const char* what;
        QByteArray ibp;
        const char* message;
    } cases[] = {
        {"empty", QByteArray(), "IBP não reconhecido."},
        {"319 bytes", good.first(319), "IBP não reconhecido."},
        {"magic", badMagic, "IBP não reconhecido."},
        {"version 3", version3, "Somente o perfil IBP versão 2 observado é suportado."},
        {"version 2^24 + 2", highVersion, "Somente o perfil IBP versão 2 observado é suportado."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.ibp), QString::fromUtf8(c.message)) << c.what;

    // 320 bytes hold everything but the bitmap: accepted, without a map.
    EXPECT_EQ(failure(good.first(320)), QString());
}

} // namespace
} // namespace tapegrove
