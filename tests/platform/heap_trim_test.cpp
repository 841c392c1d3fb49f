#include "platform/heap_trim.h"
#include "platform/fake_timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quill::platform {
namespace {

TEST(HeapTrimTest, ReleasesOnceTheProgramIsQuietAfterTheLastChange) {
    FakeClock clock{100};
    FakeTimers timers{clock};
    int released = 0;
    HeapTrim trim(
        timers, [&released] { ++released; }, 3.0);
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

// The program's own code and read-only data are given back and come in again when
// they run: the calls and the table below still answer as before.
constexpr int kTable[] = {3, 1, 4, 1, 5, 9, 2, 6};

int sumOfTable() {
    int sum = 0;
    for (int v : kTable) sum += v;
    return sum;
}

TEST(HeapTrimTest, IdleCodeGoesBackAndRunsAgain) {
    const int before = sumOfTable();
#if defined(__linux__)
    EXPECT_GT(releaseIdleCode(), 0);
#else
    EXPECT_EQ(releaseIdleCode(), 0);
#endif
    EXPECT_EQ(sumOfTable(), before);
    EXPECT_EQ(sumOfTable(), 31);
    releaseFreeHeap();
    EXPECT_EQ(sumOfTable(), 31);
}

}  // namespace
}  // namespace quill::platform
