#include "state/record_cache.h"

#include <gtest/gtest.h>

#include <stdexcept>

using quill::state::RecordCache;

namespace {

struct Row {
    std::string id;
    std::string text;
    bool operator==(const Row&) const = default;
};

struct Record {
    std::string text;
    int serial;
};

int decodes = 0;

Record decode(const Row& row) {
    if (row.text == "bad") throw std::runtime_error("bad row");
    return {row.text, ++decodes};
}

std::vector<int> serials(const RecordCache<Row, Record>::List& list) {
    std::vector<int> out;
    for (const auto& r : *list) out.push_back(r.serial);
    return out;
}

}  // namespace

TEST(RecordCache, DecodesOnlyChangedRows) {
    decodes = 0;
    RecordCache<Row, Record> cache(&decode);
    EXPECT_EQ(serials(cache.map({{"a", "1"}, {"b", "2"}, {"c", "3"}})), (std::vector{1, 2, 3}));
    // b changed, c left, d arrived; the order follows the new list.
    EXPECT_EQ(serials(cache.map({{"d", "4"}, {"b", "2x"}, {"a", "1"}})), (std::vector{4, 5, 1}));
    // c comes back: it was dropped, so it is decoded again.
    EXPECT_EQ(serials(cache.map({{"c", "3"}, {"a", "1"}})), (std::vector{6, 1}));
    // A row that does not decode is left out; the others keep their records.
    EXPECT_EQ(serials(cache.map({{"c", "3"}, {"e", "bad"}, {"a", "1"}})), (std::vector{6, 1}));
    // It is not tried again while it stays the same, and counts once mended.
    EXPECT_EQ(serials(cache.map({{"e", "bad"}, {"c", "3"}})), (std::vector{6}));
    EXPECT_EQ(serials(cache.map({{"e", "5"}, {"c", "3"}, {"a", "1"}})), (std::vector{7, 6, 8}));
    EXPECT_EQ(serials(cache.map({})), (std::vector<int>{}));
    EXPECT_EQ(serials(cache.map({{"a", "1"}})), (std::vector{9}));
}
