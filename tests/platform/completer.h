#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace quill::platform::testing {

// A value that a test completes by hand; its task() resumes the awaiting coroutine
// synchronously inside complete()/fail(), so no event loop or waiting is needed.
template <typename T>
class Completer {
public:
    QCoro::Task<T> task() const { return wait(m_state); }
    void complete(T value) {
        m_state->value.emplace(std::move(value));
        resume();
    }
    void fail(std::exception_ptr error) {
        m_state->error = std::move(error);
        resume();
    }
    bool awaited() const { return static_cast<bool>(m_state->waiter); }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value || state->error; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        T await_resume() {
            if (state->error) std::rethrow_exception(state->error);
            return std::move(*state->value);
        }
    };
    static QCoro::Task<T> wait(std::shared_ptr<State> state) {
        // A named awaiter: GCC 12 destroys a temporary inside co_await twice.
        Awaiter awaiter{std::move(state)};
        co_return co_await awaiter;
    }
    void resume() {
        if (auto h = std::exchange(m_state->waiter, {})) h.resume();
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Hands out one completer per load, so a test can finish loads in any order.
template <typename T>
class Loads {
public:
    QCoro::Task<T> next() {
        m_started.emplace_back();
        return m_started.back().task();
    }
    Completer<T>& operator[](std::size_t i) { return m_started.at(i); }
    std::size_t count() const { return m_started.size(); }

private:
    std::deque<Completer<T>> m_started;
};

}  // namespace quill::platform::testing
