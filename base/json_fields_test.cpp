#include "base/json_fields.h"

#include "base/errors.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(JsonFields, IntegersAreCheckedForTypeAndRange)
{
    const QJsonObject o = parse(R"({"a": 5, "b": 2.5, "c": "5", "d": 9007199254740993, "e": -1})");
    EXPECT_EQ(requireInt(o, "a"), 5);
    EXPECT_EQ(requireInt(o, "d"), 9007199254740993LL);
    EXPECT_THROW(requireInt(o, "b"), ArchiveError);
    EXPECT_THROW(requireInt(o, "c"), ArchiveError);
    EXPECT_THROW(requireInt(o, "missing"), ArchiveError);
    EXPECT_THROW(requireInt(o, "e", 0), ArchiveError);
    EXPECT_FALSE(optionalInt(o, "missing").has_value());
    EXPECT_THROW(optionalInt(o, "c"), ArchiveError);
}

TEST(JsonFields, FloatsOutsideTheFloatRangeAreRefused)
{
    const QJsonObject o = parse(R"({"a": 0.5, "b": 1e300, "c": -1e39, "d": 3.4e38})");
    EXPECT_EQ(requireFloat(o, "a"), 0.5f);
    EXPECT_EQ(requireFloat(o, "d"), 3.4e38f);
    EXPECT_THROW(requireFloat(o, "b"), ArchiveError);
    EXPECT_THROW(optionalFloat(o, "c"), ArchiveError);
    EXPECT_FALSE(optionalFloat(o, "missing").has_value());
}

TEST(JsonFields, MessageNamesTheKey)
{
    try {
        requireString(parse(R"({"x": 1})"), "x");
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("\"x\"")));
    }
}

} // namespace
} // namespace tapegrove
