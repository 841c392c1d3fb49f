/*
 * Checks a queue of coroutine tasks in which a new call makes the earlier ones obsolete. A running
 * task learns this by asking its Superseded argument, while a waiting one is skipped without being
 * started.
 */
#include "run/latest_only.h"
#include "controller_fixture.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quill::run;
using runtest::wait;

namespace {

// A gate that a task waits at until the test opens it.
struct Gate {
    Gate() { promise.start(); }
    void open() { promise.finish(); }
    QPromise<void> promise;
};

TEST(LatestOnly, ANewerCallSupersedesTheWaitingAndTheRunningOnes) {
    LatestOnly queue;
    Gate gate;
    std::vector<std::string> log;
    auto first = queue.run([&](LatestOnly::Superseded superseded) -> QCoro::Task<> {
        log.push_back("first starts");
        co_await gate.promise.future();
        log.push_back(superseded() ? "first stops" : "first goes on");
    });
    // The first task is still held at the gate, so this one waits and the third call overtakes it.
    // Its body never runs, yet its returned task must still complete, or the wait below would
    // hang.
    auto second = queue.run([&](LatestOnly::Superseded) -> QCoro::Task<> {
        log.push_back("second runs");
        co_return;
    });
    auto third = queue.run([&](LatestOnly::Superseded superseded) -> QCoro::Task<> {
        log.push_back(superseded() ? "third superseded" : "third runs");
        co_return;
    });
    gate.open();
    wait(std::move(first));
    wait(std::move(second));
    wait(std::move(third));
    EXPECT_EQ(log, (std::vector<std::string>{"first starts", "first stops", "third runs"}));
}

TEST(LatestOnly, AFailingTaskDoesNotBlockTheNext) {
    LatestOnly queue;
    auto failing = queue.run([](LatestOnly::Superseded) -> QCoro::Task<> {
        throw std::runtime_error("no");
        // Unreachable, but it makes the lambda a coroutine, so the exception is rethrown at the
        // wait.
        co_return;
    });
    EXPECT_THROW(wait(std::move(failing)), std::runtime_error);
    bool ran = false;
    wait(queue.run([&](LatestOnly::Superseded) -> QCoro::Task<> {
        ran = true;
        co_return;
    }));
    EXPECT_TRUE(ran);
}

}  // namespace
