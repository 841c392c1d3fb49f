#include "state/record_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using quill::state::ChangedRecords;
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
int tries = 0;

Record decode(const Row& row) {
    ++tries;
    if (row.text == "bad") throw std::runtime_error("bad row");
    return {row.text, ++decodes};
}

std::vector<int> serials(const RecordCache<Row, Record>::List& list) {
    std::vector<int> out;
    for (const auto& r : *list) out.push_back(r.serial);
    return out;
}

std::vector<std::string> texts(const std::shared_ptr<const std::vector<Record>>& list) {
    std::vector<std::string> out;
    for (const auto& r : *list) out.push_back(r.text);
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

// Lists told as their changes give what the whole lists give, over a table of
// changes: the same records in the same order, with the same rows decoded again
// and the others kept.
TEST(ChangedRecords, GiveWhatTheWholeListsGive) {
    const std::vector<std::pair<const char*, std::vector<Row>>> lists = {
        {"first list", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"new on top", {{"n", "0"}, {"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"edited", {{"n", "0"}, {"a", "1x"}, {"b", "2"}, {"c", "3"}}},
        {"deleted", {{"n", "0"}, {"b", "2"}, {"c", "3"}}},
        {"moved to another day", {{"b", "2"}, {"n", "0"}, {"c", "3"}}},
        {"a row that does not decode", {{"b", "2"}, {"e", "bad"}, {"n", "0"}, {"c", "3"}}},
        {"it stays out untried", {{"e", "bad"}, {"b", "2"}, {"c", "3"}}},
        {"it is mended", {{"e", "5"}, {"b", "2"}, {"c", "3"}}},
        {"all gone", {}},
        {"a first row again", {{"a", "1"}}},
    };
    RecordCache<Row, Record> whole(&decode);
    ChangedRecords<Row, Record> changed(&decode);
    quill::data::ListDiffer<Row> differ;
    std::map<std::string, int> keptSerials;  // id to the serial of its record last time
    for (const auto& [name, list] : lists) {
        int before = tries;
        const auto full = whole.map(list);
        const int wholeTries = tries - before;
        before = tries;
        const int decodedBefore = decodes;
        const auto incremental = changed.apply(differ.next(list));
        EXPECT_EQ(tries - before, wholeTries) << name;
        EXPECT_EQ(texts(incremental), texts(full)) << name;
        // A row that stayed the same keeps its very record.
        std::map<std::string, int> serials;
        for (size_t i = 0; i < full->size(); ++i) {
            const Record& record = (*incremental)[i];
            serials[record.text] = record.serial;
            const auto last = keptSerials.find(record.text);
            const bool decodedNow = record.serial > decodedBefore;
            EXPECT_TRUE(decodedNow || (last != keptSerials.end() && last->second == record.serial))
                << name << ": " << record.text;
        }
        keptSerials = std::move(serials);
    }
}
