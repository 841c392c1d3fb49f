/*
 * Checks checkTarget(), which compares the total length of a timeline with a wanted length and
 * suggests ways to close the gap. Timelines are built directly by timelineOf() instead of being
 * expanded from a document, so the tests depend only on kinds and lengths. The table compares the
 * full JSON answer for each case. Two more tests look at the suggestion objects themselves, one
 * for the shared accept entry and one for lengths at the edge of 64 bits.
 */
#include "engine/target.h"

#include <gtest/gtest.h>

using quill::Json;
using namespace quill::engine;

namespace {

// A timeline of periods given as (kind, base) pairs, laid out one after another.
Timeline timelineOf(std::initializer_list<std::pair<const char*, int64_t>> periods) {
    Timeline t;
    for (const auto& [kind, base] : periods) {
        Period p;
        // Taken before the period is added, so the size of the list is the position it will get.
        p.index = static_cast<int>(t.periods.size());
        p.kind = kind;
        p.base = base;
        p.duration = base;
        // The start is the total so far, so it must be read before the period's own length is
        // added.
        p.start = t.total;
        t.total += base;
        t.periods.push_back(p);
    }
    return t;
}

// Four focus periods of 1500 and three breaks of 300 make 6900 seconds, the total that the cases
// below count from. It is defined above them because they copy it while the program starts.
const Timeline kFourRounds = timelineOf({{"focus", 1500},
                                         {"short-break", 300},
                                         {"focus", 1500},
                                         {"short-break", 300},
                                         {"focus", 1500},
                                         {"short-break", 300},
                                         {"focus", 1500}});

// The expected answer is written as JSON text that may be broken over lines for reading.
struct TargetCase {
    const char* name;
    Timeline timeline;
    int64_t target;
    const char* json;
};

class CheckTarget : public testing::TestWithParam<TargetCase> {};

// Parsing and dumping the expected text removes its line breaks and spaces. The order of keys and
// suggestions still has to match.
TEST_P(CheckTarget, Suggests) {
    EXPECT_EQ(checkTarget(GetParam().timeline, GetParam().target).toJson().dump(),
              Json::parse(GetParam().json).dump());
}

// Scaling leaves the other periods alone and spreads the rest over the focus time: for 6000, 6000
// - 900 = 5100 of 6000 seconds turns 1500 into 1275. Trimming takes the whole difference from one
// break, so 300 - 60 = 240 is offered, but 300 - 900 is not, and the shortest break offered is 60.
// A timeline that is too short gets no trim. Periods are rounded one by one, so in roundsHalfUp
// they add up to 152, not 151.
INSTANTIATE_TEST_SUITE_P(
    Timelines, CheckTarget,
    testing::Values(
        TargetCase{"equal", kFourRounds, 6900,
                   R"({"total":6900,"target":6900,"diff":0,"suggestions":[]})"},
        TargetCase{"breakWouldBeNegative", kFourRounds, 6000,
                   R"({"total":6900,"target":6000,"diff":900,"suggestions":[
                       {"type":"scale-focus","periods":[{"index":0,"duration":1275},
                        {"index":2,"duration":1275},{"index":4,"duration":1275},
                        {"index":6,"duration":1275}]},{"type":"accept"}]})"},
        TargetCase{"trimsTheFirstBreak", kFourRounds, 6840,
                   R"({"total":6900,"target":6840,"diff":60,"suggestions":[
                       {"type":"scale-focus","periods":[{"index":0,"duration":1485},
                        {"index":2,"duration":1485},{"index":4,"duration":1485},
                        {"index":6,"duration":1485}]},
                       {"type":"trim-longest-break","index":1,"duration":240},{"type":"accept"}]})"},
        TargetCase{"tooShort", kFourRounds, 7200,
                   R"({"total":6900,"target":7200,"diff":-300,"suggestions":[
                       {"type":"scale-focus","periods":[{"index":0,"duration":1575},
                        {"index":2,"duration":1575},{"index":4,"duration":1575},
                        {"index":6,"duration":1575}]},{"type":"accept"}]})"},
        TargetCase{"noFocus", timelineOf({{"short-break", 300}, {"long-break", 900}}), 900,
                   R"({"total":1200,"target":900,"diff":300,"suggestions":[
                       {"type":"trim-longest-break","index":1,"duration":600},{"type":"accept"}]})"},
        TargetCase{"breakOf59IsNotOffered", timelineOf({{"custom", 100}, {"short-break", 100}}),
                   159,
                   R"({"total":200,"target":159,"diff":41,"suggestions":[{"type":"accept"}]})"},
        TargetCase{"breakOf60IsOffered", timelineOf({{"custom", 100}, {"short-break", 100}}), 160,
                   R"({"total":200,"target":160,"diff":40,"suggestions":[
                       {"type":"trim-longest-break","index":1,"duration":60},{"type":"accept"}]})"},
        TargetCase{"tieTakesTheFirst",
                   timelineOf({{"long-break", 600}, {"custom", 60}, {"short-break", 600}}), 1200,
                   R"({"total":1260,"target":1200,"diff":60,"suggestions":[
                       {"type":"trim-longest-break","index":0,"duration":540},{"type":"accept"}]})"},
        // one factor for every focus period, halves up: 100 * 151 / 202 = 74.75, 101 * 151 / 202
        // = 75.5
        TargetCase{"roundsHalfUp", timelineOf({{"focus", 100}, {"focus", 101}, {"focus", 1}}), 151,
                   R"({"total":202,"target":151,"diff":51,"suggestions":[
                       {"type":"scale-focus","periods":[{"index":0,"duration":75},
                        {"index":1,"duration":76},{"index":2,"duration":1}]},{"type":"accept"}]})"},
        // the other periods alone already exceed the target: no scaling
        TargetCase{"wantedNotPositive", timelineOf({{"focus", 60}, {"custom", 600}}), 500,
                   R"({"total":660,"target":500,"diff":160,"suggestions":[{"type":"accept"}]})"}),
    [](const auto& info) { return info.param.name; });

// The comparison is between pointers, so equal content would not be enough. The targets lie on
// both sides of 6900, since an exact match would give no suggestions and back() needs one.
TEST(CheckTarget, AcceptIsOneSharedInstance) {
    const TargetCheck a = checkTarget(kFourRounds, 1);
    const TargetCheck b = checkTarget(kFourRounds, 100000);
    EXPECT_EQ(a.suggestions.back(), b.suggestions.back());
    EXPECT_EQ(a.suggestions.back(), Accept::instance());
}

// Extreme lengths never wrap: the check stays defined at the edges of 64 bits.
TEST(CheckTarget, ExtremeLengthsStayDefined) {
    // Two halves add up to INT64_MAX - 1, so building the timeline does not overflow by itself.
    const Timeline huge = timelineOf({{"focus", INT64_MAX / 2}, {"short-break", INT64_MAX / 2}});
    const TargetCheck low = checkTarget(huge, INT64_MIN);
    EXPECT_EQ(low.suggestions.back(), Accept::instance());
    // The total minus INT64_MIN is larger than a signed 64-bit integer can hold, so the difference
    // is written as a floating-point number.
    EXPECT_TRUE(low.toJson()["diff"].is_number_float());
    const TargetCheck high = checkTarget(huge, INT64_MAX);
    // The size is asserted first because the next line reads the first entry. The timeline is 1
    // second short, so scaling and accepting are the two suggestions.
    ASSERT_EQ(high.suggestions.size(), 2u);
    // Scaling multiplies two numbers near 2 to the power of 62, far beyond 64 bits, and a wrapped
    // product could come out negative. The cast to a reference throws if the first suggestion is
    // of another type.
    EXPECT_GT(dynamic_cast<const ScaleFocus&>(*high.suggestions[0]).periods()[0].duration, 0);
}

}  // namespace
