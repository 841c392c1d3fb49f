#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One result that several coroutines wait for: the first settle() or fail() resumes
// every waiter, in the order they began to wait; later waiters get it at once.
//
//     auto pending = std::make_shared<SharedResult<bool>>();
//     ...                                   // elsewhere: pending->settle(true);
//     const bool ok = co_await SharedResult<bool>::wait(pending);
//
// UI thread only.
namespace quill::cloud {

template <typename T>
class SharedResult {
public:
    bool settled() const { return m_value.has_value() || m_error; }

    void settle(T value) {
        if (settled()) return;
        m_value.emplace(std::move(value));
        resumeAll();
    }

    void fail(std::exception_ptr error) {
        if (settled()) return;
        m_error = std::move(error);
        resumeAll();
    }

    struct Awaiter {
        std::shared_ptr<SharedResult> result;
        bool await_ready() const noexcept { return result->settled(); }
        void await_suspend(std::coroutine_handle<> h) { result->m_waiters.push_back(h); }
        T await_resume() const {
            if (result->m_error) std::rethrow_exception(result->m_error);
            return *result->m_value;
        }
    };

    // Awaits the result; the awaiter keeps it alive.
    static Awaiter wait(std::shared_ptr<SharedResult> result) { return Awaiter{std::move(result)}; }

private:
    void resumeAll() {
        auto waiters = std::exchange(m_waiters, {});
        for (auto h : waiters) h.resume();
    }

    std::optional<T> m_value;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

}  // namespace quill::cloud
