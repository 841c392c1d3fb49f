#pragma once

#include "platform/provider_descriptor.h"
#include "platform/select.h"

#include <QString>

// Plain entries: a value computed by a function of the container, cached, and
// recomputed when an entry it watches changes.
//
//     // A value that start-up must supply; reading it without the override throws
//     // MissingOverrideError("Override in main()").
//     inline const Provider<std::shared_ptr<AppDatabase>> databaseProvider =
//         Provider<std::shared_ptr<AppDatabase>>::mustOverride("Override in main()",
//                                                             {.name = "databaseProvider"});
//
//     // A default that start-up or a test may replace.
//     inline const Provider<AppSettings> initialSettingsProvider{
//         [](Ref&) { return AppSettings(); }, {.name = "initialSettingsProvider"}};
//
//     // A derived value: recomputed when settings change; watchers are told only
//     // when the result differs (operator==).
//     inline const Provider<bool> darkProvider{
//         [](Ref& ref) { return ref.watch(settingsProvider).theme == FocusTheme::lamplight; }};
//
//     ProviderContainer c({databaseProvider.overrideWithValue(db),
//                          darkProvider.overrideWith([](Ref&) { return true; })});
//
// T must be copyable (hold services as std::shared_ptr). A builder that throws makes
// every read and watch of the entry rethrow until it is rebuilt. Add {.autoDispose = true} for an
// entry dropped when nobody watches it. Declare entries as `inline const` globals in a header;
// their identity is the declaration, so a copy of the object names the same entry.
namespace quill::platform {

namespace detail {

template <typename T>
class ComputedElement final : public ValueElement<T> {
public:
    ComputedElement(ProviderContainer& container, std::shared_ptr<const Recipe<T>> recipe)
        : ValueElement<T>(container, recipe->options), m_recipe(std::move(recipe)) {}

protected:
    void performBuild(Ref& ref) override {
        try {
            this->setValue(m_recipe->build(ref));
        } catch (...) {
            this->setError(std::current_exception());
        }
    }

private:
    std::shared_ptr<const Recipe<T>> m_recipe;
};

}  // namespace detail

template <typename T>
class Provider : public detail::Descriptor<T, detail::ComputedElement<T>>,
                 public detail::ValueAccess<Provider<T>, T> {
    using Base = detail::Descriptor<T, detail::ComputedElement<T>>;

public:
    using Base::Base;

    // An entry with no usable default: reading it throws MissingOverrideError(message).
    static Provider mustOverride(const char* message, ProviderOptions options = {}) {
        return Provider([message](Ref&) -> T { throw MissingOverrideError(message); },
                        std::move(options));
    }

    // Replaces the entry by a fixed value.
    Override overrideWithValue(T value) const {
        return this->overrideWith([value = std::move(value)](Ref&) { return value; });
    }

    // ---- internal ----
    static const T& valueOf(detail::ElementBase& element) {
        return static_cast<detail::ValueElement<T>&>(element).get();
    }
};

}  // namespace quill::platform
