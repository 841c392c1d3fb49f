/*
 * Checks withPeriodIds, which gives an id to each period that lacks one, and freshPeriodId, which
 * makes such ids. A document that needs no change must come back as the same object, so those
 * tests compare pointers, while the others compare JSON values. With a previous version as second
 * argument, periods are matched by position and take their old id and settings back; a fresh id
 * fills in where that gives none.
 */
#include "editing/period_ids.h"

#include "editing_test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using quill::Json;
using quill::JsonPtr;
using namespace quill::editing;
using namespace plan_test;

namespace {

// The type check comes first because get<std::string> would fail on an id that is not a string.
bool isFreshId(const Json& id) {
    static const std::regex pattern("^p[a-z0-9]{5}$");
    return id.is_string() && std::regex_match(id.get<std::string>(), pattern);
}

TEST(FreshPeriodId, IsPAndFiveLettersOrDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = freshPeriodId();
        EXPECT_TRUE(isFreshId(id)) << id;
        seen.insert(id);
    }
    EXPECT_GT(seen.size(), 190u);  // 36^5 ids: repeats among 200 are very unlikely
}

TEST(WithPeriodIds, KeepsADocumentWhosePeriodsAllHaveIds) {
    const JsonPtr d = doc(preset(R"([{"id":"a","kind":"focus","duration":"PT25M"},
        {"repeat":2,"body":[{"id":"b","kind":"short-break","duration":"PT5M"}]}])"));
    EXPECT_EQ(withPeriodIds(d).get(), d.get());
    EXPECT_EQ(withPeriodIds(d, d).get(), d.get());
}

TEST(WithPeriodIds, GivesEveryPeriodADistinctFreshId) {
    const JsonPtr d = doc(preset(R"([{"kind":"focus","duration":"PT25M"},
        {"repeat":2,"body":[{"kind":"focus","duration":"PT25M"},
                            {"repeat":2,"body":[{"kind":"short-break","duration":"PT5M"}]}]},
        {"kind":"focus","duration":"PT5M","id":7},
        "not a node"])"));
    // A copy by value, because a change made in place through the pointer would otherwise go
    // unseen.
    const Json untouched = *d;
    const JsonPtr result = withPeriodIds(d);
    EXPECT_EQ(*d, untouched);
    const Json& s = (*result)["sequence"];
    // Covers the top level and both group depths; the last id replaces the number 7, which does
    // not count as an id.
    const std::vector<Json> ids = {s[0]["id"], s[1]["body"][0]["id"],
                                   s[1]["body"][1]["body"][0]["id"], s[2]["id"]};
    std::set<std::string> distinct;
    for (const Json& id : ids) {
        EXPECT_TRUE(isFreshId(id)) << id.dump();
        // A non-string id is left out, so the set stays below 4 and the size check fails as well.
        if (id.is_string()) distinct.insert(id.get<std::string>());
    }
    EXPECT_EQ(distinct.size(), ids.size());
    EXPECT_FALSE(s[1].contains("id"));  // groups carry no id
    EXPECT_EQ(s[3], "not a node");
}

TEST(WithPeriodIds, TakesIdsAndSettingsBackFromThePreviousVersion) {
    const JsonPtr previous = doc(preset(R"([
        {"id":"a","kind":"focus","duration":"PT25M","sound":"focus","flex":false},
        {"repeat":2,"body":[{"id":"c","kind":"focus","duration":"PT25M"},
            {"id":"b","kind":"short-break","duration":"PT5M","color":"sea",
             "music":"https://example.org/calm","sound":"break"}]}])"));
    // The same shape from the text notation: no ids, no colours; the break keeps
    // a sound of its own; one period more at the end.
    const JsonPtr edited = doc(preset(R"([
        {"kind":"focus","duration":"PT30M"},
        {"repeat":3,"body":[{"kind":"focus","duration":"PT25M"},
            {"kind":"short-break","duration":"PT5M","sound":"cue"}]},
        {"kind":"long-break","duration":"PT15M"}])"));
    const JsonPtr result = withPeriodIds(edited, previous);
    const Json& s = (*result)["sequence"];
    // The new PT30M stays; only fields the edited period lacks, here id, sound and flex, come from
    // position 0 of previous.
    EXPECT_EQ(s[0], Json::parse(R"({"kind":"focus","duration":"PT30M","id":"a","sound":"focus",
                                    "flex":false})"));
    EXPECT_EQ(s[1]["body"][0]["id"], "c");
    // Its own "cue" wins over the old "break", and going from 2 to 3 rounds does not stop the
    // match.
    EXPECT_EQ(s[1]["body"][1], Json::parse(R"({"kind":"short-break","duration":"PT5M",
        "sound":"cue","id":"b","color":"sea","music":"https://example.org/calm"})"));
    EXPECT_TRUE(isFreshId(s[2]["id"]));
}

TEST(WithPeriodIds, APreviousIdAlreadyInUseIsNotTakenAgain) {
    const JsonPtr previous = doc(preset(R"([{"id":"a","kind":"focus","duration":"PT25M",
        "color":"rose"},{"id":"b","kind":"short-break","duration":"PT5M"}])"));
    // The period that was second moved first and kept its id "b"; the period now at
    // position 1 would take "b" from previous, which is in use.
    const JsonPtr edited = doc(preset(R"([{"id":"b","kind":"short-break","duration":"PT5M"},
        {"kind":"focus","duration":"PT25M"}])"));
    const JsonPtr result = withPeriodIds(edited, previous);
    const Json& s = (*result)["sequence"];
    EXPECT_EQ(s[0]["id"], "b");
    EXPECT_TRUE(isFreshId(s[1]["id"]));
    // The colour belongs to "a" at position 0, so its absence shows that an equal kind and
    // duration do not make a match.
    EXPECT_FALSE(s[1].contains("color"));
}

TEST(WithPeriodIds, LeavesRepeatedIdsForTheExpansionToReport) {
    const JsonPtr d = doc(preset(R"([{"id":"x","kind":"focus","duration":"PT25M"},
        {"id":"x","kind":"focus","duration":"PT25M"}])"));
    // Both periods have an id, so nothing is filled in, even though the ids are equal.
    EXPECT_EQ(withPeriodIds(d).get(), d.get());
}

TEST(WithPeriodIds, DocumentsWithoutASequenceComeBackAsTheyAre) {
    for (const char* text : {R"({"format":"seq/1"})", "[]", R"({"sequence":{}})"}) {
        const JsonPtr d = doc(text);
        EXPECT_EQ(withPeriodIds(d).get(), d.get()) << text;
    }
}

}  // namespace
