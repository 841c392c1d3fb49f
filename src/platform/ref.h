#pragma once

#include "platform/provider_container.h"

#include <functional>
#include <memory>

// What an entry's builder (and a screen watcher) uses to reach other entries.
//
//     inline const Provider<QString> greetingProvider{[](Ref& ref) {
//         const AppSettings& s = ref.watch(settingsProvider);   // rebuild when it changes
//         auto db = ref.read(databaseProvider);                 // once, no dependency
//         ref.onDispose([] { /* release what the build made */ });
//         return s.language.isEmpty() ? QStringLiteral("Hello") : s.language;
//     }};
//
// A Ref is a cheap handle; copy it into a coroutine by value. It belongs to one
// build: once the entry rebuilds or is disposed, mounted() turns false and every use
// throws DisposedRefError, so a coroutine checks mounted() after each co_await before
// touching state. UI thread only.
namespace quill::platform {

class Ref {
public:
    explicit Ref(std::shared_ptr<detail::RefCore> core) : m_core(std::move(core)) {}

    // The entry's current value, making this build depend on it: when it changes,
    // this entry is rebuilt (a screen watcher: its build runs again). The reference is
    // valid until that entry next changes; copy it to keep it. Rethrows the error of a
    // failed plain entry; throws DependencyCycleError when entries watch each other in
    // a circle.
    template <typename P>
    decltype(auto) watch(const P& entry) const {
        detail::ElementBase& self = element();
        ProviderContainer::Batch batch(self.container());
        detail::ElementBase& source = entry.elementIn(self.container());
        source.ensureFresh();
        self.addSource(source, entry.makeSelector(source));
        return entry.watchValue(source);
    }

    // The entry's current value, once, without depending on it (for use in callbacks
    // and actions). Same as ProviderContainer::read.
    template <typename P>
    typename P::ReadResult read(const P& entry) const {
        return container().read(entry);
    }

    // Listens to another entry for as long as this build lives (the subscription ends
    // when this entry rebuilds or is disposed). Callback forms as in
    // ProviderContainer::listen.
    template <typename P, typename F>
    void listen(const P& entry, F callback, ListenOptions options = {}) const {
        detail::ElementBase& self = element();
        auto subscription = std::make_shared<Subscription>(
            container().listen(entry, std::move(callback), std::move(options)));
        self.addDisposer([subscription] { subscription->cancel(); });
    }

    // Marks another entry (or every member of a family) stale.
    template <typename P>
    void invalidate(const P& entry) const {
        container().invalidate(entry);
    }

    // Rebuilds this entry (its onDispose callbacks run first).
    void invalidateSelf() const;
    // Runs `callback` when this build is replaced or the entry disposed.
    void onDispose(std::function<void()> callback) const;
    // Keeps this auto-disposed entry alive while the handle exists.
    KeepAlive keepAlive() const;
    // False once this build was replaced or the entry disposed.
    bool mounted() const { return m_core && m_core->element; }
    // The container; throws DisposedRefError when the entry is gone.
    ProviderContainer& container() const;

private:
    detail::ElementBase& element() const;
    std::shared_ptr<detail::RefCore> m_core;
};

}  // namespace quill::platform
