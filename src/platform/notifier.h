#pragma once

#include "platform/notifier_core.h"
#include "platform/provider_descriptor.h"
#include "platform/select.h"

#include <optional>

// Notifier entries: an object that holds a state and replaces it through its own
// methods; watchers see each replacement (only when the new state differs, by
// operator== where the state type has it).
//
//     class SettingsNotifier : public Notifier<AppSettings> {
//     public:
//         QCoro::Task<> update(std::function<AppSettings(AppSettings)> change) {
//             auto hold = keepAlive();   // this object (and its entry) stay until the end
//             setState(change(state())); // watchers see it at once
//             auto db = ref().read(databaseProvider);
//             co_await db->writeSettings(state().toMap());
//         }
//     protected:
//         AppSettings build() override { return ref().read(initialSettingsProvider); }
//     };
//
//     inline const NotifierProvider<SettingsNotifier> settingsProvider{
//         {.name = "settingsProvider"}};
//
//     const AppSettings& s = ref.watch(settingsProvider);          // the state
//     container.read(settingsProvider.notifier()).update(...);     // the object
//
// build() makes the first state; it runs again (on the same object) when an entry it
// watched through ref() changes or the entry is invalidated, and its result replaces
// the state. The object lives as long as the entry (or a KeepAlive from keepAlive(),
// which a method that co_awaits should hold); after disposal its setState does
// nothing and ref() throws DisposedRefError. A notifier that needs constructor arguments (or a
// family member's argument) is made by a factory: NotifierProvider<N>{[](Ref&) { return
// std::make_unique<N>(42); }}.
namespace quill::platform {

namespace detail {
template <typename N>
class NotifierElement;
}

template <typename S>
class Notifier : public detail::NotifierCore<detail::ValueElement<S>> {
public:
    using State = S;

    // The current state. Throws the build's error when build() threw.
    const S& state() const {
        if (!this->element()) throw DisposedRefError("The notifier was disposed");
        return this->element()->get();
    }

protected:
    Notifier() = default;
    // The first state (and the state after a rebuild).
    virtual S build() = 0;
    // Replaces the state; watchers and listeners run before this returns (unless a
    // change is already being delivered, then right after it). Ignored once disposed.
    void setState(S next) {
        auto* element = this->element();
        if (!element || element->disposed()) return;
        ProviderContainer::Batch batch(element->container());
        element->setValue(std::move(next));
    }

private:
    template <typename N>
    friend class detail::NotifierElement;
};

namespace detail {

template <typename N>
class NotifierElement final : public ValueElement<typename N::State> {
    using S = typename N::State;

public:
    NotifierElement(ProviderContainer& container,
                    std::shared_ptr<const Recipe<std::unique_ptr<N>>> recipe)
        : ValueElement<S>(container, recipe->options), m_recipe(std::move(recipe)) {}

    N& notifier() {
        this->ensureFresh();
        if (!m_notifier.get()) std::rethrow_exception(this->error());
        return *m_notifier.get();
    }

protected:
    void performBuild(Ref& ref) override {
        try {
            N& notifier = m_notifier.prepare(*m_recipe, ref, this);
            this->setValue(static_cast<Notifier<S>&>(notifier).build());
        } catch (...) {
            this->setError(std::current_exception());
        }
    }
    void onDisposed() override { m_notifier.detach(); }

private:
    std::shared_ptr<const Recipe<std::unique_ptr<N>>> m_recipe;
    NotifierSlot<N, ValueElement<S>> m_notifier;
};

}  // namespace detail

template <typename N>
class NotifierProvider;

// The notifier object of the entry: `container.read(p.notifier())` gives N&.
template <typename N>
using NotifierHandle = detail::NotifierHandleOf<NotifierProvider<N>, detail::NotifierElement<N>, N>;

template <typename N>
class NotifierProvider : public detail::Descriptor<std::unique_ptr<N>, detail::NotifierElement<N>>,
                         public detail::ValueAccess<NotifierProvider<N>, typename N::State> {
    using Base = detail::Descriptor<std::unique_ptr<N>, detail::NotifierElement<N>>;

public:
    using State = typename N::State;
    using Base::Base;

    // An entry whose notifier is default-constructed.
    explicit NotifierProvider(ProviderOptions options = {})
        : Base([](Ref&) { return std::make_unique<N>(); }, std::move(options)) {}

    // The notifier object, for calling its methods.
    NotifierHandle<N> notifier() const { return NotifierHandle<N>(*this); }

    // ---- internal ----
    static const State& valueOf(detail::ElementBase& element) {
        return static_cast<detail::ValueElement<State>&>(element).get();
    }
};

}  // namespace quill::platform
