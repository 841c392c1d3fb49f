#pragma once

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
//             auto hold = keepAlive();        // only needed for auto-disposed entries
//             setState(change(state()));      // watchers see it at once
//             co_await ref().read(databaseProvider)->writeSettings(state().toMap());
//         }
//     protected:
//         AppSettings build() override { return ref().read(initialSettingsProvider); }
//     };
//
//     inline const NotifierProvider<SettingsNotifier> settingsProvider{{.name =
//     "settingsProvider"}};
//
//     const AppSettings& s = ref.watch(settingsProvider);          // the state
//     container.read(settingsProvider.notifier()).update(...);     // the object
//
// build() makes the first state; it runs again (on the same object) when an entry it
// watched through ref() changes or the entry is invalidated, and its result replaces
// the state. The object lives as long as the entry; after disposal its setState does
// nothing. A notifier that needs constructor arguments (or a family member's argument)
// is made by a factory: NotifierProvider<N>{[](Ref&) { return std::make_unique<N>(42); }}.
namespace quill::platform {

namespace detail {
template <typename N>
class NotifierElement;
}

template <typename S>
class Notifier {
public:
    using State = S;
    virtual ~Notifier() = default;

    // The current state. Throws the build's error when build() threw.
    const S& state() const {
        if (!m_element) throw DisposedRefError("The notifier was disposed");
        return m_element->get();
    }

protected:
    Notifier() = default;
    // The first state (and the state after a rebuild).
    virtual S build() = 0;
    // Replaces the state; watchers and listeners run before this returns (unless a
    // change is already being delivered, then right after it). Ignored once disposed.
    void setState(S next) {
        if (!m_element || m_element->disposed()) return;
        ProviderContainer::Batch batch(m_element->container());
        m_element->setValue(std::move(next));
    }
    // The Ref of the current build (watch in build(), read in methods).
    const Ref& ref() const { return *m_ref; }
    // False once the entry was disposed.
    bool mounted() const { return m_element && !m_element->disposed(); }
    // Keeps an auto-disposed entry (and so this object) alive while the handle exists.
    KeepAlive keepAlive() const { return m_element ? KeepAlive(*m_element) : KeepAlive(); }

private:
    template <typename N>
    friend class detail::NotifierElement;
    detail::ValueElement<S>* m_element = nullptr;
    std::optional<Ref> m_ref;
    std::weak_ptr<void> m_self;
};

namespace detail {

template <typename N>
class NotifierElement final : public ValueElement<typename N::State> {
    using S = typename N::State;

public:
    NotifierElement(ProviderContainer& container,
                    std::shared_ptr<const Recipe<std::unique_ptr<N>>> recipe)
        : ValueElement<S>(container, recipe->options), m_recipe(std::move(recipe)) {}
    ~NotifierElement() override {
        if (m_notifier) m_notifier->m_element = nullptr;
    }

    N& notifier() {
        this->ensureFresh();
        if (!m_notifier) std::rethrow_exception(this->error());
        return *m_notifier;
    }

protected:
    void performBuild(Ref& ref) override {
        try {
            if (!m_notifier) {
                m_notifier = std::shared_ptr<N>(m_recipe->build(ref));
                m_notifier->m_element = this;
                m_notifier->m_self = m_notifier;
            }
            m_notifier->m_ref = ref;
            this->setValue(static_cast<Notifier<S>&>(*m_notifier).build());
        } catch (...) {
            this->setError(std::current_exception());
        }
    }
    void onDisposed() override {
        if (m_notifier) m_notifier->m_element = nullptr;
    }

private:
    std::shared_ptr<const Recipe<std::unique_ptr<N>>> m_recipe;
    std::shared_ptr<N> m_notifier;
};

}  // namespace detail

template <typename N>
class NotifierProvider;

// The notifier object of a notifier entry: `container.read(p.notifier())` gives N&.
template <typename N>
class NotifierHandle {
public:
    using Value = N*;
    using ReadResult = N&;
    explicit NotifierHandle(NotifierProvider<N> entry) : m_entry(std::move(entry)) {}

    // ---- internal ----
    detail::ElementBase& elementIn(ProviderContainer& c) const { return m_entry.elementIn(c); }
    detail::ElementBase* existingIn(ProviderContainer& c) const { return m_entry.existingIn(c); }
    void invalidateIn(ProviderContainer& c) const { m_entry.invalidateIn(c); }
    std::unique_ptr<detail::SelectorBase> makeSelector(detail::ElementBase&) const {
        return std::make_unique<detail::NeverChanged>();
    }
    static N& valueOf(detail::ElementBase& element) {
        return static_cast<detail::NotifierElement<N>&>(element).notifier();
    }
    N& watchValue(detail::ElementBase& element) const { return valueOf(element); }
    N& readValue(detail::ElementBase& element) const { return valueOf(element); }

private:
    NotifierProvider<N> m_entry;
};

template <typename N>
class NotifierProvider : public detail::Descriptor<std::unique_ptr<N>, detail::NotifierElement<N>> {
    using Base = detail::Descriptor<std::unique_ptr<N>, detail::NotifierElement<N>>;

public:
    using State = typename N::State;
    using Value = State;
    using ReadResult = State;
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
    const State& watchValue(detail::ElementBase& element) const { return valueOf(element); }
    State readValue(detail::ElementBase& element) const { return valueOf(element); }
    template <typename F>
    std::unique_ptr<detail::ListenerBase> makeListener(
        F callback, std::function<void(std::exception_ptr)> onError) const {
        return detail::makeValueListener<State>(std::move(callback), std::move(onError));
    }
    // The value of one part of the entry; watchers and listeners of the selection
    // are told only when that part changes.
    template <typename F>
    auto select(F select) const {
        return Selection<NotifierProvider, std::decay_t<std::invoke_result_t<F&, const State&>>>(
            *this, std::move(select));
    }
};

}  // namespace quill::platform
