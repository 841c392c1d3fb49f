#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

// Waits for a task on a nested event loop and hands back its value or rethrows its
// error. (QCoro::waitFor loses an error and keeps waiting.) Tests only.
namespace soundtest {

template <typename T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> settleTask(QCoro::Task<T> task) {
    std::pair<std::optional<T>, std::exception_ptr> out;
    try {
        out.first.emplace(co_await task);
    } catch (...) {
        out.second = std::current_exception();
    }
    co_return out;
}

// The error of a task, if any (a task cannot hand over a bare exception_ptr).
struct Outcome {
    std::exception_ptr error;
};

inline QCoro::Task<Outcome> settleVoid(QCoro::Task<> task) {
    Outcome out;
    try {
        co_await task;
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

template <typename T>
T finish(QCoro::Task<T> task) {
    auto [value, error] = QCoro::waitFor(settleTask(std::move(task)));
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void finish(QCoro::Task<> task) {
    const Outcome out = QCoro::waitFor(settleVoid(std::move(task)));
    if (out.error) std::rethrow_exception(out.error);
}

}  // namespace soundtest
