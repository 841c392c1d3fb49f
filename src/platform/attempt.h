#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

// Awaiting a piece of work that may fail and going on either way: the busy action of
// a screen (show busy, await, tidy up, show what went wrong), a step that must release
// what it holds before the failure travels on.
//
//     const platform::Attempt<> done = co_await platform::attempt(action);
//     if (!self) co_return;
//     if (done.failure) showFailure(this, done.failure);
//
// `work` is a callable that returns a QCoro::Task (a coroutine lambda, a
// std::function<QCoro::Task<>()>, a lambda that calls a coroutine). It is called
// inside the guard, so what it throws before its first wait is caught too, and it is
// kept alive in the helper's frame until the work has ended: a coroutine lambda may
// capture by reference what outlives the wait (the caller's locals do, the caller
// waits on the helper). GCC 12 destroys a lambda temporary inside co_await twice:
// pass a lambda that captures only references or pointers, or name it first.
// Any thread that runs coroutines.
namespace quill::platform {

// How a piece of work that yields a value ended: its value when it finished, else the
// exception it threw.
template <typename T = void>
struct Attempt {
    std::optional<T> value;
    std::exception_ptr failure;
};

// How a piece of work that yields nothing ended: the exception it threw, or none.
template <>
struct Attempt<void> {
    std::exception_ptr failure;
};

// Awaits `work()` and completes with how it ended. Never throws.
template <typename Work, typename T = typename std::invoke_result_t<Work&>::value_type>
QCoro::Task<Attempt<T>> attempt(Work work) {
    Attempt<T> ended;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await work();
        } else {
            ended.value.emplace(co_await work());
        }
    } catch (...) {
        ended.failure = std::current_exception();
    }
    co_return ended;
}

}  // namespace quill::platform
