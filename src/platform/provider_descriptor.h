#pragma once

#include "platform/ref.h"

#include <QtGlobal>

#include <functional>
#include <memory>

// The common machinery of every kind of entry: where it is found in a container,
// how it is replaced (overrides) and how families make one entry per argument.
// Internal; see state.h.
namespace quill::platform {

namespace detail {

// How one entry is built: its builder and options. Shared, immutable.
template <typename Result>
struct Recipe {
    std::function<Result(Ref&)> build;
    ProviderOptions options;
};

// How every member of a family is built from its argument.
template <typename Arg, typename Result>
struct FamilyRecipe {
    std::function<Result(Ref&, const Arg&)> build;
    ProviderOptions options;
};

// Identifies a family member (family + argument) without naming the argument type.
template <typename Result>
class MemberKeyBase {
public:
    virtual ~MemberKeyBase() = default;
    virtual ElementBase* find(ProviderContainer& container) const = 0;
    virtual ElementBase& adopt(ProviderContainer& container,
                               std::unique_ptr<ElementBase> element) const = 0;
    // The member's recipe in `container`: the family's, or the family's override.
    virtual std::shared_ptr<const Recipe<Result>> recipeIn(ProviderContainer& container) const = 0;
};

template <typename Arg, typename Result>
class MemberKey final : public MemberKeyBase<Result> {
public:
    MemberKey(std::shared_ptr<const FamilyRecipe<Arg, Result>> family, Arg arg)
        : m_family(std::move(family)), m_arg(std::move(arg)) {}

    ElementBase* find(ProviderContainer& container) const override {
        return container.findMember(m_family.get(), m_arg);
    }
    ElementBase& adopt(ProviderContainer& container,
                       std::unique_ptr<ElementBase> element) const override {
        return container.adoptMember(m_family.get(), m_arg, std::move(element));
    }
    std::shared_ptr<const Recipe<Result>> recipeIn(ProviderContainer& container) const override {
        auto family = m_family;
        if (auto replaced = container.overrideFor(m_family.get())) {
            family = std::static_pointer_cast<const FamilyRecipe<Arg, Result>>(replaced);
        }
        return std::make_shared<const Recipe<Result>>(Recipe<Result>{
            [family, arg = m_arg](Ref& ref) { return family->build(ref, arg); }, family->options});
    }

private:
    std::shared_ptr<const FamilyRecipe<Arg, Result>> m_family;
    Arg m_arg;
};

// Base of every entry declaration. `Result` is what its builder returns;
// `ElementT` the element type that holds it in a container.
template <typename Result, typename ElementT>
class Descriptor {
public:
    using BuildResult = Result;
    using Builder = std::function<Result(Ref&)>;

    Descriptor(Builder build, ProviderOptions options = {})
        : m_recipe(std::make_shared<const Recipe<Result>>(
              Recipe<Result>{std::move(build), std::move(options)})) {}

    const ProviderOptions& options() const { return m_recipe->options; }

    // Replaces this entry's builder in the container made with the override. (A family
    // is replaced as a whole: Family::overrideWith.)
    Override overrideWith(Builder build) const {
        Q_ASSERT_X(!m_member, "overrideWith", "override the family, not one member");
        return Override{identity(), std::make_shared<const Recipe<Result>>(
                                        Recipe<Result>{std::move(build), m_recipe->options})};
    }

    // ---- internal ----
    ElementBase& elementIn(ProviderContainer& container) const {
        if (m_member) {
            if (ElementBase* found = m_member->find(container)) return *found;
            return m_member->adopt(
                container, std::make_unique<ElementT>(container, m_member->recipeIn(container)));
        }
        if (ElementBase* found = container.findPlain(m_recipe.get())) return *found;
        auto recipe = m_recipe;
        if (auto replaced = container.overrideFor(m_recipe.get())) {
            recipe = std::static_pointer_cast<const Recipe<Result>>(replaced);
        }
        return container.adoptPlain(m_recipe.get(), std::make_unique<ElementT>(container, recipe));
    }
    ElementBase* existingIn(ProviderContainer& container) const {
        return m_member ? m_member->find(container) : container.findPlain(m_recipe.get());
    }
    void invalidateIn(ProviderContainer& container) const {
        if (ElementBase* element = existingIn(container)) element->invalidate();
    }
    std::unique_ptr<SelectorBase> makeSelector(ElementBase&) const { return nullptr; }

    // Makes the declaration of a family member.
    explicit Descriptor(std::shared_ptr<const MemberKeyBase<Result>> member,
                        std::shared_ptr<const Recipe<Result>> recipe)
        : m_recipe(std::move(recipe)), m_member(std::move(member)) {}

protected:
    const void* identity() const { return m_recipe.get(); }

    std::shared_ptr<const Recipe<Result>> m_recipe;
    std::shared_ptr<const MemberKeyBase<Result>> m_member;
};

}  // namespace detail

// A family: one entry per argument, each created on first use and living on its own
// (an auto-disposed family drops each member when nobody watches it).
//
//     inline const Family<QString, StreamProvider<std::optional<StoredPreset>>> presetProvider{
//         [](Ref& ref, const QString& id) { return ref.watch(databaseProvider)->watchPreset(id); },
//         {.name = "presetProvider"}};
//     ref.watch(presetProvider(id));                 // the member for `id`
//     container.invalidate(presetProvider);          // every member
//
// `Arg` needs operator< and copying (QString, int, QDate, std::pair, or a record with
// `auto operator<=>(const X&) const = default;`). `P` is the kind of entry of each
// member (Provider<T>, FutureProvider<T>, StreamProvider<T>, NotifierProvider<N>,
// AsyncNotifierProvider<N>); its builder also gets the argument. Overrides replace
// the whole family (Family::overrideWith), not one member.
template <typename Arg, typename P>
class Family {
public:
    using Result = typename P::BuildResult;
    using Builder = std::function<Result(Ref&, const Arg&)>;

    explicit Family(Builder build, ProviderOptions options = {})
        : m_recipe(std::make_shared<const detail::FamilyRecipe<Arg, Result>>(
              detail::FamilyRecipe<Arg, Result>{std::move(build), std::move(options)})) {}

    // The member for `arg`: an entry like any other.
    P operator()(Arg arg) const {
        auto key = std::make_shared<const detail::MemberKey<Arg, Result>>(m_recipe, std::move(arg));
        return P(key, std::make_shared<const detail::Recipe<Result>>(
                          detail::Recipe<Result>{nullptr, m_recipe->options}));
    }

    // Replaces the builder of every member in the container made with the override.
    Override overrideWith(Builder build) const {
        return Override{m_recipe.get(), std::make_shared<const detail::FamilyRecipe<Arg, Result>>(
                                            detail::FamilyRecipe<Arg, Result>{std::move(build),
                                                                              m_recipe->options})};
    }

    // ---- internal ----
    void invalidateIn(ProviderContainer& container) const {
        if (auto* store = container.findFamily(m_recipe.get())) {
            for (auto* element : store->members()) element->invalidate();
        }
    }

private:
    std::shared_ptr<const detail::FamilyRecipe<Arg, Result>> m_recipe;
};

}  // namespace quill::platform
