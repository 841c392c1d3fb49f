/*
 * Owns the elements behind the entries and decides when they are refreshed, when listeners run and
 * when elements are destroyed. Changes put elements in m_queue or m_disposeCandidates; the end of
 * the outermost Batch, or considerDisposal() outside a batch, calls drain(), which works until
 * both are empty. An element that is no longer used leaves through forget(), whose release closure
 * erases it from the map that owns it. Subscription and KeepAlive hold raw element pointers, so
 * they check a weak token first in case the container is gone.
 */
#include "platform/provider_container.h"

#include "platform/event_loop_timers.h"

#include <algorithm>

namespace quill::platform {

ProviderContainer::ProviderContainer(std::vector<Override> overrides, TimerService* timers)
    : m_idle(std::make_unique<QObject>()), m_timers(timers), m_thread(QThread::currentThread()) {
    // When two overrides name the same id, the later one wins.
    for (auto& o : overrides) m_overrides[o.id] = std::move(o.recipe);
    if (!m_timers) {
        m_ownTimers = std::make_unique<EventLoopTimers>();
        m_timers = m_ownTimers.get();
    }
}

ProviderContainer::~ProviderContainer() {
    checkThread();
    m_destroying = true;
    // Expires the token of the outstanding handles, so a Subscription or KeepAlive dropped by a
    // callback below no longer touches its element.
    m_alive.reset();
    // Run every entry's clean-up before any element is destroyed, so that no
    // callback meets a freed neighbour.
    std::vector<detail::ElementBase*> all;
    for (auto& [id, element] : m_plain) all.push_back(element.get());
    for (auto& [id, store] : m_families) {
        for (auto* element : store->members()) all.push_back(element);
    }
    for (auto& [ptr, element] : m_loose) all.push_back(ptr);
    for (auto* element : all) {
        element->m_disposed = true;
        element->retireBuild();
        element->onDisposed();
    }
    m_idleHolds.clear();  // inert now: the container is going
    m_idle.reset();       // drops a pending release
    m_loose.clear();
    m_families.clear();
    m_plain.clear();
}

ProviderContainer::Batch::Batch(ProviderContainer& container) : m_container(container) {
    m_container.checkThread();
    ++m_container.m_batchDepth;
}

ProviderContainer::Batch::~Batch() {
    // With two nested scopes, the end of the inner one takes the depth from 2 to 1 and does
    // nothing; the outer one reaches 0 and drains.
    if (--m_container.m_batchDepth == 0) m_container.drain();
}

detail::ElementBase* ProviderContainer::findPlain(const void* id) const {
    auto it = m_plain.find(id);
    return it == m_plain.end() ? nullptr : it->second.get();
}

detail::ElementBase& ProviderContainer::adoptPlain(const void* id,
                                                   std::unique_ptr<detail::ElementBase> element) {
    auto* raw = element.get();
    raw->m_release = [this, id] { m_plain.erase(id); };
    // emplace() keeps an entry that is already there, which would leave raw dangling, so the id
    // must be looked up first, as Descriptor::elementIn() does.
    m_plain.emplace(id, std::move(element));
    return *raw;
}

detail::FamilyStoreBase* ProviderContainer::findFamily(const void* familyId) const {
    auto it = m_families.find(familyId);
    return it == m_families.end() ? nullptr : it->second.get();
}

detail::ElementBase& ProviderContainer::adoptLoose(std::unique_ptr<detail::ElementBase> element) {
    auto* raw = element.get();
    raw->m_release = [this, raw] { m_loose.erase(raw); };
    m_loose.emplace(raw, std::move(element));
    return *raw;
}

std::shared_ptr<const void> ProviderContainer::overrideFor(const void* id) const {
    auto it = m_overrides.find(id);
    return it == m_overrides.end() ? nullptr : it->second;
}

void ProviderContainer::enqueue(detail::ElementBase* element) {
    if (element->m_queued || m_destroying) return;
    // The flag keeps an element to one live slot; drain() clears it before the refresh, so a later
    // change can queue the element again.
    element->m_queued = true;
    m_queue.push_back(element);
}

void ProviderContainer::considerDisposal(detail::ElementBase* element) {
    if (m_destroying || !element->unused()) return;
    if (std::find(m_disposeCandidates.begin(), m_disposeCandidates.end(), element) ==
        m_disposeCandidates.end()) {
        // Only a candidate: drain() asks unused() again, since a new watcher may arrive before the
        // batch ends.
        m_disposeCandidates.push_back(element);
    }
    if (m_batchDepth == 0) drain();
}

void ProviderContainer::holdUntilIdle(detail::ElementBase& element) {
    if (!element.options().autoDispose || m_destroying) return;
    m_idleHolds.emplace_back(element);
    if (m_idleHolds.size() > 1) return;  // a release is already on its way
    QMetaObject::invokeMethod(
        m_idle.get(),
        [this] {
            // Declared before holds and so destroyed after it: the releases all happen first, then
            // the end of the batch disposes what they left unused.
            Batch batch(*this);
            auto holds = std::move(m_idleHolds);
            m_idleHolds.clear();
        },
        Qt::QueuedConnection);
}

void ProviderContainer::drain() {
    if (m_draining || m_destroying) return;
    m_draining = true;
    // Listeners and watchers first (in the order their entries went stale), then
    // disposal of whatever nobody uses any more; repeat while either made more work.
    while (!m_queue.empty() || !m_disposeCandidates.empty()) {
        // Goes by index because a refresh or a listener may append to m_queue, which would
        // invalidate iterators.
        for (std::size_t i = 0; i < m_queue.size(); ++i) {
            detail::ElementBase* element = m_queue[i];
            // forget() blanks the slot of an element that was queued and then disposed.
            if (!element) continue;
            element->m_queued = false;
            // One failing entry must not stop the others; an exception escaping here would also
            // leave m_draining set, and later drains would return at once.
            try {
                element->ensureFresh();
            } catch (...) {
                detail::reportUnhandled(*element, std::current_exception());
            }
            if (element->hasListeners()) element->deliverToListeners();
        }
        m_queue.clear();
        while (!m_disposeCandidates.empty()) {
            detail::ElementBase* element = m_disposeCandidates.back();
            m_disposeCandidates.pop_back();
            if (element->unused()) forget(element);
        }
    }
    m_draining = false;
}

void ProviderContainer::forget(detail::ElementBase* element) {
    // Nobody may find it while it is being disposed.
    std::replace(m_queue.begin(), m_queue.end(), element,
                 static_cast<detail::ElementBase*>(nullptr));
    element->dispose();
    // Disposal may have listed the element again, and that pointer would dangle after the release.
    std::erase(m_disposeCandidates, element);
    // Moved out first because calling it destroys the element, and m_release with it.
    auto release = std::move(element->m_release);
    if (release) release();
}

// ---- handles ----

void Subscription::cancel() {
    if (!m_listener) return;
    // Once the token has expired the element may be destroyed, so only the handle's own state is
    // cleared.
    if (!m_alive.expired()) {
        m_element->container().checkThread();
        ProviderContainer::Batch batch(m_element->container());
        m_element->removeListener(std::move(m_listener));
    }
    m_listener.reset();
    m_element = nullptr;
}

KeepAlive::KeepAlive(detail::ElementBase& element, std::shared_ptr<void> object)
    : m_alive(element.container().aliveToken()), m_element(&element), m_object(std::move(object)) {
    element.retain();
}

KeepAlive& KeepAlive::operator=(KeepAlive&& other) noexcept {
    if (this != &other) {
        reset();
        m_alive = std::move(other.m_alive);
        m_element = std::exchange(other.m_element, nullptr);
        m_object = std::move(other.m_object);
    }
    return *this;
}

void KeepAlive::reset() {
    if (m_element && !m_alive.expired()) {
        ProviderContainer::Batch batch(m_element->container());
        m_element->release();
    }
    m_element = nullptr;
    m_object.reset();
}

}  // namespace quill::platform
