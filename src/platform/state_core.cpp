#include "platform/state_core.h"

#include "platform/provider_container.h"
#include "platform/ref.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <string>

namespace quill::platform {

double RetryPolicy::delayFor(int attempt) const {
    return std::min(maxDelay, firstDelay * std::pow(2.0, std::max(0, attempt)));
}

namespace detail {

void reportUnhandled(const ElementBase& element, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("State entry %s failed: %s", element.name(), e.what());
    } catch (...) {
        qWarning("State entry %s failed", element.name());
    }
}

void ListenerBase::fireNow(ElementBase& element) {
    seenVersion = element.version() - 1;
    deliver(element);
}

ElementBase::ElementBase(ProviderContainer& container, const ProviderOptions& options)
    : m_container(container), m_options(options) {}

ElementBase::~ElementBase() {
    if (m_ref) m_ref->element = nullptr;
}

void ElementBase::ensureFresh() {
    if (m_building) {
        std::string message = "Dependency cycle: ";
        auto& stack = m_container.m_buildStack;
        auto start = std::find(stack.begin(), stack.end(), this);
        for (auto it = start; it != stack.end(); ++it) {
            message += (*it)->name();
            message += " -> ";
        }
        message += name();
        throw DependencyCycleError(message);
    }
    if (m_freshness == Freshness::Clean) return;
    if (m_freshness == Freshness::Check) {
        // Bring the sources up to date first, in order; rebuild only when one of
        // them really changed (or its selected part did).
        for (std::size_t i = 0; i < m_sources.size(); ++i) {
            Edge& edge = m_sources[i];
            edge.source->ensureFresh();
            if (edge.source->m_version == edge.seen) continue;
            edge.seen = edge.source->m_version;
            if (edge.selector && !edge.selector->changed(*edge.source)) continue;
            m_freshness = Freshness::Dirty;
            break;
        }
        if (m_freshness == Freshness::Check) {
            m_freshness = Freshness::Clean;
            return;
        }
    }
    rebuild();
}

void ElementBase::rebuild() {
    retireBuild();
    m_previousSources = std::move(m_sources);
    m_sources.clear();
    m_ref = std::make_shared<RefCore>(RefCore{this, &m_container});
    m_freshness = Freshness::Clean;
    m_building = true;
    m_container.m_buildStack.push_back(this);
    Ref ref(m_ref);
    performBuild(ref);
    m_container.m_buildStack.pop_back();
    m_building = false;
    // Edges that the new build did not take over are let go (the source may be
    // disposed when nobody else uses it).
    std::vector<Edge> dropped = std::move(m_previousSources);
    m_previousSources.clear();
    for (Edge& edge : dropped) {
        if (edge.source) edge.source->removeDependent(this);
    }
    // A source that changed while this build ran makes it stale again.
    if (m_freshness != Freshness::Clean && (m_eager || hasListeners())) m_container.enqueue(this);
    // Its last user may have let go while it was building.
    m_container.considerDisposal(this);
}

void ElementBase::retireBuild() {
    if (m_ref) {
        m_ref->element = nullptr;
        m_ref.reset();
    }
    auto disposers = std::move(m_disposers);
    m_disposers.clear();
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            reportUnhandled(*this, std::current_exception());
        }
    }
}

void ElementBase::invalidate() {
    // The build under way is the fresh one; marking it stale would rebuild it forever.
    if (m_building) return;
    const bool wasClean = m_freshness == Freshness::Clean;
    m_freshness = Freshness::Dirty;
    if (m_eager || hasListeners()) m_container.enqueue(this);
    if (wasClean) {
        for (ElementBase* dependent : m_dependents) dependent->markCheck();
    }
}

void ElementBase::markCheck() {
    if (m_freshness != Freshness::Clean) return;
    m_freshness = Freshness::Check;
    if (m_eager || hasListeners()) m_container.enqueue(this);
    for (ElementBase* dependent : m_dependents) dependent->markCheck();
}

void ElementBase::changed() {
    ++m_version;
    for (ElementBase* dependent : m_dependents) dependent->markCheck();
    if (hasListeners()) m_container.enqueue(this);
}

void ElementBase::addSource(ElementBase& source, std::unique_ptr<SelectorBase> selector) {
    if (m_disposed) return;
    if (!selector) {
        for (const Edge& edge : m_sources) {
            if (edge.source == &source && !edge.selector) return;
        }
    }
    // A rebuild that watches a source again takes over the old edge, so the source's
    // list of dependents is left alone (cheap for sources with many watchers).
    for (Edge& old : m_previousSources) {
        if (old.source == &source) {
            old.source = nullptr;
            m_sources.push_back(Edge{&source, source.m_version, std::move(selector)});
            return;
        }
    }
    m_sources.push_back(Edge{&source, source.m_version, std::move(selector)});
    source.m_dependents.push_back(this);
}

void ElementBase::removeDependent(ElementBase* dependent) {
    auto it = std::find(m_dependents.begin(), m_dependents.end(), dependent);
    if (it != m_dependents.end()) m_dependents.erase(it);
    m_container.considerDisposal(this);
}

void ElementBase::addDisposer(std::function<void()> callback) {
    m_disposers.push_back(std::move(callback));
}

void ElementBase::addListener(ListenerBase* listener) {
    m_listeners.push_back(listener);
    ++m_listenerCount;
}

void ElementBase::removeListener(std::unique_ptr<ListenerBase> listener) {
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener.get());
    if (it == m_listeners.end()) return;
    --m_listenerCount;
    if (m_delivering > 0) {
        *it = nullptr;  // compacted when the delivery ends
        m_removedWhileDelivering.push_back(std::move(listener));
    } else {
        m_listeners.erase(it);
    }
    m_container.considerDisposal(this);
}

void ElementBase::deliverToListeners() {
    ++m_delivering;
    // Listeners added during this delivery have seen the current version already.
    const std::size_t count = m_listeners.size();
    for (std::size_t i = 0; i < count && !m_disposed; ++i) {
        ListenerBase* listener = m_listeners[i];
        if (!listener) continue;
        try {
            listener->deliver(*this);
        } catch (...) {
            reportUnhandled(*this, std::current_exception());
        }
    }
    if (--m_delivering == 0) {
        std::erase(m_listeners, nullptr);
        m_removedWhileDelivering.clear();
        // A listener that left during the delivery may have been the last one.
        m_container.considerDisposal(this);
    }
}

void ElementBase::release() {
    if (--m_keepAlive == 0) m_container.considerDisposal(this);
}

bool ElementBase::unused() const {
    return m_options.autoDispose && !m_disposed && !m_building && m_delivering == 0 &&
           m_listenerCount == 0 && m_dependents.empty() && m_keepAlive == 0;
}

void ElementBase::dispose() {
    m_disposed = true;
    retireBuild();
    onDisposed();
    for (Edge& edge : m_sources) edge.source->removeDependent(this);
    m_sources.clear();
}

}  // namespace detail

// ---- Ref ----

detail::ElementBase& Ref::element() const {
    if (!mounted()) throw DisposedRefError("The state entry was rebuilt or disposed");
    return *m_core->element;
}

ProviderContainer& Ref::container() const {
    return element().container();
}

void Ref::invalidateSelf() const {
    detail::ElementBase& self = element();
    ProviderContainer::Batch batch(self.container());
    self.invalidate();
}

void Ref::onDispose(std::function<void()> callback) const {
    element().addDisposer(std::move(callback));
}

KeepAlive Ref::keepAlive() const {
    return KeepAlive(element());
}

}  // namespace quill::platform
