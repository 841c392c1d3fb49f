#pragma once

#include "platform/state_errors.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The untyped heart of the state container: the dependency graph between entries
// and its lazy, ordered recomputation. Nothing here is used directly by app code;
// see state.h for how to declare and use entries.
namespace quill::platform {

class ProviderContainer;
class Ref;

// How an asynchronous entry (future entry, async notifier) retries a failed load by
// itself: after `firstDelay` seconds, doubling each time up to `maxDelay`, at most
// `maxAttempts` times in a row. A success, an invalidation or a rebuild starts the
// count again. Stream entries and plain entries never retry.
struct RetryPolicy {
    int maxAttempts = 10;
    double firstDelay = 0.2;
    double maxDelay = 6.4;

    // No automatic retry: a failure stays until the entry is invalidated or rebuilt.
    static RetryPolicy none() { return {0, 0, 0}; }
    bool enabled() const { return maxAttempts > 0; }
    // Seconds to wait before retry number `attempt` (0 for the first retry).
    double delayFor(int attempt) const;
};

// Options of an entry, given where it is declared:
//     Provider<int> p{build, {.name = "p", .autoDispose = true}};
struct ProviderOptions {
    // Shown in error messages (dependency cycles); a string literal.
    const char* name = nullptr;
    // Disposed as soon as nothing watches or listens to it any more (its onDispose
    // callbacks run, a stream is cancelled, a pending load is dropped); the next use
    // builds it afresh. Otherwise it lives as long as the container.
    bool autoDispose = false;
    // For asynchronous entries: how a failed load is retried.
    RetryPolicy retry = {};
};

// Options of a listener: `fireImmediately` calls it at once with the current value
// (previous = nullptr); `onError` receives the error of a plain entry whose builder
// threw (without it the error is logged).
struct ListenOptions {
    bool fireImmediately = false;
    std::function<void(std::exception_ptr)> onError = {};
};

namespace detail {

class ElementBase;

// Logs an error that reached a listener without an error callback.
void reportUnhandled(const ElementBase& element, const std::exception_ptr& error);

// One callback on one element; typed subclasses deliver the value.
class ListenerBase {
public:
    virtual ~ListenerBase() = default;
    // Called after the element's value may have changed; delivers when its version moved.
    virtual void deliver(ElementBase& element) = 0;
    // Remembers the current value as the `previous` of the first change.
    virtual void prime(ElementBase& element) { (void)element; }
    // Delivers the current value at once (for fireImmediately), with no previous.
    void fireNow(ElementBase& element);
    std::uint64_t seenVersion = 0;
};

// The link between one build of an element and the Refs handed to it: cleared when
// the build is replaced or the element disposed, so a late Ref knows it is stale.
struct RefCore {
    ElementBase* element = nullptr;
    ProviderContainer* container = nullptr;
};

// Decides, for a watch through a selector, whether the selected part changed.
class SelectorBase {
public:
    virtual ~SelectorBase() = default;
    // Re-selects from the source's current value; true when the selection differs.
    virtual bool changed(ElementBase& source) = 0;
};

// The state of one entry in one container. Typed subclasses hold the value and run
// the builder; this class tracks sources, dependents, listeners and freshness.
class ElementBase {
public:
    ElementBase(ProviderContainer& container, const ProviderOptions& options);
    virtual ~ElementBase();
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    ProviderContainer& container() const { return m_container; }
    const char* name() const { return m_options.name ? m_options.name : "unnamed entry"; }
    const ProviderOptions& options() const { return m_options; }
    // Bumped each time the value really changes.
    std::uint64_t version() const { return m_version; }
    bool disposed() const { return m_disposed; }

    // Brings the value up to date: rebuilds when a source changed (checking sources
    // first, in dependency order), else does nothing. Throws DependencyCycleError
    // when this element is already being built further up the stack.
    void ensureFresh();
    // Marks the value stale so that the next use rebuilds it (listeners: at once).
    void invalidate();
    // Records that this element (during its build, or later from its Ref) depends on
    // `source`; with a selector, only changes of the selection count.
    void addSource(ElementBase& source, std::unique_ptr<SelectorBase> selector);
    // Runs `callback` when the current build is replaced or the element disposed.
    void addDisposer(std::function<void()> callback);

    void addListener(ListenerBase* listener);
    // Removes and destroys the listener; while listeners are being called (perhaps
    // this very one) it is destroyed when the delivery ends.
    void removeListener(std::unique_ptr<ListenerBase> listener);
    bool hasListeners() const { return m_listenerCount > 0; }
    // Calls every listener whose seen version is behind.
    void deliverToListeners();

    // Keeps an auto-disposed element alive while the count is above zero.
    void retain() { ++m_keepAlive; }
    void release();

    // True when an auto-disposed element has nobody left: no listener, dependent or hold.
    bool unused() const;

protected:
    // Runs the builder with `ref` and stores the result through the typed setters.
    // Must not throw: a failing builder stores its error.
    virtual void performBuild(Ref& ref) = 0;
    // Typed clean-up when disposed (cancel a stream, drop a pending load).
    virtual void onDisposed() {}
    // Eager elements (screen watchers) rebuild in every flush that marks them.
    void setEager(bool eager) { m_eager = eager; }
    // Records a real change of the value: bumps the version, marks the dependents
    // stale and queues the listeners. Called by the typed setters.
    void changed();

private:
    friend class quill::platform::ProviderContainer;
    enum class Freshness { Clean, Check, Dirty };
    struct Edge {
        ElementBase* source;
        std::uint64_t seen;
        std::unique_ptr<SelectorBase> selector;
    };

    void rebuild();
    void retireBuild();
    void markCheck();
    void removeDependent(ElementBase* dependent);
    void dispose();

    ProviderContainer& m_container;
    ProviderOptions m_options;
    Freshness m_freshness = Freshness::Dirty;
    bool m_building = false;
    bool m_disposed = false;
    bool m_eager = false;
    bool m_queued = false;
    std::uint64_t m_version = 0;
    int m_keepAlive = 0;
    std::vector<Edge> m_sources;
    std::vector<Edge> m_previousSources;     // during a rebuild: the last build's edges
    std::vector<ElementBase*> m_dependents;  // one occurrence per edge
    std::vector<ListenerBase*> m_listeners;  // nullptr = removed while delivering
    int m_listenerCount = 0;
    int m_delivering = 0;
    std::vector<std::unique_ptr<ListenerBase>> m_removedWhileDelivering;
    std::vector<std::function<void()>> m_disposers;
    std::shared_ptr<RefCore> m_ref;
    // Set by the container when it takes ownership: removes and destroys this element.
    std::function<void()> m_release;
};

}  // namespace detail
}  // namespace quill::platform
