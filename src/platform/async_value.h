#pragma once

#include <QString>

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

// The value of an asynchronous state entry (future, stream and async notifier
// entries): loading, data or error. A reload keeps the previous value, so a screen
// can go on showing it while the entry loads again or after a reload failed:
//
//     const AsyncValue<Groups>& groups = ref.watch(myGroupsProvider);
//     if (const Groups* g = groups.valueOrNull()) show(*g);   // also while reloading
//     else if (groups.hasError()) showError(groups.errorMessage());
//     else showSpinner();
//
// `when` picks one branch the usual way: data when a value is held and no newer
// error is (also while reloading), error when the latest attempt failed, else loading.
namespace quill::platform {

// The text of a caught error: what() of a std::exception, else "Unknown error".
QString describeError(const std::exception_ptr& error);

template <typename T>
class AsyncValue {
public:
    using ValueType = T;

    // Loading with nothing held yet.
    AsyncValue() = default;
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.m_value.emplace(std::move(value));
        v.m_loading = false;
        return v;
    }
    static AsyncValue error(std::exception_ptr error) {
        AsyncValue v;
        v.m_error = std::move(error);
        v.m_loading = false;
        return v;
    }

    // This value, keeping `previous`'s value (and error, while loading) where this
    // one has none: how an entry reloads or fails a reload without losing its data.
    AsyncValue withPrevious(const AsyncValue& previous) const {
        AsyncValue v = *this;
        if (!v.m_value && previous.m_value) v.m_value = previous.m_value;
        if (v.m_loading && !v.m_error) v.m_error = previous.m_error;
        return v;
    }
    // A loading value that keeps this one's value and error: the state while reloading.
    AsyncValue reloading() const { return loading().withPrevious(*this); }

    // True while an attempt is under way (also when a previous value is held).
    bool isLoading() const { return m_loading; }
    // True while reloading with a value from before.
    bool isReloading() const { return m_loading && (m_value || m_error); }
    bool hasValue() const { return m_value.has_value(); }
    // True when the latest finished attempt failed (and it is not loading again).
    bool hasError() const { return !m_loading && m_error != nullptr; }

    // The held value, or nullptr. The pointer lives as long as this AsyncValue.
    const T* valueOrNull() const { return m_value ? &*m_value : nullptr; }
    // The held value; rethrows the error (or throws std::logic_error while loading)
    // when none is held.
    const T& value() const {
        if (m_value) return *m_value;
        if (m_error) std::rethrow_exception(m_error);
        throw std::logic_error("The value is still loading");
    }
    const std::exception_ptr& error() const { return m_error; }
    QString errorMessage() const { return m_error ? describeError(m_error) : QString(); }

    // Calls one of the three with the value, the error, or nothing; returns its result.
    template <typename OnData, typename OnError, typename OnLoading>
    auto when(OnData&& onData, OnError&& onError, OnLoading&& onLoading) const {
        if (hasError()) return onError(m_error);
        if (m_value) return onData(*m_value);
        return onLoading();
    }

    friend bool operator==(const AsyncValue& a, const AsyncValue& b) {
        if (a.m_loading != b.m_loading || a.m_error != b.m_error) return false;
        if (a.m_value.has_value() != b.m_value.has_value()) return false;
        if (!a.m_value) return true;
        if constexpr (std::equality_comparable<T>) {
            return *a.m_value == *b.m_value;
        } else {
            return false;  // values that cannot be compared always count as changed
        }
    }

private:
    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_loading = true;
};

}  // namespace quill::platform
