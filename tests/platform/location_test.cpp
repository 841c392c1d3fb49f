/*
 * Checks that Location turns a path with a query into decoded segments and values, and back
 * without loss. A table of inputs covers parsing, and the tests after it cover building, display
 * and percent-encoding. An encoded separator stays inside its segment or value and does not split
 * it.
 */
#include "platform/location.h"

#include <gtest/gtest.h>

namespace quill::platform {
namespace {

struct ParseCase {
    const char* text;
    bool valid;
    QStringList segments;
    // Null skips the query check. Otherwise queryValue is the expected answer: nullopt means
    // absent, an empty string means present without a value.
    const char* queryName;
    std::optional<QString> queryValue;
};

class LocationParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(LocationParseTest, ReadsSegmentsAndQuery) {
    const ParseCase& c = GetParam();
    auto location = Location::parse(QString::fromUtf8(c.text));
    ASSERT_EQ(location.has_value(), c.valid) << c.text;
    if (!c.valid) return;
    EXPECT_EQ(location->segments(), c.segments) << c.text;
    if (c.queryName) {
        EXPECT_EQ(location->queryValue(QString::fromUtf8(c.queryName)), c.queryValue);
    }
}

// The valid rows keep empty segments, so "/room/" ends in one, and ignore a query that stands
// behind "#". The invalid rows are an escape that is not hex or is cut short, a byte that is not
// UTF-8 (%FF), and text with no leading slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationParseTest,
    testing::Values(
        ParseCase{"/", true, {}, nullptr, {}}, ParseCase{"/focus", true, {"focus"}, nullptr, {}},
        ParseCase{"/room/", true, {"room", ""}, nullptr, {}},
        ParseCase{"//focus", true, {"", "focus"}, nullptr, {}},
        ParseCase{"/groups/a%2Fb?asking=1", true, {"groups", "a/b"}, "asking", QString("1")},
        ParseCase{"/p/%C3%A9t%C3%A9", true, {"p", QString::fromUtf8("été")}, nullptr, {}},
        ParseCase{"/signin?token=a%26b%3Dc", true, {"signin"}, "token", QString("a&b=c")},
        ParseCase{"/directory?tag", true, {"directory"}, "tag", QString("")},
        ParseCase{"/directory?x=1", true, {"directory"}, "tag", std::nullopt},
        ParseCase{"/a#frag?x=1", true, {"a"}, "x", std::nullopt},
        ParseCase{"/a%zz", false, {}, nullptr, {}}, ParseCase{"/a%4", false, {}, nullptr, {}},
        ParseCase{"/a?x=%", false, {}, nullptr, {}}, ParseCase{"/a%FF", false, {}, nullptr, {}},
        ParseCase{"focus", false, {}, nullptr, {}}, ParseCase{"", false, {}, nullptr, {}}));

TEST(LocationTest, EachValueStaysOneSegmentOrValue) {
    // Holds characters that would end a segment or value, plus a bare %, so a missing escape would
    // show up when the text is parsed back.
    const QString tricky = QStringLiteral("a/b?c#d%e f&g=h");
    const Location built =
        Location::of({QStringLiteral("groups"), tricky}, {{QStringLiteral("asking"), tricky}});
    EXPECT_EQ(built.path(), QStringLiteral("/groups/a%2Fb%3Fc%23d%25e%20f%26g%3Dh"));
    auto back = Location::parse(built.toString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->segments(), (QStringList{QStringLiteral("groups"), tricky}));
    EXPECT_EQ(back->queryValue(QStringLiteral("asking")), tricky);
    EXPECT_EQ(*back, built);
}

TEST(LocationTest, DisplayPathNeverHoldsTheQuery) {
    auto location = Location::parse(u"/signin?token=secret");
    ASSERT_TRUE(location);
    EXPECT_EQ(location->displayPath(), QStringLiteral("/signin"));
    EXPECT_FALSE(location->displayPath().contains(QStringLiteral("secret")));
}

TEST(LocationTest, EncodesUtf8AndKeepsUnreserved) {
    EXPECT_EQ(Location::encode(u"Az09-._~"), QStringLiteral("Az09-._~"));
    // Escapes go byte by byte over UTF-8: é is C3 A9, and the emoji, a surrogate pair in the
    // QString, is four bytes.
    EXPECT_EQ(Location::encode(QString::fromUtf8("é😀")), QStringLiteral("%C3%A9%F0%9F%98%80"));
    EXPECT_EQ(Location::decode(u"%F0%9F%98%80x"), QString::fromUtf8("😀x"));
}

}  // namespace
}  // namespace quill::platform
