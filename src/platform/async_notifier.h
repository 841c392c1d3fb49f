#pragma once

#include "platform/async_element.h"
#include "platform/notifier_core.h"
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
class AsyncNotifier : public detail::NotifierCore<detail::AsyncElement<S>> {
public:
    using State = S;

    // The current state: loading, data or error.
    const AsyncValue<S>& state() const {
        if (!this->element()) throw DisposedRefError("The notifier was disposed");
        return this->element()->current();
    }

protected:
    AsyncNotifier() = default;
    // Loads the first state (and the state after a rebuild).
    virtual QCoro::Task<S> build() = 0;
    // Replaces the state (dropping a pending load); ignored once disposed.
    void setState(AsyncValue<S> next) {
        auto* element = this->element();
        if (element && !element->disposed()) element->replace(std::move(next));
    }
    void setData(S value) { setState(AsyncValue<S>::data(std::move(value))); }

private:
    template <typename N>
    friend class detail::AsyncNotifierElement;
};

namespace detail {

template <typename N>
class AsyncNotifierElement final : public AsyncElement<typename N::State> {
    using S = typename N::State;

public:
    AsyncNotifierElement(ProviderContainer& container,
                         std::shared_ptr<const Recipe<std::unique_ptr<N>>> recipe)
        : AsyncElement<S>(container, recipe->options), m_recipe(std::move(recipe)) {}

    N& notifier() {
        this->ensureFresh();
        if (!m_notifier.get()) std::rethrow_exception(this->current().error());
        return *m_notifier.get();
    }

protected:
    void performBuild(Ref& ref) override {
        std::optional<QCoro::Task<S>> task;
        try {
            N& notifier = m_notifier.prepare(*m_recipe, ref, this);
            task.emplace(static_cast<AsyncNotifier<S>&>(notifier).build());
        } catch (...) {
            this->failLoad(std::current_exception());
            return;
        }
        // The load is a coroutine of the notifier: the object outlives the entry until
        // it finishes.
        this->startLoad(std::move(*task), m_notifier.shared());
    }
    void onDisposed() override {
        AsyncElement<S>::onDisposed();
        m_notifier.detach();
    }

private:
    std::shared_ptr<const Recipe<std::unique_ptr<N>>> m_recipe;
    NotifierSlot<N, AsyncElement<S>> m_notifier;
};

}  // namespace detail

template <typename N>
class AsyncNotifierProvider;

// The notifier object of the entry: `container.read(p.notifier())` gives N&.
template <typename N>
using AsyncNotifierHandle =
    detail::NotifierHandleOf<AsyncNotifierProvider<N>, detail::AsyncNotifierElement<N>, N>;

template <typename N>
class AsyncNotifierProvider
    : public detail::Descriptor<std::unique_ptr<N>, detail::AsyncNotifierElement<N>>,
      public detail::ValueAccess<AsyncNotifierProvider<N>, AsyncValue<typename N::State>> {
    using Base = detail::Descriptor<std::unique_ptr<N>, detail::AsyncNotifierElement<N>>;

public:
    using State = typename N::State;
    using Base::Base;

    explicit AsyncNotifierProvider(ProviderOptions options = {})
        : Base([](Ref&) { return std::make_unique<N>(); }, std::move(options)) {}

    AsyncNotifierHandle<N> notifier() const { return AsyncNotifierHandle<N>(*this); }

    // ---- internal ----
    static const AsyncValue<State>& valueOf(detail::ElementBase& element) {
        return static_cast<detail::AsyncElement<State>&>(element).current();
    }
};

}  // namespace quill::platform
