#pragma once

#include "platform/provider_container.h"

#include <functional>
#include <optional>

// Watching one part of an entry: the watcher rebuilds (the listener is called) only
// when the selected part changes, not on every change of the entry.
//
//     const bool dark = ref.watch(settingsProvider.select(
//         [](const AppSettings& s) { return s.theme == FocusTheme::lamplight; }));
//     auto sub = container.listen(runProvider.select([](const RunPtr& r) { return r != nullptr; }),
//                                 [](bool running) { ... });
//
// The selected part is returned by value and compared with operator==.
namespace quill::platform {

namespace detail {

// A selector that never reports a change: watching a notifier object itself does
// not rebuild on each new state.
class NeverChanged final : public SelectorBase {
public:
    bool changed(ElementBase&) override { return false; }
};

template <typename P, typename R>
class PartSelector final : public SelectorBase {
public:
    using Source = typename P::Value;
    PartSelector(const std::function<R(const Source&)>& select, ElementBase& source)
        : m_select(select) {
        try {
            m_last.emplace(m_select(P::valueOf(source)));
        } catch (...) {
            // A failed source has no part; its recovery counts as a change.
        }
    }
    bool changed(ElementBase& source) override {
        std::optional<R> next;
        try {
            next.emplace(m_select(P::valueOf(source)));
        } catch (...) {
            m_last.reset();
            return true;
        }
        const bool same = m_last && sameValue(*m_last, *next);
        m_last = std::move(next);
        return !same;
    }

private:
    std::function<R(const Source&)> m_select;
    std::optional<R> m_last;
};

template <typename P, typename R>
class PartListener final : public ListenerBase {
public:
    using Source = typename P::Value;
    PartListener(std::function<R(const Source&)> select,
                 typename ValueListener<R>::Callback callback,
                 std::function<void(std::exception_ptr)> onError)
        : m_select(std::move(select)),
          m_callback(std::move(callback)),
          m_onError(std::move(onError)) {}

    void deliver(ElementBase& element) override {
        if (seenVersion == element.version()) return;
        seenVersion = element.version();
        std::optional<R> next;
        try {
            next.emplace(m_select(P::valueOf(element)));
        } catch (...) {
            if (m_onError) {
                m_onError(std::current_exception());
            } else {
                reportUnhandled(element, std::current_exception());
            }
            return;
        }
        if (m_last && sameValue(*m_last, *next)) return;
        std::optional<R> previous = std::move(m_last);
        m_last = std::move(next);
        m_callback(previous ? &*previous : nullptr, *m_last);
    }
    void prime(ElementBase& element) override {
        try {
            m_last.emplace(m_select(P::valueOf(element)));
        } catch (...) {
        }
    }

private:
    std::function<R(const Source&)> m_select;
    typename ValueListener<R>::Callback m_callback;
    std::function<void(std::exception_ptr)> m_onError;
    std::optional<R> m_last;
};

}  // namespace detail

// A part of entry `P`, chosen by a function of its value. Made by `entry.select(f)`.
template <typename P, typename R>
class Selection {
public:
    using Source = typename P::Value;
    using Value = R;
    using ReadResult = R;

    Selection(P entry, std::function<R(const Source&)> select)
        : m_entry(std::move(entry)), m_select(std::move(select)) {}

    // ---- internal ----
    detail::ElementBase& elementIn(ProviderContainer& c) const { return m_entry.elementIn(c); }
    detail::ElementBase* existingIn(ProviderContainer& c) const { return m_entry.existingIn(c); }
    void invalidateIn(ProviderContainer& c) const { m_entry.invalidateIn(c); }
    std::unique_ptr<detail::SelectorBase> makeSelector(detail::ElementBase& source) const {
        return std::make_unique<detail::PartSelector<P, R>>(m_select, source);
    }
    R watchValue(detail::ElementBase& element) const { return m_select(P::valueOf(element)); }
    R readValue(detail::ElementBase& element) const { return watchValue(element); }
    template <typename F>
    std::unique_ptr<detail::ListenerBase> makeListener(
        F callback, std::function<void(std::exception_ptr)> onError) const {
        auto listener = std::make_unique<detail::PartListener<P, R>>(
            m_select, detail::adaptCallback<R>(std::move(callback)), std::move(onError));
        return listener;
    }

private:
    P m_entry;
    std::function<R(const Source&)> m_select;
};

namespace detail {

// The reading side that every entry kind with a value shares: what watch, read and
// listen give, and `select`. `Self` supplies `static const V& valueOf(ElementBase&)`.
template <typename Self, typename V>
class ValueAccess {
public:
    using Value = V;
    using ReadResult = V;

    // The value of one part of the entry; watchers and listeners of the selection
    // are told only when that part changes.
    template <typename F>
    auto select(F select) const {
        using R = std::decay_t<std::invoke_result_t<F&, const V&>>;
        return Selection<Self, R>(static_cast<const Self&>(*this), std::move(select));
    }

    // ---- internal ----
    const V& watchValue(ElementBase& element) const { return Self::valueOf(element); }
    V readValue(ElementBase& element) const { return Self::valueOf(element); }
    template <typename F>
    std::unique_ptr<ListenerBase> makeListener(
        F callback, std::function<void(std::exception_ptr)> onError) const {
        return makeValueListener<V>(std::move(callback), std::move(onError));
    }
};

}  // namespace detail

}  // namespace quill::platform
