/*
 * Fixes the stored JSON form of an exam plan and the rules for reading it back. Missing or null
 * keys and option numbers out of range fall back to defaults, while a wrong type, or an exam
 * without an id, a subject or a real date, makes the whole document throw std::invalid_argument.
 * Writing is compared with one exact string, so key order is part of the format.
 */
#include "exams/exam_plan.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quill;
using namespace quill::exams;

TEST(ExamPlanJson, RoundTripKeepsKeysInOrder) {
    ExamPlanState state;
    state.exams = {{"e1",
                    "Maths",
                    QDate(2025, 6, 3),
                    {{"Algebra", Confidence::shaky}, {"Sets", Confidence::solid}}},
                   {"e2", "Art", QDate(2025, 6, 9), {}}};
    state.options = PlanOptions{60, false, true, 1020};
    state.applied =
        AppliedPlan{{"s1", "s2"}, {{"e1", "p1"}}, {{"s1", "Algebra"}, {"s2", "Past paper"}}};
    const Json json = state.toJson();
    EXPECT_EQ(
        json.dump(),
        R"({"exams":[{"id":"e1","subject":"Maths","date":"2025-06-03","topics":[)"
        R"({"name":"Algebra","confidence":"shaky"},{"name":"Sets","confidence":"solid"}]},)"
        R"({"id":"e2","subject":"Art","date":"2025-06-09","topics":[]}],)"
        R"("options":{"dailyMinutes":60,"buildUp":false,"sundaysFree":true,"startMinute":1020},)"
        R"("applied":{"scheduleIds":["s1","s2"],"presetIds":{"e1":"p1"},)"
        R"("labels":{"s1":"Algebra","s2":"Past paper"}}})");
    EXPECT_EQ(ExamPlanState::fromJson(json), state);
    state.applied.reset();
    // Without an applied plan the key is left out, not written as null.
    EXPECT_FALSE(state.toJson().contains("applied"));
}

TEST(ExamPlanJson, MissingAndNullKeysTakeTheirDefaults) {
    const ExamPlanState empty = ExamPlanState::fromJson(Json::parse(R"({"exams":null})"));
    EXPECT_EQ(empty, ExamPlanState{});
    const auto state = ExamPlanState::fromJson(Json::parse(
        R"({"exams":[{"id":"e","subject":"S","date":"2025-01-02","topics":[{"name":"T"},)"
        R"({"name":"U","confidence":"sure"}]}],"options":{"buildUp":false,"startMinute":null},)"
        R"("applied":{"labels":null}})"));
    // T has no confidence and U has an unknown one, and both read as okay. An unknown name is
    // therefore no error, unlike a value of the wrong type.
    EXPECT_EQ(state.exams[0].topics,
              (std::vector<Topic>{{"T", Confidence::okay}, {"U", Confidence::okay}}));
    EXPECT_EQ(state.options, (PlanOptions{45, false, true, 1140}));
    // The applied object is there, though its one key is null, so the result is an empty plan and
    // not an absent one.
    EXPECT_EQ(state.applied, AppliedPlan{});
}

// Options that would divide by zero or name no time of day read as the defaults.
struct OptionsCase {
    const char* json;
    PlanOptions options;
};

class OptionRanges : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(OptionRanges, OutOfRangeValuesReadAsDefaults) {
    EXPECT_EQ(PlanOptions::fromJson(Json::parse(GetParam().json)), GetParam().options);
}

// 1439 is 23:59, the last minute of a day, and 1440 is already out of range. 99999999999 does not
// fit a 32-bit int, so it must be checked before it is narrowed. Each field falls back on its own:
// 120 survives next to a bad startMinute, and buildUp false next to a bad dailyMinutes.
INSTANTIATE_TEST_SUITE_P(
    Values, OptionRanges,
    ::testing::Values(
        OptionsCase{R"({"dailyMinutes":0})", {45, true, true, 1140}},
        OptionsCase{R"({"dailyMinutes":-30,"buildUp":false})", {45, false, true, 1140}},
        OptionsCase{R"({"dailyMinutes":1,"startMinute":1439})", {1, true, true, 1439}},
        OptionsCase{R"({"dailyMinutes":120,"startMinute":1440})", {120, true, true, 1140}},
        OptionsCase{R"({"startMinute":-1})", {45, true, true, 1140}},
        OptionsCase{R"({"dailyMinutes":99999999999})", {45, true, true, 1140}}));

TEST(ExamPlanJson, BrokenExamsMakeTheDocumentUnreadable) {
    // Each text has one fault. 30 February has the right shape but is no calendar date, and "45"
    // in quotes is not converted to a number.
    const char* broken[] = {
        R"({"exams":[{"subject":"S","date":"2025-01-02"}]})",
        R"({"exams":[{"id":"e","date":"2025-01-02"}]})",
        R"({"exams":[{"id":"e","subject":"S"}]})",
        R"({"exams":[{"id":"e","subject":"S","date":"2025-02-30"}]})",
        R"({"exams":[{"id":"e","subject":"S","date":"tomorrow"}]})",
        R"({"exams":[{"id":1,"subject":"S","date":"2025-01-02"}]})",
        R"({"exams":{}})",
        R"({"options":{"dailyMinutes":"45"}})",
        R"({"options":{"buildUp":1}})",
        R"({"applied":{"scheduleIds":[1]}})",
        R"([])",
    };
    for (const char* text : broken) {
        // The texts are all well-formed JSON, so parsing succeeds and the exception comes from
        // fromJson.
        EXPECT_THROW(ExamPlanState::fromJson(Json::parse(text)), std::invalid_argument) << text;
    }
}

TEST(ExamPlanValues, CopiesKeepIdsAndTheAppliedPlan) {
    const Exam exam{"e1", "Maths", QDate(2025, 6, 3), {{"A", Confidence::okay}}};
    const Exam changed = exam.copyWith("Physics", QDate(2025, 6, 4));
    EXPECT_EQ(changed.id, "e1");
    EXPECT_EQ(changed.subject, "Physics");
    EXPECT_EQ(changed.topics, exam.topics);
    EXPECT_EQ(exam.topics[0].withConfidence(Confidence::solid).confidence, Confidence::solid);
    ExamPlanState state;
    state.applied = AppliedPlan{{"s"}, {}, {}};
    // copyWith is given only exams and options, and the applied plan is carried over. Editing
    // either one therefore does not forget which schedules were written.
    const auto next = state.copyWith(std::vector<Exam>{exam}, PlanOptions{}.copyWith(30));
    EXPECT_EQ(next.applied, state.applied);
    EXPECT_EQ(next.options.dailyMinutes, 30);
}
