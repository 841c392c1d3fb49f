#pragma once

#include "platform/async_element.h"
#include "platform/provider_descriptor.h"
#include "platform/select.h"

// Future entries: a value that one asynchronous load delivers, seen as an
// AsyncValue<T> (loading, data or error). The builder returns a QCoro::Task<T> (a
// coroutine) or a QFuture<T>; the entry reloads when something it watched changes or
// it is invalidated, keeping the previous value meanwhile and after a failed reload.
//
//     inline const FutureProvider<MyGroups> myGroupsProvider{
//         [](Ref ref) -> QCoro::Task<MyGroups> {          // Ref by value in a coroutine
//             auto api = ref.watch(apiProvider);           // watch before the first co_await
//             const Json reply = co_await api->get("/groups");
//             co_return MyGroups::fromJson(reply);
//         },
//         {.name = "myGroupsProvider", .autoDispose = true, .retry = RetryPolicy::none()}};
//
//     const AsyncValue<MyGroups>& groups = ref.watch(myGroupsProvider);
//
// A builder that is itself a coroutine must not capture anything: a lambda's captures
// die when the builder returns, long before the coroutine resumes. Take what it needs
// through the Ref (by value) or call a free coroutine function with value parameters.
//
// A failed load is retried by itself (RetryPolicy: 0.2 s, doubling up to 6.4 s, ten
// times) unless the entry says `.retry = RetryPolicy::none()`. A load that finishes
// after its entry was rebuilt, invalidated or disposed is dropped.
namespace quill::platform {

namespace detail {

template <typename T>
class FutureElement final : public AsyncElement<T> {
public:
    FutureElement(ProviderContainer& container,
                  std::shared_ptr<const Recipe<QCoro::Task<T>>> recipe)
        : AsyncElement<T>(container, recipe->options), m_recipe(std::move(recipe)) {}

protected:
    void performBuild(Ref& ref) override {
        std::optional<QCoro::Task<T>> task;
        try {
            task.emplace(m_recipe->build(ref));
        } catch (...) {
            this->failLoad(std::current_exception());
            return;
        }
        this->startLoad(std::move(*task));
    }

private:
    std::shared_ptr<const Recipe<QCoro::Task<T>>> m_recipe;
};

}  // namespace detail

template <typename T>
class FutureProvider : public detail::Descriptor<QCoro::Task<T>, detail::FutureElement<T>>,
                       public detail::ValueAccess<FutureProvider<T>, AsyncValue<T>> {
    using Base = detail::Descriptor<QCoro::Task<T>, detail::FutureElement<T>>;

public:
    using Base::Base;

    // An entry whose builder returns a QFuture<T>.
    template <typename F>
    requires std::is_invocable_r_v<QFuture<T>, F&, Ref&> explicit FutureProvider(
        F build, ProviderOptions options = {})
        : Base([build = std::move(build)](Ref& ref) mutable { return detail::taskOf(build(ref)); },
               std::move(options)) {}

    // Replaces the entry by a value that is there at once.
    Override overrideWithValue(T value) const {
        return this->overrideWith(
            [value = std::move(value)](Ref&) -> QCoro::Task<T> { return readyTask(value); });
    }

    // ---- internal ----
    static const AsyncValue<T>& valueOf(detail::ElementBase& element) {
        return static_cast<detail::AsyncElement<T>&>(element).current();
    }

private:
    static QCoro::Task<T> readyTask(T value) { co_return value; }
};

}  // namespace quill::platform
