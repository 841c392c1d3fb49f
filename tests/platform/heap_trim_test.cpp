#include "platform/fake_timers.h"
#include "platform/heap_trim.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quill::platform {
namespace {

TEST(HeapTrimTest, ReleasesOnceTheProgramIsQuietAfterTheLastChange) {
    FakeClock clock{100};
    FakeTimers timers{clock};
    int released = 0;
    HeapTrim trim(timers, [&released] { ++released; }, 3.0);
    timers.advance(10);
    EXPECT_EQ(released, 0);  // nothing changed yet
    trim.settled();
    timers.advance(2.5);
    trim.settled();  // a second change waits for quiet again
    timers.advance(2.9);
    EXPECT_EQ(released, 0);
    timers.advance(0.2);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(trim.releases(), 1);
    timers.advance(30);
    EXPECT_EQ(released, 1);
}

TEST(HeapTrimTest, TheReleaseKeepsWhatIsInUse) {
    std::vector<std::unique_ptr<std::vector<int>>> kept;
    for (int i = 0; i < 2000; ++i) {
        auto dropped = std::make_unique<std::vector<int>>(512, i);
        kept.push_back(std::make_unique<std::vector<int>>(8, i));
    }
    releaseFreeHeap();
    for (int i = 0; i < 2000; ++i) EXPECT_EQ((*kept[static_cast<size_t>(i)])[7], i);
}

}  // namespace
}  // namespace quill::platform
