/*
 * Checks that attempt turns the end of asynchronous work into a plain result holding a value or a
 * failure, whether the work ends at once, later, or by throwing before a task exists. Each case
 * builds its work with workFor, starts it through attempt and keep, and then opens the gate with
 * settle. The first two tests run the same table of endings, with and without a value; the last
 * one checks how long the work object lives.
 */
#include "platform/attempt.h"

#include "completer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quill::platform {
namespace {

using testing::Completer;

// How the awaited work ends.
enum class Ending { finishesAtOnce, finishesAfterWait, throwsBeforeWaiting, failsAfterWait };

struct AttemptCase {
    const char* name;
    Ending ending;
};

const AttemptCase kCases[] = {
    {"finishes at once", Ending::finishesAtOnce},
    {"finishes after a wait", Ending::finishesAfterWait},
    {"throws before it waits", Ending::throwsBeforeWaiting},
    {"fails after a wait", Ending::failsAfterWait},
};

bool fails(Ending ending) {
    return ending == Ending::throwsBeforeWaiting || ending == Ending::failsAfterWait;
}

// The work of a case: yields 7 or fails with "broken", at once or once `gate` settles.
std::function<QCoro::Task<int>()> workFor(Ending ending, Completer<int>& gate) {
    // The two waiting endings share one task and differ only in how settle ends it. That work
    // holds the gate by reference, so the gate must outlive it.
    switch (ending) {
        case Ending::finishesAtOnce:
            return []() -> QCoro::Task<int> { co_return 7; };
        case Ending::finishesAfterWait:
        case Ending::failsAfterWait:
            return [&gate] { return gate.task(); };
        case Ending::throwsBeforeWaiting:
            // Not a coroutine: it throws while being called, before any task exists.
            return []() -> QCoro::Task<int> { throw std::runtime_error("broken"); };
    }
    // The switch covers the named endings; another value would give an empty function, which
    // throws when called.
    return {};
}

// Does nothing for the endings that need no gate, so the tests can call it for every case.
void settle(Ending ending, Completer<int>& gate) {
    switch (ending) {
        case Ending::finishesAfterWait:
            gate.complete(7);
            break;
        case Ending::failsAfterWait:
            gate.fail(std::make_exception_ptr(std::runtime_error("broken")));
            break;
        case Ending::finishesAtOnce:
        case Ending::throwsBeforeWaiting:
            break;
    }
}

// An exception_ptr can only be read by throwing it again. The pointer must not be null, so the
// tests call this only for cases that fail.
std::string messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Stores the awaited result where the test can look at it without awaiting anything itself. The
// target must outlive the coroutine, which writes through the pointer when the task ends.
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>* into) {
    into->emplace(co_await std::move(task));
}

TEST(AttemptTest, HandsBackHowTheWorkEnded) {
    for (const AttemptCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Completer<int> gate;
        std::optional<Attempt<int>> got;
        auto running = keep(attempt(workFor(c.ending, gate)), &got);
        // Before the gate is settled, only the two endings without a wait may have delivered a
        // result.
        EXPECT_EQ(got.has_value(),
                  c.ending == Ending::finishesAtOnce || c.ending == Ending::throwsBeforeWaiting);
        settle(c.ending, gate);
        ASSERT_TRUE(got);
        if (fails(c.ending)) {
            EXPECT_FALSE(got->value);
            EXPECT_EQ(messageOf(got->failure), "broken");
        } else {
            EXPECT_EQ(got->value, 7);
            EXPECT_FALSE(got->failure);
        }
    }
}

TEST(AttemptTest, WorkWithoutAValueHandsBackOnlyItsFailure) {
    for (const AttemptCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Completer<int> gate;
        std::function<QCoro::Task<int>()> valued = workFor(c.ending, gate);
        // The inner work is captured by value, so this wrapper does not depend on the local
        // variable.
        std::function<QCoro::Task<>()> work = [valued]() -> QCoro::Task<> { co_await valued(); };
        std::optional<Attempt<>> got;
        auto running = keep(attempt(work), &got);
        settle(c.ending, gate);
        ASSERT_TRUE(got);
        if (fails(c.ending)) {
            EXPECT_EQ(messageOf(got->failure), "broken");
        } else {
            EXPECT_FALSE(got->failure);
        }
    }
}

TEST(AttemptTest, TheWorkLivesUntilItHasEnded) {
    Completer<int> gate;
    std::optional<Attempt<int>> got;
    QCoro::Task<> running = [&] {
        // The lambda named here is gone before the gate opens; the helper keeps a copy.
        auto work = [&gate, offset = std::make_shared<int>(35)]() -> QCoro::Task<int> {
            // A lambda's captures live in the lambda object and not in its coroutine frame. After
            // this wait offset is read from that object, so attempt has to keep its own copy alive
            // until the work ends.
            const int base = co_await gate.task();
            co_return base + *offset;
        };
        return keep(attempt(work), &got);
    }();
    gate.complete(7);
    ASSERT_TRUE(got);
    // The 35 comes from the capture and the 7 from the gate, so the sum is right only if the
    // capture survived the wait.
    EXPECT_EQ(got->value, 7 + 35);
}

}  // namespace
}  // namespace quill::platform
