#pragma once

#include "platform/provider_container.h"
#include "platform/provider_descriptor.h"
#include "platform/ref.h"
#include "platform/select.h"

#include <memory>
#include <optional>

// What notifier objects (Notifier<S>, AsyncNotifier<S>) share: the link to their
// element, the Ref of the current build, and keep-alive handles. Internal; see
// notifier.h and async_notifier.h.
namespace quill::platform::detail {

template <typename N, typename ElementT>
class NotifierSlot;

template <typename ElementT>
class NotifierCore {
public:
    virtual ~NotifierCore() = default;

protected:
    NotifierCore() = default;
    // The Ref of the current build: watch in build(), read in methods. Throws
    // DisposedRefError before the first build (in a constructor) and once disposed.
    const Ref& ref() const {
        if (!m_ref || !m_ref->mounted())
            throw DisposedRefError("The notifier has no current build");
        return *m_ref;
    }
    // False once the entry was disposed.
    bool mounted() const { return m_element && !m_element->disposed(); }
    // Keeps an auto-disposed entry alive, and this object in any case, while the handle
    // exists: hold one across the co_awaits of a method.
    KeepAlive keepAlive() const {
        return m_element ? KeepAlive(*m_element, m_self.lock()) : KeepAlive();
    }
    // The element holding the state, or nullptr once disposed.
    ElementT* element() const { return m_element; }

private:
    template <typename N, typename E>
    friend class NotifierSlot;
    ElementT* m_element = nullptr;
    std::optional<Ref> m_ref;
    std::weak_ptr<void> m_self;
};

// The notifier object of one element: made on the first build, handed each build's
// Ref, and cut loose (but kept while a coroutine of it holds it) when the element goes.
template <typename N, typename ElementT>
class NotifierSlot {
public:
    NotifierSlot() = default;
    NotifierSlot(const NotifierSlot&) = delete;
    NotifierSlot& operator=(const NotifierSlot&) = delete;
    ~NotifierSlot() { detach(); }

    N& prepare(const Recipe<std::unique_ptr<N>>& recipe, Ref& ref, ElementT* element) {
        if (!m_object) {
            m_object = std::shared_ptr<N>(recipe.build(ref));
            core().m_element = element;
            core().m_self = m_object;
        }
        core().m_ref = ref;
        return *m_object;
    }
    void detach() {
        if (m_object) core().m_element = nullptr;
    }
    N* get() const { return m_object.get(); }
    const std::shared_ptr<N>& shared() const { return m_object; }

private:
    NotifierCore<ElementT>& core() { return static_cast<NotifierCore<ElementT>&>(*m_object); }
    std::shared_ptr<N> m_object;
};

// The notifier object of a notifier entry, as an entry of its own:
// `container.read(p.notifier())` gives N&. Watching it does not rebuild on new states.
template <typename Entry, typename ElementT, typename N>
class NotifierHandleOf {
public:
    using ReadResult = N&;
    static constexpr bool kHoldsUntilIdle = true;
    explicit NotifierHandleOf(Entry entry) : m_entry(std::move(entry)) {}

    // ---- internal ----
    ElementBase& elementIn(ProviderContainer& c) const { return m_entry.elementIn(c); }
    ElementBase* existingIn(ProviderContainer& c) const { return m_entry.existingIn(c); }
    void invalidateIn(ProviderContainer& c) const { m_entry.invalidateIn(c); }
    std::unique_ptr<SelectorBase> makeSelector(ElementBase&) const {
        return std::make_unique<NeverChanged>();
    }
    static N& valueOf(ElementBase& element) { return static_cast<ElementT&>(element).notifier(); }
    N& watchValue(ElementBase& element) const { return valueOf(element); }
    N& readValue(ElementBase& element) const { return valueOf(element); }

private:
    Entry m_entry;
};

}  // namespace quill::platform::detail
