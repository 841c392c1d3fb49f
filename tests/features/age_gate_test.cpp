// The age-band gate as the areas below the account reach it: through the container.

#include "features/common/age_gate.h"

#include "platform/state.h"
#include "platform/wait_task.h"

#include <gtest/gtest.h>

namespace quill::features::common {
namespace {

// In the unbound case `answer` is true but unused, so the expected refusal can come only from the
// absence of a gate.
struct GateCase {
    const char* name;
    bool bound;
    bool answer;   // what the bound gate answers
    bool allowed;  // what the caller learns
};

class AgeGateThroughTheContainer : public testing::TestWithParam<GateCase> {};

TEST_P(AgeGateThroughTheContainer, PassesTheBoundAnswerAndRefusesWhenUnbound) {
    const GateCase c = GetParam();
    // Captured by reference in the gate, so it is declared before the container that holds the
    // gate and outlives it.
    int asked = 0;
    std::vector<platform::Override> overrides;
    if (c.bound) {
        overrides.push_back(ageGateProvider.overrideWithValue(
            AgeGate([&asked, answer = c.answer](QPointer<QWidget>,
                                                platform::ProviderContainer&) -> QCoro::Task<bool> {
                ++asked;
                co_return answer;
            })));
    }
    platform::ProviderContainer container(std::move(overrides));
    QWidget context;
    // waitTask() runs the gate's coroutine to its end, so the count below is final: one call when
    // bound, none otherwise.
    EXPECT_EQ(platform::waitTask(passAgeGate(&context, container)), c.allowed);
    EXPECT_EQ(asked, c.bound ? 1 : 0);
}

// The name function makes each case's name the last part of its test's name, such as
// ".../unbound", so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Gates, AgeGateThroughTheContainer,
                         testing::Values(GateCase{"unbound", false, true, false},
                                         GateCase{"open", true, true, true},
                                         GateCase{"closed", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quill::features::common
