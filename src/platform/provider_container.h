#pragma once

#include "platform/state_core.h"
#include "platform/timer_service.h"
#include "platform/value_element.h"

#include <QObject>
#include <QThread>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// The state container: where the entries of the application live, are computed on
// first use, cached, recomputed when an entry they watch changes, and replaced by
// fixed values or fakes (overrides). One container lives for the whole program;
// tests make their own. See state.h for how to declare entries.
//
//     ProviderContainer container({
//         databaseProvider.overrideWithValue(db),          // how main binds services
//         initialSettingsProvider.overrideWithValue(settings),
//     });
//     AppSettings s = container.read(settingsProvider);    // once
//     Subscription sub = container.listen(runProvider,     // on every change
//         [](const RunPtr* previous, const RunPtr& next) { ... },
//         {.fireImmediately = true});
//     container.read(settingsProvider.notifier()).update(...);
//     container.invalidate(presetsProvider);               // rebuild on next use
//
// Everything runs on the UI thread (checked in debug builds); there are no locks.
// Listeners run synchronously, at the end of the change that caused them, after every
// entry in between has been brought up to date once, in dependency order.
namespace quill::platform {

class Subscription;
class KeepAlive;

// A replacement of one entry (or of a whole family), given to the container when it
// is created. Made by the entry: `p.overrideWithValue(v)`, `p.overrideWith(build)`.
struct Override {
    const void* id = nullptr;
    std::shared_ptr<const void> recipe;
};

namespace detail {

// The members of one family in one container, keyed by argument.
class FamilyStoreBase {
public:
    virtual ~FamilyStoreBase() = default;
    virtual std::vector<ElementBase*> members() const = 0;
};

// Whether reading `P` gives an object whose entry must outlive the read (notifiers).
template <typename P>
constexpr bool holdsUntilIdle() {
    if constexpr (requires { P::kHoldsUntilIdle; }) {
        return P::kHoldsUntilIdle;
    } else {
        return false;
    }
}

template <typename Arg>
class FamilyStore final : public FamilyStoreBase {
public:
    std::map<Arg, std::unique_ptr<ElementBase>> elements;
    std::vector<ElementBase*> members() const override {
        std::vector<ElementBase*> out;
        for (const auto& [arg, element] : elements) out.push_back(element.get());
        return out;
    }
};

}  // namespace detail

class ProviderContainer {
public:
    // Creates an empty container. `overrides` replace entries for the container's
    // life; `timers` (not owned; defaults to the event loop's) drive retries.
    explicit ProviderContainer(std::vector<Override> overrides = {},
                               TimerService* timers = nullptr);
    // Disposes every entry (running their onDispose callbacks). Subscriptions and
    // handles that outlive the container become inert.
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // The current value of an entry, computed when needed; does not keep an
    // auto-disposed entry alive (but a notifier object read through `p.notifier()`
    // stays until control returns to the event loop, so a method can be called on it).
    // Rethrows the error of a plain entry whose builder threw.
    template <typename P>
    typename P::ReadResult read(const P& entry);

    // Calls `callback` with (next) or (const T* previous, const T& next) whenever the
    // entry's value changes (by operator== where the type has it), until the returned
    // handle is destroyed. Keeps the entry alive and up to date meanwhile.
    template <typename P, typename F>
    [[nodiscard]] Subscription listen(const P& entry, F callback, ListenOptions options = {});

    // Like listen, but the subscription ends when `context` is destroyed.
    template <typename P, typename F>
    void listen(const P& entry, QObject* context, F callback, ListenOptions options = {});

    // Marks the entry (or every member of a family) stale: watchers rebuild it now,
    // everyone else on next use. An asynchronous entry reloads keeping its value.
    template <typename P>
    void invalidate(const P& entry);

    // Invalidates, then reads the fresh value.
    template <typename P>
    typename P::ReadResult refresh(const P& entry) {
        invalidate(entry);
        return read(entry);
    }

    // Whether the entry currently exists in this container (was built and not disposed).
    template <typename P>
    bool exists(const P& entry) {
        return entry.existingIn(*this) != nullptr;
    }

    // The timers of this container (retries; entries such as a periodic tick use them).
    TimerService& timers() { return *m_timers; }

    // ---- Used by entry declarations and watchers; not for application code. ----

    // Groups changes: listeners run once, when the outermost scope ends.
    class Batch {
    public:
        explicit Batch(ProviderContainer& container);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ProviderContainer& m_container;
    };

    detail::ElementBase* findPlain(const void* id) const;
    detail::ElementBase& adoptPlain(const void* id, std::unique_ptr<detail::ElementBase> element);
    template <typename Arg>
    detail::FamilyStore<Arg>& familyStore(const void* familyId);
    detail::FamilyStoreBase* findFamily(const void* familyId) const;
    template <typename Arg>
    detail::ElementBase* findMember(const void* familyId, const Arg& arg);
    template <typename Arg>
    detail::ElementBase& adoptMember(const void* familyId, const Arg& arg,
                                     std::unique_ptr<detail::ElementBase> element);
    // Takes an element that no entry names (a screen watcher).
    detail::ElementBase& adoptLoose(std::unique_ptr<detail::ElementBase> element);
    std::shared_ptr<const void> overrideFor(const void* id) const;
    void enqueue(detail::ElementBase* element);
    void considerDisposal(detail::ElementBase* element);
    // Keeps an auto-disposed element until control returns to the event loop.
    void holdUntilIdle(detail::ElementBase& element);
    std::weak_ptr<void> aliveToken() const { return m_alive; }
    void checkThread() const { Q_ASSERT(QThread::currentThread() == m_thread); }

private:
    friend class detail::ElementBase;
    void drain();
    void forget(detail::ElementBase* element);

    std::unordered_map<const void*, std::shared_ptr<const void>> m_overrides;
    std::unordered_map<const void*, std::unique_ptr<detail::ElementBase>> m_plain;
    std::unordered_map<const void*, std::unique_ptr<detail::FamilyStoreBase>> m_families;
    std::unordered_map<detail::ElementBase*, std::unique_ptr<detail::ElementBase>> m_loose;
    std::vector<detail::ElementBase*> m_queue;
    std::vector<detail::ElementBase*> m_disposeCandidates;
    std::vector<detail::ElementBase*> m_buildStack;
    int m_batchDepth = 0;
    bool m_draining = false;
    bool m_destroying = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::vector<KeepAlive> m_idleHolds;
    std::unique_ptr<QObject> m_idle;
    std::unique_ptr<TimerService> m_ownTimers;
    TimerService* m_timers = nullptr;
    QThread* m_thread = nullptr;
};

// A listener's lifetime. Destroying (or cancelling) the handle removes the listener
// at once: its callback is never called afterwards. Move-only; inert when empty or
// when its container is gone.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_alive = std::move(other.m_alive);
            m_element = other.m_element;
            m_listener = std::move(other.m_listener);
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel();
    bool active() const { return m_listener && !m_alive.expired(); }

private:
    friend class ProviderContainer;
    friend class Ref;
    Subscription(std::weak_ptr<void> alive, detail::ElementBase* element,
                 std::unique_ptr<detail::ListenerBase> listener)
        : m_alive(std::move(alive)), m_element(element), m_listener(std::move(listener)) {}

    std::weak_ptr<void> m_alive;
    detail::ElementBase* m_element = nullptr;
    std::unique_ptr<detail::ListenerBase> m_listener;
};

// Holds an auto-disposed entry alive while it exists (e.g. across the co_awaits of an
// auto-disposed notifier's method). Move-only; inert when its container is gone.
class KeepAlive {
public:
    KeepAlive() = default;
    // Holds `element`, and `object` (a notifier) for as long as this handle exists.
    explicit KeepAlive(detail::ElementBase& element, std::shared_ptr<void> object = nullptr);
    KeepAlive(KeepAlive&& other) noexcept
        : m_alive(std::move(other.m_alive)),
          m_element(std::exchange(other.m_element, nullptr)),
          m_object(std::move(other.m_object)) {}
    KeepAlive& operator=(KeepAlive&& other) noexcept;
    ~KeepAlive() { reset(); }
    void reset();

private:
    std::weak_ptr<void> m_alive;
    detail::ElementBase* m_element = nullptr;
    std::shared_ptr<void> m_object;
};

// ---- template definitions ----

template <typename Arg>
detail::FamilyStore<Arg>& ProviderContainer::familyStore(const void* familyId) {
    auto& slot = m_families[familyId];
    if (!slot) slot = std::make_unique<detail::FamilyStore<Arg>>();
    return static_cast<detail::FamilyStore<Arg>&>(*slot);
}

template <typename Arg>
detail::ElementBase* ProviderContainer::findMember(const void* familyId, const Arg& arg) {
    auto it = m_families.find(familyId);
    if (it == m_families.end()) return nullptr;
    auto& elements = static_cast<detail::FamilyStore<Arg>&>(*it->second).elements;
    auto member = elements.find(arg);
    return member == elements.end() ? nullptr : member->second.get();
}

template <typename Arg>
detail::ElementBase& ProviderContainer::adoptMember(const void* familyId, const Arg& arg,
                                                    std::unique_ptr<detail::ElementBase> element) {
    auto* raw = element.get();
    raw->m_release = [this, familyId, arg] { familyStore<Arg>(familyId).elements.erase(arg); };
    familyStore<Arg>(familyId).elements.emplace(arg, std::move(element));
    return *raw;
}

template <typename P>
typename P::ReadResult ProviderContainer::read(const P& entry) {
    checkThread();
    Batch batch(*this);
    detail::ElementBase& element = entry.elementIn(*this);
    // Let an unused auto-disposed entry go afterwards, even when reading it throws.
    struct Release {
        ProviderContainer& container;
        detail::ElementBase& element;
        ~Release() { container.considerDisposal(&element); }
    } release{*this, element};
    element.ensureFresh();
    if constexpr (detail::holdsUntilIdle<P>()) holdUntilIdle(element);
    return entry.readValue(element);
}

template <typename P, typename F>
Subscription ProviderContainer::listen(const P& entry, F callback, ListenOptions options) {
    checkThread();
    Batch batch(*this);
    detail::ElementBase& element = entry.elementIn(*this);
    element.ensureFresh();
    std::unique_ptr<detail::ListenerBase> listener =
        entry.makeListener(std::move(callback), std::move(options.onError));
    element.addListener(listener.get());
    if (options.fireImmediately) {
        listener->fireNow(element);
    } else {
        listener->seenVersion = element.version();
        listener->prime(element);
    }
    return Subscription(m_alive, &element, std::move(listener));
}

namespace detail {
// Owns a subscription as a child of a context object, so it ends with the context.
class SubscriptionOwner final : public QObject {
public:
    SubscriptionOwner(QObject* parent, Subscription subscription)
        : QObject(parent), m_subscription(std::move(subscription)) {}

private:
    Subscription m_subscription;
};
}  // namespace detail

template <typename P, typename F>
void ProviderContainer::listen(const P& entry, QObject* context, F callback,
                               ListenOptions options) {
    Q_ASSERT(context);
    new detail::SubscriptionOwner(context, listen(entry, std::move(callback), std::move(options)));
}

template <typename P>
void ProviderContainer::invalidate(const P& entry) {
    checkThread();
    Batch batch(*this);
    entry.invalidateIn(*this);
}

}  // namespace quill::platform
