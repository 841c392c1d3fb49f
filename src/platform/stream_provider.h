#pragma once

#include "platform/async_value.h"
#include "platform/provider_descriptor.h"
#include "platform/select.h"
#include "platform/stream.h"

// Stream entries: a value that follows a stream, seen as an AsyncValue<T>: loading
// until the first value, then each value as data; an error event becomes an error
// that keeps the last value (later values replace it). The entry listens while it
// exists; rebuilding it (something it watched changed, or invalidate) cancels the
// old stream and listens to the new one, keeping the last value while it loads.
//
//     inline const StreamProvider<QList<StoredPreset>> presetsProvider{
//         [](Ref& ref) { return ref.watch(databaseProvider)->watchPresets(); },
//         {.name = "presetsProvider"}};
//
//     // Ticks while somebody listens: disposed, and so stopped, when nobody does.
//     inline const StreamProvider<double> tickProvider{
//         [](Ref& ref) {
//             auto now = ref.watch(clockProvider);
//             return Stream<double>::periodic(ref.container().timers(), 0.25, now);
//         },
//         {.name = "tickProvider", .autoDispose = true}};
//
// Stream entries never retry by themselves. Families of stream entries:
// Family<QString, StreamProvider<T>>.
namespace quill::platform {

namespace detail {

template <typename T>
class StreamElement final : public ValueElement<AsyncValue<T>> {
public:
    StreamElement(ProviderContainer& container, std::shared_ptr<const Recipe<Stream<T>>> recipe)
        : ValueElement<AsyncValue<T>>(container, recipe->options), m_recipe(std::move(recipe)) {}
    ~StreamElement() override { stop(); }

    const AsyncValue<T>& current() const {
        static const AsyncValue<T> loading;
        return this->m_value ? *this->m_value : loading;
    }

protected:
    void performBuild(Ref& ref) override {
        stop();
        this->setValue(current().reloading());
        try {
            Stream<T> stream = m_recipe->build(ref);
            auto token = std::make_shared<Token>(Token{this});
            m_token = token;
            std::weak_ptr<Token> weak = token;
            m_subscription = stream.listen(StreamSink<T>{
                [weak](const T& value) {
                    if (auto self = alive(weak)) self->push(AsyncValue<T>::data(value));
                },
                [weak](std::exception_ptr error) {
                    if (auto self = alive(weak)) {
                        self->push(AsyncValue<T>::error(error).withPrevious(self->current()));
                    }
                },
                {}});
        } catch (...) {
            this->setValue(AsyncValue<T>::error(std::current_exception()).withPrevious(current()));
        }
    }
    void onDisposed() override { stop(); }

private:
    struct Token {
        StreamElement* element;
    };
    static StreamElement* alive(const std::weak_ptr<Token>& weak) {
        auto token = weak.lock();
        return token ? token->element : nullptr;
    }
    void push(AsyncValue<T> value) {
        ProviderContainer::Batch batch(this->container());
        this->setValue(std::move(value));
    }
    void stop() {
        if (m_token) m_token->element = nullptr;
        m_token.reset();
        m_subscription.cancel();
    }

    std::shared_ptr<const Recipe<Stream<T>>> m_recipe;
    std::shared_ptr<Token> m_token;
    StreamSubscription m_subscription;
};

}  // namespace detail

template <typename T>
class StreamProvider : public detail::Descriptor<Stream<T>, detail::StreamElement<T>>,
                       public detail::ValueAccess<StreamProvider<T>, AsyncValue<T>> {
    using Base = detail::Descriptor<Stream<T>, detail::StreamElement<T>>;

public:
    using Base::Base;

    // Replaces the entry by a stream of one value.
    Override overrideWithValue(T value) const {
        return this->overrideWith(
            [value = std::move(value)](Ref&) { return Stream<T>::value(value); });
    }

    // ---- internal ----
    static const AsyncValue<T>& valueOf(detail::ElementBase& element) {
        return static_cast<detail::StreamElement<T>&>(element).current();
    }
};

}  // namespace quill::platform
