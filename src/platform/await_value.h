#pragma once

#include "platform/async_value.h"
#include "platform/provider_container.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>

// Waiting in a coroutine for an asynchronous entry (future, stream or async notifier
// entry) to settle:
//
//     QCoro::Task<> PresetActions::exportAll(ProviderContainer& c) {
//         const QList<StoredPreset> presets = co_await awaitValue(c, presetsProvider);
//         ...
//     }
//
// The entry is kept alive (listened to) while the coroutine waits; it completes with
// the value once the entry is no longer loading, or throws its error. An entry that
// has settled already answers at once. If the container is destroyed first, the
// waiting coroutine is never resumed. UI thread only.
namespace quill::platform {

namespace detail {

template <typename T>
class SettleWaiter {
public:
    void settle(const AsyncValue<T>& value) {
        if (m_result) return;
        m_result.emplace(value);
        if (auto h = std::exchange(m_waiting, {})) h.resume();
    }
    bool ready() const { return m_result.has_value(); }
    void wait(std::coroutine_handle<> h) { m_waiting = h; }
    T take() {
        Subscription done = std::move(m_subscription);
        return m_result->value();  // rethrows the error
    }
    Subscription m_subscription;

private:
    std::optional<AsyncValue<T>> m_result;
    std::coroutine_handle<> m_waiting;
};

template <typename T>
struct SettleAwaiter {
    std::shared_ptr<SettleWaiter<T>> waiter;
    bool await_ready() const noexcept { return waiter->ready(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->wait(h); }
    T await_resume() { return waiter->take(); }
};

}  // namespace detail

template <typename P>
QCoro::Task<typename P::Value::ValueType> awaitValue(ProviderContainer& container, P entry) {
    using T = typename P::Value::ValueType;
    auto waiter = std::make_shared<detail::SettleWaiter<T>>();
    waiter->m_subscription = container.listen(
        entry,
        [weak = std::weak_ptr<detail::SettleWaiter<T>>(waiter)](const AsyncValue<T>& value) {
            if (value.isLoading()) return;
            if (auto w = weak.lock()) w->settle(value);
        },
        {.fireImmediately = true});
    // A named awaiter: GCC 12 mishandles temporaries inside co_await.
    detail::SettleAwaiter<T> awaiter{waiter};
    co_return co_await awaiter;
}

}  // namespace quill::platform
