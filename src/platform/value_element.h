#pragma once

#include "platform/state_core.h"

#include <concepts>
#include <exception>
#include <optional>

// Typed storage shared by every kind of entry: the current value (or the error of
// a failed build) and the listeners that receive it. Internal to the container.
namespace quill::platform::detail {

// Whether two values are the same for notification purposes: operator== where the
// type has it, else never (every replacement notifies).
template <typename T>
bool sameValue(const T& a, const T& b) {
    if constexpr (std::equality_comparable<T>) {
        return a == b;
    } else {
        return false;
    }
}

template <typename T>
class ValueElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    // The value; rethrows the stored error of a failed build.
    const T& get() const {
        if (m_error) std::rethrow_exception(m_error);
        if (!m_value) throw StateError("The state entry was read before its first build finished");
        return *m_value;
    }
    const T* peek() const { return m_value && !m_error ? &*m_value : nullptr; }
    const std::exception_ptr& error() const { return m_error; }

    // Replaces the value; notifies only when it differs from the one held.
    void setValue(T value) {
        if (m_value && !m_error && sameValue(*m_value, value)) return;
        m_value.emplace(std::move(value));
        m_error = nullptr;
        changed();
    }
    // Records a failed build: reads rethrow `error` until the next build.
    void setError(std::exception_ptr error) {
        m_error = std::move(error);
        m_value.reset();
        changed();
    }

protected:
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

// A listener that calls back with (previous or nullptr, next) when the value changes.
template <typename T>
class ValueListener final : public ListenerBase {
public:
    using Callback = std::function<void(const T* previous, const T& next)>;
    ValueListener(Callback callback, std::function<void(std::exception_ptr)> onError)
        : m_callback(std::move(callback)), m_onError(std::move(onError)) {}

    void deliver(ElementBase& element) override {
        if (seenVersion == element.version()) return;
        seenVersion = element.version();
        auto& typed = static_cast<ValueElement<T>&>(element);
        if (typed.error()) {
            if (m_onError) {
                m_onError(typed.error());
            } else {
                reportUnhandled(element, typed.error());
            }
            return;
        }
        const T* next = typed.peek();
        if (!next) return;
        std::optional<T> previous = std::move(m_last);
        m_last.emplace(*next);
        m_callback(previous ? &*previous : nullptr, *next);
    }

    void prime(ElementBase& element) override {
        if (const T* now = static_cast<ValueElement<T>&>(element).peek()) m_last.emplace(*now);
    }

private:
    Callback m_callback;
    std::function<void(std::exception_ptr)> m_onError;
    std::optional<T> m_last;
};

// Adapts a user callback taking (next) or (previous, next) to ValueListener's form.
template <typename T, typename F>
typename ValueListener<T>::Callback adaptCallback(F callback) {
    if constexpr (std::is_invocable_v<F&, const T*, const T&>) {
        return [cb = std::move(callback)](const T* previous, const T& next) mutable {
            cb(previous, next);
        };
    } else {
        static_assert(std::is_invocable_v<F&, const T&>,
                      "a listener takes (const T& next) or (const T* previous, const T& next)");
        return [cb = std::move(callback)](const T*, const T& next) mutable { cb(next); };
    }
}

template <typename T, typename F>
std::unique_ptr<ListenerBase> makeValueListener(F callback,
                                                std::function<void(std::exception_ptr)> onError) {
    return std::make_unique<ValueListener<T>>(adaptCallback<T>(std::move(callback)),
                                              std::move(onError));
}

}  // namespace quill::platform::detail
