#pragma once

#include "platform/async_value.h"
#include "platform/provider_container.h"
#include "platform/ref.h"

#include <QFuture>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The element behind future entries and async notifiers: holds an AsyncValue<T>,
// follows one pending load at a time, and retries failures by the entry's policy.
// Internal to the container.
namespace quill::platform::detail {

// Turns a QFuture into a task, so that both can feed an asynchronous entry.
template <typename T>
QCoro::Task<T> taskOf(QFuture<T> future) {
    co_return co_await future;
}

template <typename T>
class AsyncElement : public ValueElement<AsyncValue<T>> {
public:
    AsyncElement(ProviderContainer& container, const ProviderOptions& options)
        : ValueElement<AsyncValue<T>>(container, options) {}
    ~AsyncElement() override { dropLoad(); }

    const AsyncValue<T>& current() const {
        static const AsyncValue<T> loading;
        return this->m_value ? *this->m_value : loading;
    }

    // Replaces the value from outside a load (an async notifier's setState); a load
    // still pending is dropped, so it cannot overwrite this newer value.
    void replace(AsyncValue<T> value) {
        dropLoad();
        m_retry.cancel();
        ProviderContainer::Batch batch(this->container());
        this->setValue(std::move(value));
    }

protected:
    // Shows loading (keeping the previous value and error) and follows `task` until
    // it settles. Called from a build.
    // `keeper` is held until the task finishes (the object whose coroutine it is).
    void startLoad(QCoro::Task<T> task, std::shared_ptr<void> keeper = nullptr) {
        if (!m_retrying) m_attempt = 0;
        m_retrying = false;
        m_retry.cancel();
        dropLoad();
        this->setValue(current().reloading());
        m_token = std::make_shared<Token>(Token{this});
        follow(std::move(task), m_token, std::move(keeper));
    }
    // A build that failed before it could start its load.
    void failLoad(std::exception_ptr error) {
        dropLoad();
        settle(std::nullopt, std::move(error));
    }
    void dropLoad() {
        if (m_token) m_token->element = nullptr;
        m_token.reset();
    }
    void onDisposed() override {
        dropLoad();
        m_retry.cancel();
    }

private:
    struct Token {
        AsyncElement* element;
    };

    static QCoro::Task<> follow(QCoro::Task<T> task, std::weak_ptr<Token> token,
                                std::shared_ptr<void> keeper) {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        keeper.reset();
        auto alive = token.lock();
        if (!alive || !alive->element) co_return;  // replaced, rebuilt or disposed meanwhile
        AsyncElement* self = alive->element;
        self->m_token.reset();
        ProviderContainer::Batch batch(self->container());
        self->settle(std::move(value), std::move(error));
    }

    void settle(std::optional<T> value, std::exception_ptr error) {
        if (!error) {
            m_attempt = 0;
            this->setValue(AsyncValue<T>::data(std::move(*value)));
            return;
        }
        this->setValue(AsyncValue<T>::error(error).withPrevious(current()));
        const RetryPolicy& retry = this->options().retry;
        if (retry.enabled() && m_attempt < retry.maxAttempts) {
            const double delay = retry.delayFor(m_attempt);
            ++m_attempt;
            m_retry = this->container().timers().singleShot(delay, [this] {
                m_retrying = true;
                ProviderContainer::Batch batch(this->container());
                this->invalidate();
            });
        }
    }

    std::shared_ptr<Token> m_token;
    Timer m_retry;
    int m_attempt = 0;
    bool m_retrying = false;
};

}  // namespace quill::platform::detail
