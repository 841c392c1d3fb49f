#include "util/ui_slices.h"

#include "platform/wait_task.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace quill::util {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

// Work that checks the slices after each step: with a slice used up at once, what
// was queued before the work runs between its steps; with a slice that never ends,
// the work keeps the thread to itself.
QCoro::Task<std::vector<int>> stepsWithATimer(milliseconds slice) {
    std::vector<int> order;
    QTimer::singleShot(0, [&order] { order.push_back(-1); });
    UiSlices slices(slice);
    for (int step = 0; step < 3; ++step) {
        order.push_back(step);
        if (slices.due()) co_await slices.turn();
    }
    co_return order;
}

TEST(UiSlices, AUsedUpSliceLetsWhatWaitsRunBeforeTheWorkGoesOn) {
    EXPECT_EQ(platform::waitTask(stepsWithATimer(milliseconds(0))),
              (std::vector<int>{0, -1, 1, 2}));
}

TEST(UiSlices, WithinItsSliceTheWorkRunsOnWithoutATurn) {
    UiSlices slices(std::chrono::duration_cast<milliseconds>(hours(1)));
    EXPECT_FALSE(slices.due());
    EXPECT_TRUE(UiSlices(milliseconds(0)).due());
}

}  // namespace
}  // namespace quill::util
