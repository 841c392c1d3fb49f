#include "cloud/versions.h"

#include <gtest/gtest.h>

using namespace quill;
using cloud::sameDefinition;

namespace {

struct SameCase {
    const char* name;
    const char* a;
    const char* b;
    bool same;
};

class SameDefinition : public testing::TestWithParam<SameCase> {};

TEST_P(SameDefinition, ComparesDocumentsApartFromIds) {
    const Json a = Json::parse(GetParam().a);
    const Json b = Json::parse(GetParam().b);
    EXPECT_EQ(sameDefinition(a, b), GetParam().same);
    EXPECT_EQ(sameDefinition(b, a), GetParam().same) << "the answer does not depend on the order";
}

constexpr const char* kDoc =
    R"({"format":"seq/1","name":"Deep work","sequence":[{"id":"p1","kind":"focus","duration":"PT25M"},)"
    R"({"id":"p2","kind":"short-break","duration":"PT5M"}]})";

INSTANTIATE_TEST_SUITE_P(
    Cases, SameDefinition,
    testing::Values(
        SameCase{"Itself", kDoc, kDoc, true},
        SameCase{"WithoutPeriodIds", kDoc,
                 R"({"format":"seq/1","name":"Deep work","sequence":[{"kind":"focus","duration":"PT25M"},)"
                 R"({"kind":"short-break","duration":"PT5M"}]})",
                 true},
        SameCase{"OtherIds", R"({"sequence":[{"id":"a","kind":"focus"}]})",
                 R"({"sequence":[{"id":"b","kind":"focus"}]})", true},
        SameCase{"IdsDeepInsideRepeats",
                 R"({"sequence":[{"repeat":2,"id":"g","body":[{"id":"x","kind":"focus"}]}]})",
                 R"({"sequence":[{"repeat":2,"body":[{"kind":"focus"}]}]})", true},
        SameCase{"MembersInAnotherOrder", R"({"a":1,"b":{"c":2,"d":3}})",
                 R"({"b":{"d":3,"c":2},"a":1})", true},
        SameCase{"PeriodsInAnotherOrder", R"({"sequence":[{"kind":"focus"},{"kind":"break"}]})",
                 R"({"sequence":[{"kind":"break"},{"kind":"focus"}]})", false},
        SameCase{"OtherName", R"({"name":"A","sequence":[]})", R"({"name":"B","sequence":[]})",
                 false},
        SameCase{"AnAddedMember", R"({"a":1})", R"({"a":1,"b":2})", false},
        SameCase{"AnAddedNullMember", R"({"a":1})", R"({"a":1,"b":null})", false},
        SameCase{"ListsOfOtherLengths", R"([1,2])", R"([1,2,3])", false},
        SameCase{"NumbersByValue", R"({"n":2})", R"({"n":2.0})", true},
        SameCase{"OtherNumbers", R"({"n":2})", R"({"n":2.5})", false},
        SameCase{"TextAgainstNumber", R"({"n":"2"})", R"({"n":2})", false},
        SameCase{"ObjectAgainstList", R"({})", R"([])", false},
        SameCase{"IdOnlyOnOneSide", R"({"id":"x","a":1})", R"({"a":1})", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
