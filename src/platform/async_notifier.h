#pragma once

#include "platform/async_element.h"
#include "platform/provider_descriptor.h"
#include "platform/select.h"

#include <optional>

// Async notifier entries: a notifier whose first state comes from an asynchronous
// load, so watchers see an AsyncValue<S>; its methods then replace the state.
//
//     class OrganisedGroup : public AsyncNotifier<OwnedGroup> {
//     public:
//         explicit OrganisedGroup(QString id) : m_id(std::move(id)) {}
//         void replace(OwnedGroup group) { setData(std::move(group)); }
//     protected:
//         QCoro::Task<OwnedGroup> build() override {
//             auto api = ref().watch(apiProvider);
//             co_return OwnedGroup::fromJson(co_await api->get("/groups/" + m_id));
//         }
//     private:
//         QString m_id;
//     };
//
//     inline const Family<QString, AsyncNotifierProvider<OrganisedGroup>> organisedGroupProvider{
//         [](Ref&, const QString& id) { return std::make_unique<OrganisedGroup>(id); },
//         {.autoDispose = true, .retry = RetryPolicy::none()}};
//
// build() runs on first use and again when something it watched changes or the entry
// is invalidated, keeping the previous value while it loads. A state set by a method
// while a load is pending wins: the load's result is dropped. A failed load is
// retried like a future entry's. The object lives as long as the entry; keep it alive
// across co_awaits of its methods with keepAlive() when the entry is auto-disposed.
namespace quill::platform {

namespace detail {
template <typename N>
class AsyncNotifierElement;
}

template <typename S>
class AsyncNotifier {
public:
    using State = S;
    virtual ~AsyncNotifier() = default;

    // The current state: loading, data or error.
    const AsyncValue<S>& state() const {
        if (!m_element) throw DisposedRefError("The notifier was disposed");
        return m_element->current();
    }

protected:
    AsyncNotifier() = default;
    // Loads the first state (and the state after a rebuild).
    virtual QCoro::Task<S> build() = 0;
    // Replaces the state (dropping a pending load); ignored once disposed.
    void setState(AsyncValue<S> next) {
        if (m_element && !m_element->disposed()) m_element->replace(std::move(next));
    }
    void setData(S value) { setState(AsyncValue<S>::data(std::move(value))); }
    const Ref& ref() const { return *m_ref; }
    bool mounted() const { return m_element && !m_element->disposed(); }
    // Keeps an auto-disposed entry alive, and this object in any case, while the handle
    // exists: hold one across the co_awaits of a method.
    KeepAlive keepAlive() const {
        return m_element ? KeepAlive(*m_element, m_self.lock()) : KeepAlive();
    }

private:
    template <typename N>
    friend class detail::AsyncNotifierElement;
    detail::AsyncElement<S>* m_element = nullptr;
    std::optional<Ref> m_ref;
    std::weak_ptr<void> m_self;
};

namespace detail {

template <typename N>
class AsyncNotifierElement final : public AsyncElement<typename N::State> {
    using S = typename N::State;

public:
    AsyncNotifierElement(ProviderContainer& container,
                         std::shared_ptr<const Recipe<std::unique_ptr<N>>> recipe)
        : AsyncElement<S>(container, recipe->options), m_recipe(std::move(recipe)) {}
    ~AsyncNotifierElement() override {
        if (m_notifier) m_notifier->m_element = nullptr;
    }

    N& notifier() {
        this->ensureFresh();
        if (!m_notifier) std::rethrow_exception(this->current().error());
        return *m_notifier;
    }

protected:
    void performBuild(Ref& ref) override {
        std::optional<QCoro::Task<S>> task;
        try {
            if (!m_notifier) {
                m_notifier = std::shared_ptr<N>(m_recipe->build(ref));
                m_notifier->m_element = this;
                m_notifier->m_self = m_notifier;
            }
            m_notifier->m_ref = ref;
            task.emplace(static_cast<AsyncNotifier<S>&>(*m_notifier).build());
        } catch (...) {
            this->failLoad(std::current_exception());
            return;
        }
        // The load is a coroutine of the notifier: the object outlives the entry until
        // it finishes.
        this->startLoad(std::move(*task), m_notifier);
    }
    void onDisposed() override {
        AsyncElement<S>::onDisposed();
        if (m_notifier) m_notifier->m_element = nullptr;
    }

private:
    std::shared_ptr<const Recipe<std::unique_ptr<N>>> m_recipe;
    std::shared_ptr<N> m_notifier;
};

}  // namespace detail

template <typename N>
class AsyncNotifierProvider;

// The notifier object of an async notifier entry: `container.read(p.notifier())`.
template <typename N>
class AsyncNotifierHandle {
public:
    using ReadResult = N&;
    explicit AsyncNotifierHandle(AsyncNotifierProvider<N> entry) : m_entry(std::move(entry)) {}

    // ---- internal ----
    detail::ElementBase& elementIn(ProviderContainer& c) const { return m_entry.elementIn(c); }
    detail::ElementBase* existingIn(ProviderContainer& c) const { return m_entry.existingIn(c); }
    void invalidateIn(ProviderContainer& c) const { m_entry.invalidateIn(c); }
    std::unique_ptr<detail::SelectorBase> makeSelector(detail::ElementBase&) const {
        return std::make_unique<detail::NeverChanged>();
    }
    static N& valueOf(detail::ElementBase& element) {
        return static_cast<detail::AsyncNotifierElement<N>&>(element).notifier();
    }
    N& watchValue(detail::ElementBase& element) const { return valueOf(element); }
    N& readValue(detail::ElementBase& element) const { return valueOf(element); }

private:
    AsyncNotifierProvider<N> m_entry;
};

template <typename N>
class AsyncNotifierProvider
    : public detail::Descriptor<std::unique_ptr<N>, detail::AsyncNotifierElement<N>> {
    using Base = detail::Descriptor<std::unique_ptr<N>, detail::AsyncNotifierElement<N>>;

public:
    using State = typename N::State;
    using Value = AsyncValue<State>;
    using ReadResult = AsyncValue<State>;
    using Base::Base;

    explicit AsyncNotifierProvider(ProviderOptions options = {})
        : Base([](Ref&) { return std::make_unique<N>(); }, std::move(options)) {}

    AsyncNotifierHandle<N> notifier() const { return AsyncNotifierHandle<N>(*this); }

    // ---- internal ----
    static const Value& valueOf(detail::ElementBase& element) {
        return static_cast<detail::AsyncElement<State>&>(element).current();
    }
    const Value& watchValue(detail::ElementBase& element) const { return valueOf(element); }
    Value readValue(detail::ElementBase& element) const { return valueOf(element); }
    template <typename F>
    std::unique_ptr<detail::ListenerBase> makeListener(
        F callback, std::function<void(std::exception_ptr)> onError) const {
        return detail::makeValueListener<Value>(std::move(callback), std::move(onError));
    }
    template <typename F>
    auto select(F select) const {
        return Selection<AsyncNotifierProvider,
                         std::decay_t<std::invoke_result_t<F&, const Value&>>>(*this,
                                                                               std::move(select));
    }
};

}  // namespace quill::platform
