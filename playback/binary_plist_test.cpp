#include "playback/binary_plist.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <limits>

namespace tapegrove {
namespace {

TEST(BinaryPlist, RoundTripsEveryKindAndWidth)
{
    std::vector<std::pair<QString, PlistValue>> entries;
    const std::int64_t integers[] = {0,
                                     1,
                                     255,
                                     256,
                                     65535,
                                     65536,
                                     0xFFFFFFFFll,
                                     0x100000000ll,
                                     -1,
                                     std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max()};
    for (const std::int64_t value : integers)
        entries.emplace_back(QStringLiteral("i%1").arg(value), PlistValue::fromInteger(value));
    entries.emplace_back(QStringLiteral("empty"), PlistValue::fromData({}));
    entries.emplace_back(QStringLiteral("short"), PlistValue::fromData(QByteArray(14, 'a')));
    entries.emplace_back(QStringLiteral("long"), PlistValue::fromData(QByteArray(70000, 'b')));
    entries.emplace_back(QStringLiteral("ação"), PlistValue::fromString(QStringLiteral("Canção ♪")));
    entries.emplace_back(QStringLiteral("nested"),
                         PlistValue::dictionary({{QStringLiteral("x"), PlistValue::fromString(QString(20, 'x'))}}));
    // Enough objects for two-byte references.
    for (int i = 0; i < 200; ++i)
        entries.emplace_back(QStringLiteral("k%1").arg(i), PlistValue::fromInteger(i));
    const PlistValue top = PlistValue::dictionary(std::move(entries));
    const QByteArray bytes = BinaryPlist::encode(top);
    EXPECT_TRUE(bytes.startsWith("bplist00"));
    EXPECT_EQ(BinaryPlist::decode(bytes), top);
}

QByteArray trailer(int offsetWidth, int refWidth, std::uint64_t count, std::uint64_t top, std::uint64_t table)
{
    QByteArray t(6, '\0');
    t.append(static_cast<char>(offsetWidth));
    t.append(static_cast<char>(refWidth));
    for (const std::uint64_t v : {count, top, table}) {
        for (int i = 7; i >= 0; --i)
            t.append(static_cast<char>(v >> (8 * i) & 0xFF));
    }
    return t;
}

TEST(BinaryPlist, RefusesWhatLiesOutsideTheFileOrTheSubset)
{
    // bplist00 | D1 01 02 (a dictionary of one entry: key 1, value 2) | 51 'a' | 11 00 (int, too short)
    const QByteArray header("bplist00");
    const struct {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"too short", QByteArray("bplist00")},
        {"wrong magic",
         QByteArray("bplist01") + QByteArray(1, '\x10') + QByteArray(1, '\x08') + trailer(1, 1, 1, 0, 9)},
        {"offset table past the trailer", header + QByteArray("\x10\x05\x08", 3) + trailer(1, 1, 1, 0, 100)},
        {"object count past the table", header + QByteArray("\x10\x05\x08", 3) + trailer(1, 1, 9, 0, 10)},
        {"top object out of range", header + QByteArray("\x10\x05\x08", 3) + trailer(1, 1, 1, 1, 10)},
        {"bad widths", header + QByteArray("\x10\x05\x08", 3) + trailer(3, 1, 1, 0, 10)},
        {"offset into the table", header + QByteArray("\x10\x05\x0A", 3) + trailer(1, 1, 1, 0, 10)},
        {"integer cut short", header + QByteArray("\x12\x05\x08", 3) + trailer(1, 1, 1, 0, 10)},
        {"data length past the objects", header + QByteArray("\x45xy\x08", 4) + trailer(1, 1, 1, 0, 11)},
        {"unsupported kind (real)",
         header + QByteArray("\x23\x00\x00\x00\x00\x00\x00\x00\x00\x08", 10) + trailer(1, 1, 1, 0, 17)},
        {"dictionary key not a string",
         header + QByteArray("\xD1\x01\x01\x10\x05\x08\x0B", 7) + trailer(1, 1, 2, 0, 13)},
        {"dictionary refers to itself", header
                                            + QByteArray("\xD1\x01\x00\x51"
                                                         "a\x08\x0B",
                                                         7)
                                            + trailer(1, 1, 2, 0, 13)},
        {"reference out of range", header
                                       + QByteArray("\xD1\x01\x07\x51"
                                                    "a\x08\x0B",
                                                    7)
                                       + trailer(1, 1, 2, 0, 13)},
        {"non-ASCII in an ASCII string",
         header + QByteArray("\xD1\x01\x01\x51\xE9\x08\x0B", 7) + trailer(1, 1, 2, 0, 13)},
        {"huge dictionary count",
         header + QByteArray("\xDF\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x08", 11) + trailer(1, 1, 1, 0, 19)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_THROW(BinaryPlist::decode(row.bytes), ArchiveError);
    }
    // The well-formed neighbour of the rows above.
    const PlistValue dict = BinaryPlist::decode(header
                                                + QByteArray("\xD1\x01\x02\x51"
                                                             "a\x10\x05\x08\x0B\x0D",
                                                             10)
                                                + trailer(1, 1, 3, 0, 15));
    ASSERT_EQ(dict.kind, PlistValue::Kind::Dictionary);
    ASSERT_TRUE(dict.find(QStringLiteral("a")));
    EXPECT_EQ(dict.find(QStringLiteral("a"))->integer, 5);
}

// Shared references could make a small file decode into a huge tree; work is
// bounded by the file's size.
TEST(BinaryPlist, SharedReferencesCannotMultiplyTheWork)
{
    // 40 nested dictionaries, each with two entries pointing at the next one:
    // 2^40 leaves if followed naively.
    QByteArray objects;
    std::vector<int> offsets;
    constexpr int kLevels = 40;
    for (int level = 0; level < kLevels; ++level) {
        offsets.push_back(8 + static_cast<int>(objects.size()));
        const char next = static_cast<char>(level == kLevels - 1 ? kLevels + 2 : level + 1);
        objects.append("\xD2", 1);
        objects.append(static_cast<char>(kLevels));     // key "a"
        objects.append(static_cast<char>(kLevels + 1)); // key "b"
        objects.append(next);
        objects.append(next);
    }
    offsets.push_back(8 + static_cast<int>(objects.size()));
    objects.append(
        "\x51"
        "a",
        2);
    offsets.push_back(8 + static_cast<int>(objects.size()));
    objects.append(
        "\x51"
        "b",
        2);
    offsets.push_back(8 + static_cast<int>(objects.size()));
    objects.append("\x10\x01", 2);
    QByteArray bytes = QByteArray("bplist00") + objects;
    const auto table = static_cast<std::uint64_t>(bytes.size());
    for (const int offset : offsets)
        bytes.append(static_cast<char>(offset));
    bytes += trailer(1, 1, offsets.size(), 0, table);
    EXPECT_THROW(BinaryPlist::decode(bytes), ArchiveError);
}

} // namespace
} // namespace tapegrove
