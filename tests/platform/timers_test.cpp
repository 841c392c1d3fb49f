/*
 * Checks the timer handles against two services. The fake one runs callbacks inside advance(),
 * moving its clock to each due time, so exact times can be compared; the event loop one needs Qt
 * events to be processed and is only checked for how often it fires. In both, the Timer handle
 * owns the arming: dropping or cancelling it stops the callback, and restarting it arms the same
 * timer again.
 */
#include "platform/event_loop_timers.h"
#include "platform/fake_timers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>
#include <string>
#include <vector>

namespace quill::platform {
namespace {

struct FakeTimersFixture : ::testing::Test {
    FakeClock clock{100};
    FakeTimers timers{clock};
    std::vector<std::string> fired;
    std::vector<double> at;
    // Makes a callback that notes its name and the clock's time at the moment it runs. Both lists
    // grow together, so entries with the same index belong to one firing.
    std::function<void()> record(std::string name) {
        return [this, name] {
            fired.push_back(name);
            at.push_back(clock.nowSeconds());
        };
    }
};

TEST_F(FakeTimersFixture, FiresInTimeOrderWithTheClockAtEachDueTime) {
    Timer late = timers.singleShot(2, record("late"));
    Timer tick = timers.periodic(0.75, record("tick"));
    Timer early = timers.singleShot(0.5, record("early"));
    // Due with the second tick, and armed before that tick was re-armed.
    Timer same = timers.singleShot(1.5, record("same"));
    // The end of the span is included: "late" is due at exactly 102 and fires. The tick's next
    // turn, at 102.25, is not reached.
    timers.advance(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "tick", "same", "tick", "late"}));
    EXPECT_EQ(at, (std::vector<double>{100.5, 100.75, 101.5, 101.5, 102}));
    EXPECT_EQ(clock.nowSeconds(), 102);
    EXPECT_FALSE(late.active());
    EXPECT_TRUE(tick.active());
}

// One timer is stopped by cancel(), the other by its handle leaving the inner block.
TEST_F(FakeTimersFixture, CancelledAndDroppedTimersNeverFire) {
    Timer a = timers.singleShot(1, record("a"));
    { Timer b = timers.singleShot(1, record("b")); }
    a.cancel();
    timers.advance(5);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(FakeTimersFixture, CallbacksMayCancelAndArmTimers) {
    Timer tick;
    Timer follow;
    int ticks = 0;
    // Ticks at 1 and 2 s, with follow-ups at 1.5 and 2.5 s. The second tick cancels its own timer
    // in mid-callback and still goes on to arm its follow-up.
    tick = timers.periodic(1, [&] {
        fired.push_back("tick");
        if (++ticks == 2) tick.cancel();
        follow = timers.singleShot(0.5, record("follow"));
    });
    timers.advance(5);
    EXPECT_EQ(fired, (std::vector<std::string>{"tick", "follow", "tick", "follow"}));
}

TEST_F(FakeTimersFixture, HandlesMayOutliveTheService) {
    Timer t;
    {
        FakeClock c2;
        FakeTimers t2(c2);
        // Still armed when the block ends and its service is destroyed. The handle must then
        // report itself inactive and accept a cancel().
        t = t2.singleShot(1, [] {});
    }
    EXPECT_FALSE(t.active());
    t.cancel();
}

TEST(EventLoopTimersTest, LongDelaysAreWaitedInParts) {
    struct Case {
        double remainingMs;
        int nowMs;
        double laterMs;
    };
    // The part waited now has to fit an int, so 3e9 ms becomes 2147483647 now and 852516353 later.
    // Overdue times count as zero, and 1500.4 loses its fraction with nothing left over.
    const Case cases[] = {
        {-5, 0, 0},
        {0, 0, 0},
        {1500.4, 1500, 0},
        {2147483647, 2147483647, 0},
        {3e9, 2147483647, 3e9 - 2147483647},
    };
    for (const auto& c : cases) {
        const auto chunk = detail::nextTimerChunk(c.remainingMs);
        EXPECT_EQ(chunk.nowMs, c.nowMs) << c.remainingMs;
        EXPECT_EQ(chunk.laterMs, c.laterMs) << c.remainingMs;
    }
}

TEST_F(FakeTimersFixture, ARestartArmsTheWholeIntervalAgainFromNow) {
    Timer watchdog = timers.singleShot(2, record("watchdog"));
    timers.advance(1.5);
    watchdog.restart();  // armed, due at 101.5: now due at 103.5
    // Reaches 103.4, past the first due time of 101.5 but short of the new one.
    timers.advance(1.9);
    EXPECT_TRUE(fired.empty());
    timers.advance(0.1);
    watchdog.restart();  // fired at 103.5: armed once more, due at 105.5
    EXPECT_TRUE(watchdog.active());
    timers.advance(5);
    EXPECT_EQ(at, (std::vector<double>{103.5, 105.5}));
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(FakeTimersFixture, ARestartInArmsANewDelayThatLaterRestartsKeep) {
    // A one-shot chain that sets its next delay from inside its own callback, as a
    // paced stream does: one handle throughout.
    Timer chain;
    const std::vector<double> delays{0.25, 1.0, 0};
    size_t next = 0;
    chain = timers.singleShot(2, [&] {
        at.push_back(clock.nowSeconds());
        // Fires at 102, then after 0.25, 1.0 and 0 s. The zero delay fires again at 103.25 within
        // the same advance(), and the next firing finds no delay left, which ends the chain.
        if (next < delays.size()) chain.restartIn(delays[next++]);
    });
    timers.advance(10);
    EXPECT_EQ(at, (std::vector<double>{102, 102.25, 103.25, 103.25}));
    EXPECT_FALSE(chain.active());
    chain.restart();  // the last delay, 0, is the interval now
    // nextDue() counts from now: the clock stands at 110 here.
    EXPECT_EQ(timers.nextDue(), 0);
    timers.advance(0);
    EXPECT_EQ(at.size(), 5u);

    // A periodic timer takes the new delay as its period; a one-shot timer counts a
    // negative delay as zero.
    Timer tick = timers.periodic(1, record("tick"));
    tick.restartIn(0.5);
    timers.advance(1.6);
    EXPECT_EQ(std::vector<double>(at.begin() + 5, at.end()),
              (std::vector<double>{110.5, 111, 111.5}));
    tick.cancel();
    Timer once = timers.singleShot(3, record("once"));
    // The periodic timer was cancelled first, so nextDue() below speaks for this one alone.
    once.restartIn(-2);
    EXPECT_EQ(timers.nextDue(), 0);

    // A handle that was given no timer has nothing to restart. A spent or re-armed one is not
    // empty.
    Timer empty;
    empty.restartIn(1);
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(empty.active());
    EXPECT_FALSE(once.empty());
}

TEST_F(FakeTimersFixture, ARestartAfterTheServiceIsGoneDoesNothing) {
    Timer t;
    {
        FakeClock c2;
        FakeTimers t2(c2);
        t = t2.singleShot(1, [] {});
    }
    t.restart();
    EXPECT_FALSE(t.active());
    Timer empty;
    empty.restart();
    EXPECT_FALSE(empty.active());
}

TEST(EventLoopTimersTest, SingleShotFiresFromTheEventLoop) {
    EventLoopTimers timers;
    int fired = 0;
    Timer t = timers.singleShot(0, [&] { ++fired; });
    EXPECT_TRUE(t.active());
    // Limits the wait to five seconds, so a timer that does not fire fails the test and does not
    // hang it.
    const QDeadlineTimer deadline(5000);
    while (fired == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(t.active());
}

TEST(EventLoopTimersTest, TimerDroppedInsideItsOwnCallback) {
    EventLoopTimers timers;
    int fired = 0;
    auto handle = std::make_unique<Timer>();
    *handle = timers.periodic(0.001, [&] {
        ++fired;
        // Destroys the handle while its own callback is running. With a 1 ms period, a timer that
        // lived on would soon raise the count past 1.
        handle.reset();
    });
    const QDeadlineTimer deadline(5000);
    while (handle && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QCoreApplication::processEvents();  // the QTimer itself goes here
    EXPECT_EQ(fired, 1);
}

TEST(EventLoopTimersTest, AOneShotArmedAgainFromItsOwnCallbackFiresEachTime) {
    EventLoopTimers timers;
    int fired = 0;
    Timer t;
    t = timers.singleShot(0, [&] {
        // The first firing comes from singleShot(), the other two from here. The third does not
        // arm it again, which leaves the handle inactive.
        if (++fired < 3) t.restartIn(0.001);
    });
    const QDeadlineTimer deadline(5000);
    while (fired < 3 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(t.active());
    EXPECT_FALSE(t.empty()) << "the handle keeps its one timer";
}

TEST(EventLoopTimersTest, CancelledTimerDoesNotFire) {
    EventLoopTimers timers;
    int fired = 0;
    Timer t = timers.singleShot(0, [&] { ++fired; });
    t.cancel();
    // Due 10 ms later than the cancelled timer would have been, so once it has fired the other has
    // had its chance.
    Timer guard = timers.singleShot(0.01, [] {});
    const QDeadlineTimer deadline(5000);
    while (guard.active() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace quill::platform
