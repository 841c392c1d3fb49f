/*
 * Drives FutureProvider through loading, data, failure, retry and reload with loads that the tests
 * finish by hand. Where a builder returns loads.next(), loads[i] is the i-th load started, and
 * complete() or fail() delivers its outcome before returning. Retry delays run on fake timers, so
 * advance() replaces waiting; the QFuture test is the one that needs the real event loop. The last
 * part awaits an entry from a coroutine through awaitValue().
 */
#include "platform/fake_timers.h"
#include "platform/state.h"

#include "platform/counter.h"

#include "platform/completer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QPromise>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace quill::platform {
namespace {

using testing::Loads;

using testing::Counter;

std::exception_ptr failure(const char* message) {
    return std::make_exception_ptr(std::runtime_error(message));
}

// A short description of an AsyncValue<int>, for comparing sequences.
std::string describe(const AsyncValue<int>& v) {
    // Loading is tested first, so a reload that still holds an earlier value reads "loading:1",
    // and a failure that keeps one reads "error:1".
    std::string out = v.isLoading() ? "loading" : v.hasError() ? "error" : "data";
    if (const int* value = v.valueOrNull()) out += ":" + std::to_string(*value);
    return out;
}

struct FutureFixture : ::testing::Test {
    // The clock comes before the timers because they are built from it. The fixture's members also
    // outlive the containers, which are locals of the test bodies.
    FakeClock clock{1000};
    FakeTimers timers{clock};
    Loads<int> loads;
};

TEST_F(FutureFixture, LoadsThenHoldsData) {
    const FutureProvider<int> entry{[this](Ref&) { return loads.next(); }};
    ProviderContainer c({}, &timers);
    std::vector<std::string> seen;
    Subscription sub =
        c.listen(entry, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); },
                 {.fireImmediately = true});
    loads[0].complete(7);
    EXPECT_EQ(seen, (std::vector<std::string>{"loading", "data:7"}));
    EXPECT_EQ(c.read(entry).value(), 7);
}

TEST_F(FutureFixture, ReloadKeepsThePreviousValueAlsoAfterAFailure) {
    const NotifierProvider<Counter> input;
    const FutureProvider<int> entry{[this, &input](Ref& ref) {
                                        ref.watch(input);
                                        return loads.next();
                                    },
                                    {.retry = RetryPolicy::none()}};
    ProviderContainer c({}, &timers);
    std::vector<std::string> seen;
    Subscription sub =
        c.listen(entry, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); });
    loads[0].complete(1);
    c.read(input.notifier()).set(1);  // reload
    // This is a copy, so it keeps showing the reload stage while the entry moves on.
    const AsyncValue<int> reloading = c.read(entry);
    EXPECT_TRUE(reloading.isReloading());
    EXPECT_EQ(*reloading.valueOrNull(), 1);
    loads[1].fail(failure("offline"));
    const AsyncValue<int> failed = c.read(entry);
    EXPECT_TRUE(failed.hasError());
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("offline"));
    EXPECT_EQ(*failed.valueOrNull(), 1);
    // Starts load 2 at once because sub is listening, so loads[2] exists on the next line; at()
    // would throw if it did not.
    c.invalidate(entry);
    loads[2].complete(3);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"data:1", "loading:1", "error:1", "loading:1", "data:3"}));
}

TEST_F(FutureFixture, ALoadOvertakenByARebuildIsDropped) {
    const FutureProvider<int> entry{[this](Ref&) { return loads.next(); }};
    ProviderContainer c({}, &timers);
    Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
    // Starts load 1 while load 0 is still pending; from here on the result of load 0 no longer
    // counts.
    c.invalidate(entry);
    loads[1].complete(2);
    loads[0].complete(1);  // too late
    EXPECT_EQ(c.read(entry).value(), 2);
}

TEST_F(FutureFixture, AnErrorBeforeTheFirstAwaitIsAnErrorValue) {
    // With no co_ keyword this lambda is a plain function, so the exception leaves the builder
    // call itself and is not stored in a task; read() must still return it as an error value.
    const FutureProvider<int> entry{
        [](Ref&) -> QCoro::Task<int> { throw std::runtime_error("bad"); },
        {.retry = RetryPolicy::none()}};
    ProviderContainer c({}, &timers);
    const AsyncValue<int> v = c.read(entry);
    EXPECT_TRUE(v.hasError());
    EXPECT_FALSE(v.hasValue());
    EXPECT_EQ(v.errorMessage(), QStringLiteral("bad"));
}

TEST_F(FutureFixture, FailedLoadsAreRetriedWithGrowingDelays) {
    const FutureProvider<int> entry{
        [this](Ref&) { return loads.next(); },
        {.retry = {.maxAttempts = 3, .firstDelay = 0.2, .maxDelay = 0.5}}};
    ProviderContainer c({}, &timers);
    Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
    std::vector<long> delaysMs;
    for (std::size_t i = 0; i < 4; ++i) {
        loads[i].fail(failure("offline"));
        // Delays double from 0.2 s and are capped at 0.5 s: 200, 400, then 500 in place of 800.
        // After the third retry nothing is pending, nextDue() answers -1 and the list ends with
        // -1000. Rounding takes out floating-point noise.
        delaysMs.push_back(std::lround(timers.nextDue() * 1000));
        // Reaching the due time starts the next load, which the next pass fails; the check keeps a
        // negative step out of advance().
        timers.advance(timers.nextDue() < 0 ? 0 : timers.nextDue());
    }
    EXPECT_EQ(delaysMs, (std::vector<long>{200, 400, 500, -1000}));
    EXPECT_EQ(loads.count(), 4u);  // the first load and three retries
    EXPECT_TRUE(c.read(entry).hasError());
}

TEST_F(FutureFixture, ASuccessResetsTheRetryCount) {
    const FutureProvider<int> entry{[this](Ref&) { return loads.next(); },
                                    {.retry = {.maxAttempts = 1, .firstDelay = 1, .maxDelay = 1}}};
    ProviderContainer c({}, &timers);
    Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
    loads[0].fail(failure("x"));
    timers.advance(1);
    loads[1].complete(5);
    c.invalidate(entry);
    loads[2].fail(failure("y"));
    // The retry after "x" used up the single attempt allowed. The success with 5 gives it back, so
    // "y" is scheduled 1 s ahead; without the reset nothing would be pending.
    EXPECT_EQ(timers.nextDue(), 1);
}

TEST_F(FutureFixture, NoRetryWhenTurnedOff) {
    const FutureProvider<int> entry{[this](Ref&) { return loads.next(); },
                                    {.retry = RetryPolicy::none()}};
    ProviderContainer c({}, &timers);
    Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
    loads[0].fail(failure("x"));
    EXPECT_EQ(timers.pending(), 0);
    timers.advance(60);
    EXPECT_EQ(loads.count(), 1u);
}

TEST_F(FutureFixture, DisposedWhilePendingDropsTheResult) {
    int disposed = 0;
    const FutureProvider<int> entry{[this, &disposed](Ref& ref) {
                                        ref.onDispose([&] { ++disposed; });
                                        return loads.next();
                                    },
                                    {.autoDispose = true}};
    ProviderContainer c({}, &timers);
    {
        Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
    }
    EXPECT_EQ(disposed, 1);
    EXPECT_FALSE(c.exists(entry));
    loads[0].complete(1);  // nobody left: must not touch the freed entry
    EXPECT_FALSE(c.exists(entry));
}

TEST_F(FutureFixture, ContainerDestroyedWhilePending) {
    const FutureProvider<int> entry{[this](Ref&) { return loads.next(); }};
    std::vector<std::string> heard;
    // Declared outside the block so that it is destroyed after the container, unlike sub, which
    // goes first.
    Subscription outliving;
    {
        ProviderContainer c({}, &timers);
        Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
        outliving =
            c.listen(entry, [&](const AsyncValue<int>& v) { heard.push_back(describe(v)); });
        ASSERT_TRUE(outliving.active());
    }
    // The load ends after its container is gone: it reaches nobody, and a
    // subscription that outlived the container is inert.
    loads[0].complete(1);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(outliving.active());
    outliving.cancel();
}

TEST_F(FutureFixture, OverrideWithValueIsThereAtOnce) {
    const FutureProvider<int> entry{[this](Ref&) { return loads.next(); }};
    ProviderContainer c({entry.overrideWithValue(9)}, &timers);
    EXPECT_EQ(c.read(entry).value(), 9);
    EXPECT_EQ(loads.count(), 0u);
}

TEST_F(FutureFixture, QFutureBuilder) {
    QPromise<int> promise;
    const FutureProvider<int> entry{[&promise](Ref&) { return promise.future(); }};
    ProviderContainer c({}, &timers);
    Subscription sub = c.listen(entry, [](const AsyncValue<int>&) {});
    EXPECT_TRUE(c.read(entry).isLoading());
    promise.start();
    promise.addResult(4);
    promise.finish();
    // The future reports through the event loop.
    const QDeadlineTimer deadline(5000);
    // Handles events for up to 10 ms per pass. The 5 s limit lets a lost notification fail the
    // check below and not hang the run.
    while (c.read(entry).isLoading() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(c.read(entry).value(), 4);
}

TEST_F(FutureFixture, WatchersSeeTheValueArrive) {
    const FutureProvider<int> entry{[this](Ref&) { return loads.next(); }};
    const Provider<int> plusOne{[&entry](Ref& ref) {
        // A null pointer means no value has arrived yet; -1 marks that stage in the results, and
        // 41 later gives 42.
        const int* v = ref.watch(entry).valueOrNull();
        return v ? *v + 1 : -1;
    }};
    ProviderContainer c({}, &timers);
    std::vector<int> seen;
    Subscription sub =
        c.listen(plusOne, [&](const int& v) { seen.push_back(v); }, {.fireImmediately = true});
    loads[0].complete(41);
    EXPECT_EQ(seen, (std::vector<int>{-1, 42}));
}

}  // namespace
}  // namespace quill::platform

namespace quill::platform {
namespace {

// Awaits the entry and writes down how it settled. The entry is passed by value so the coroutine
// holds its own copy while suspended; c and out are borrowed and must outlive it.
QCoro::Task<> collect(ProviderContainer& c, FutureProvider<int> entry,
                      std::vector<std::string>* out) {
    try {
        const int v = co_await awaitValue(c, entry);
        out->push_back("value:" + std::to_string(v));
    } catch (const std::exception& e) {
        out->push_back(std::string("error:") + e.what());
    }
}

TEST_F(FutureFixture, AwaitValueWaitsForTheEntryToSettle) {
    const FutureProvider<int> entry{[this](Ref&) { return loads.next(); },
                                    {.autoDispose = true, .retry = RetryPolicy::none()}};
    ProviderContainer c({}, &timers);
    std::vector<std::string> out;
    // A QCoro::Task starts running when called, so collect() is already waiting inside
    // awaitValue() here, and complete() resumes it before returning.
    auto first = collect(c, entry, &out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(c.exists(entry));  // kept alive while waited for
    loads[0].complete(3);
    EXPECT_EQ(out, (std::vector<std::string>{"value:3"}));
    EXPECT_FALSE(c.exists(entry));  // let go afterwards
    auto second = collect(c, entry, &out);
    // The entry was let go after the first wait, so the second one began a new load, number 1.
    loads[1].fail(failure("gone"));
    EXPECT_EQ(out, (std::vector<std::string>{"value:3", "error:gone"}));
}

TEST_F(FutureFixture, AwaitValueOfASettledEntryAnswersAtOnce) {
    const FutureProvider<int> entry{[this](Ref&) { return loads.next(); }};
    ProviderContainer c({}, &timers);
    c.read(entry);
    loads[0].complete(8);
    std::vector<std::string> out;
    // The value is already there, so collect() runs to its end inside this call with no event loop
    // turn.
    auto task = collect(c, entry, &out);
    EXPECT_EQ(out, (std::vector<std::string>{"value:8"}));
}

}  // namespace
}  // namespace quill::platform
