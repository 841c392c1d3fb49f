/*
 * Checks how streams feed provider entries and how long those subscriptions last. Controllers push
 * values and errors by hand into a StreamProvider, and the tests read the resulting AsyncValue
 * from a container or collect it through a listener. The tick tests replace the controller with a
 * periodic stream driven by a fake clock, so time moves only through timers.advance(). The rest
 * subscribe to streams directly, to check the end of a signal's sender, cancelling during delivery
 * and closing.
 */
#include "platform/fake_timers.h"
#include "platform/state.h"

#include "platform/counter.h"

#include <gtest/gtest.h>

#include <QObject>

#include <stdexcept>
#include <string>
#include <vector>

namespace quill::platform {
namespace {

// Puts the state and any held value into one word, so a whole history can be compared as a list.
// The value is added whatever the state is: "error:1" is an error that still carries the earlier
// 1.
std::string describe(const AsyncValue<int>& v) {
    std::string out = v.isLoading() ? "loading" : v.hasError() ? "error" : "data";
    if (const int* value = v.valueOrNull()) out += ":" + std::to_string(*value);
    return out;
}

using testing::Counter;

TEST(StreamProviderTest, FollowsValuesAndKeepsTheLastOneOnError) {
    StreamController<int> source;
    const StreamProvider<int> entry{[&source](Ref&) { return source.stream(); }};
    ProviderContainer c;
    std::vector<std::string> seen;
    Subscription sub =
        c.listen(entry, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); },
                 {.fireImmediately = true});
    source.add(1);
    source.add(1);  // equal: not seen again
    // The error does not clear the entry: it keeps the 1 until the 2 arrives, which gives
    // "error:1" and then "data:2".
    source.addError(std::make_exception_ptr(std::runtime_error("row")));
    source.add(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"loading", "data:1", "error:1", "data:2"}));
}

TEST(StreamProviderTest, RebuildListensToTheNewStreamOnly) {
    const NotifierProvider<Counter> which;
    StreamController<int> first;
    StreamController<int> second;
    // Which stream is returned depends on a watched number, so changing that number runs the
    // builder again and swaps the stream.
    const StreamProvider<int> entry{
        [&](Ref& ref) { return ref.watch(which) == 0 ? first.stream() : second.stream(); }};
    ProviderContainer c;
    Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
    first.add(1);
    // The subscription above keeps the entry in use, so the switch has happened by the time the
    // two controllers are asked for listeners, before the entry is read again.
    c.read(which.notifier()).set(1);
    EXPECT_FALSE(first.hasListeners());
    EXPECT_TRUE(second.hasListeners());
    // The second stream has sent nothing yet. The entry reports that it is reloading and still
    // offers the 1 it got from the first stream.
    AsyncValue<int> v = c.read(entry);
    EXPECT_TRUE(v.isReloading());
    EXPECT_EQ(*v.valueOrNull(), 1);
    first.add(5);  // the old stream: ignored
    second.add(2);
    EXPECT_EQ(c.read(entry).value(), 2);
}

TEST(StreamProviderTest, AutoDisposedStreamStopsWhenNobodyListens) {
    StreamController<int> source;
    const StreamProvider<int> entry{[&source](Ref&) { return source.stream(); },
                                    {.autoDispose = true}};
    ProviderContainer c;
    {
        Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
        EXPECT_TRUE(source.hasListeners());
    }
    // Leaving the block destroyed the only subscription. That both detaches the entry from its
    // source and removes the entry from the container.
    EXPECT_FALSE(source.hasListeners());
    EXPECT_FALSE(c.exists(entry));
}

TEST(StreamProviderTest, FamilyMembersFollowTheirOwnStreams) {
    StreamController<int> evens;
    StreamController<int> odds;
    // The argument picks the stream, and equal arguments name the same entry: numbers(true) in the
    // reads below finds what the first subscription has been listening to.
    const Family<bool, StreamProvider<int>> numbers{
        [&](Ref&, const bool& even) { return even ? evens.stream() : odds.stream(); }};
    ProviderContainer c;
    Subscription a = c.listen(numbers(true), [](const AsyncValue<int>&) {});
    Subscription b = c.listen(numbers(false), [](const AsyncValue<int>&) {});
    evens.add(2);
    odds.add(3);
    EXPECT_EQ(c.read(numbers(true)).value(), 2);
    EXPECT_EQ(c.read(numbers(false)).value(), 3);
}

TEST(StreamProviderTest, OverrideWithValue) {
    StreamController<int> source;
    const StreamProvider<int> entry{[&source](Ref&) { return source.stream(); }};
    // The source is given no value, so the 8 can come only from the override, and it is there at
    // the first read without any loading state.
    ProviderContainer c({entry.overrideWithValue(8)});
    EXPECT_EQ(c.read(entry).value(), 8);
}

// The shape of the run's tick: a periodic stream of the clock's time, alive only
// while somebody listens.
struct TickFixture : ::testing::Test {
    // The order of these members matters. The timers are built on the clock and the container on
    // the timers, and destruction runs in reverse, so the container goes while both still exist.
    FakeClock clock{1000};
    FakeTimers timers{clock};
    ProviderContainer container{{}, &timers};
    // The entry holds a function, not a time. A held number would go stale, whereas calling the
    // function reads the clock at that moment.
    const Provider<std::function<double()>> clockEntry{
        [this](Ref&) { return std::function<double()>([this] { return clock.nowSeconds(); }); }};
    // Passes the clock function itself to the periodic stream, which takes a fresh time for each
    // tick. The timers come from the container, so the fixture's fake ones drive it.
    const StreamProvider<double> tick{[this](Ref& ref) {
                                          auto now = ref.watch(clockEntry);
                                          return Stream<double>::periodic(ref.container().timers(),
                                                                          0.25, now);
                                      },
                                      {.name = "tick", .autoDispose = true}};
};

TEST_F(TickFixture, TicksOnlyWhileListenedAndFirstAfterOnePeriod) {
    EXPECT_EQ(timers.pending(), 0);
    std::vector<double> ticks;
    {
        Subscription sub = container.listen(tick, [&](const AsyncValue<double>& v) {
            if (const double* t = v.valueOrNull()) ticks.push_back(*t);
        });
        EXPECT_EQ(timers.pending(), 1);
        timers.advance(0.2);
        EXPECT_TRUE(ticks.empty());
        // Brings the total to 0.7 s. Ticks were due at 0.25 and 0.5, and the next one, at 0.75, is
        // still ahead.
        timers.advance(0.5);
        EXPECT_EQ(ticks, (std::vector<double>{1000.25, 1000.5}));
    }
    EXPECT_EQ(timers.pending(), 0);
    timers.advance(10);
    EXPECT_EQ(ticks.size(), 2u);
}

// A state derived from a run and the latest tick (or the clock before the first tick),
// dropped when nobody listens.
TEST_F(TickFixture, DerivedStateTicksAndFollowsTheRunOnlyWhileListened) {
    const NotifierProvider<Counter> run;  // 0 = no run; else the run's start time offset
    int builds = 0;
    // The early return comes before the tick is watched, so without a run there is no dependency
    // on it and no timer is armed. With a run set to -10, the start is 990, and the clock at 1000
    // gives 10 before any tick has come.
    const Provider<double> elapsed{[&](Ref& ref) {
                                       ++builds;
                                       const int started = ref.watch(run);
                                       if (started == 0) return -1.0;
                                       const double* t = ref.watch(tick).valueOrNull();
                                       const double now = t ? *t : ref.watch(clockEntry)();
                                       return now - (1000.0 + started);
                                   },
                                   {.autoDispose = true}};
    EXPECT_EQ(timers.pending(), 0);
    std::vector<double> seen;
    {
        Subscription sub = container.listen(elapsed, [&](const double& v) { seen.push_back(v); },
                                            {.fireImmediately = true});
        EXPECT_EQ(timers.pending(), 0);  // no run: the tick is not even watched
        container.read(run.notifier()).set(-10);
        EXPECT_EQ(timers.pending(), 1);
        timers.advance(0.5);
        // Changes the run between ticks. The time is 1000.5 and the start becomes 980, so 20.5 is
        // seen at once, without waiting for the next tick.
        container.read(run.notifier()).set(-20);
    }
    EXPECT_EQ(seen, (std::vector<double>{-1, 10, 10.25, 10.5, 20.5}));
    EXPECT_EQ(timers.pending(), 0);
    // Taken after the listener has gone. Were the entry still alive, the 5 s that follow would
    // bring 20 ticks and a rebuild with each.
    const int before = builds;
    timers.advance(5);
    EXPECT_EQ(builds, before);
    EXPECT_FALSE(container.exists(tick));
}

TEST(StreamTest, SignalSourceDeliversAndEndsWithItsSender) {
    auto sender = std::make_unique<QObject>();
    auto stream = Stream<QString>::fromSignal(sender.get(), &QObject::objectNameChanged,
                                              [](const QString& name) { return name.toUpper(); });
    std::vector<QString> names;
    bool done = false;
    StreamSubscription sub = stream.listen(
        {.onData = [&](const QString& n) { names.push_back(n); }, .onDone = [&] { done = true; }});
    sender->setObjectName(QStringLiteral("a"));
    sender->setObjectName(QStringLiteral("b"));
    // Destroying the sender is what ends the stream: onDone runs, and no further name is
    // delivered.
    sender.reset();
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(done);
}

TEST(StreamTest, CancelledSubscriptionGetsNothing) {
    StreamController<int> source;
    std::vector<int> seen;
    // Declared before the other subscription because that one's callback refers to it. It stays
    // empty until it is assigned below, after `second` has subscribed, which puts it later in the
    // delivery order.
    StreamSubscription first;
    StreamSubscription second = source.stream().listen({.onData = [&](const int& v) {
        seen.push_back(v);
        first.cancel();
    }});
    first = source.stream().listen({.onData = [&](const int& v) { seen.push_back(-v); }});
    source.add(1);  // `second` cancels `first` before its turn
    // `second` cancels `first` again here, which has no further effect. A delivery to `first`
    // would have shown up as -1 or -2.
    source.add(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    auto mapped = source.stream().map([](const int& v) { return v * 10; });
    StreamSubscription third = mapped.listen({.onData = [&](const int& v) { seen.push_back(v); }});
    source.close();
    // Had this got through, `second` would have added 3 and the mapped subscription 30.
    source.add(3);  // closed: refused
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace quill::platform

namespace quill::platform {
namespace {

TEST(StreamProviderTest, ARowThatCannotBeDecodedMakesTheEntryAnError) {
    StreamController<QString> rows;
    // The exception is thrown inside map(), while a row is being delivered. It reaches the entry
    // as a stream error and does not escape from rows.add().
    const StreamProvider<int> entry{[&rows](Ref&) {
        return rows.stream().map([](const QString& text) {
            bool ok = false;
            const int v = text.toInt(&ok);
            if (!ok) throw std::runtime_error("unreadable row");
            return v;
        });
    }};
    ProviderContainer c;
    Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
    rows.add(QStringLiteral("4"));
    rows.add(QStringLiteral("x"));
    AsyncValue<int> v = c.read(entry);
    EXPECT_TRUE(v.hasError());
    EXPECT_EQ(v.errorMessage(), QStringLiteral("unreadable row"));
    EXPECT_EQ(*v.valueOrNull(), 4);
    // The failed row did not end the subscription: the next readable one replaces the error with
    // data.
    rows.add(QStringLiteral("5"));
    EXPECT_EQ(c.read(entry).value(), 5);
}

}  // namespace
}  // namespace quill::platform
