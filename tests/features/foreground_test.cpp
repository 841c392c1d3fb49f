/*
 * Feeds sequences of application states to ForegroundReturns and checks which changes count as
 * coming back to the foreground. The object remembers earlier states, so the order of the calls
 * matters.
 */
#include "features/common/foreground.h"

#include <gtest/gtest.h>

#include <vector>

namespace quill::features::common {
namespace {

// The states the application goes through, and which of them are returns.
struct ReturnsCase {
    const char* name;
    bool activeBefore;
    std::vector<Qt::ApplicationState> states;
    // One flag for each state, in the same order, since changed() answers once per state.
    std::vector<bool> returns;
};

TEST(ForegroundReturns, TheFirstActivationIsTheOpening) {
    // With activeBefore false the first activation is the opening: inactive, active, inactive,
    // active gives false, false, false, true. With it true, a lone activation already counts.
    const ReturnsCase cases[] = {
        {"opening", false, {Qt::ApplicationActive}, {false}},
        {"opening, away and back",
         false,
         {Qt::ApplicationInactive, Qt::ApplicationActive, Qt::ApplicationInactive,
          Qt::ApplicationActive},
         {false, false, false, true}},
        {"watched while active",
         true,
         {Qt::ApplicationInactive, Qt::ApplicationActive},
         {false, true}},
        {"watched while away after being active", true, {Qt::ApplicationActive}, {true}},
        {"hidden and back",
         false,
         {Qt::ApplicationActive, Qt::ApplicationHidden, Qt::ApplicationActive},
         {false, false, true}},
    };
    for (const ReturnsCase& c : cases) {
        ForegroundReturns returns(c.activeBefore);
        std::vector<bool> seen;
        for (Qt::ApplicationState state : c.states) seen.push_back(returns.changed(state));
        EXPECT_EQ(seen, c.returns) << c.name;
    }
}

}  // namespace
}  // namespace quill::features::common
