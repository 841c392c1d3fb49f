#pragma once

#include "platform/provider_container.h"

#include <memory>

namespace quill::platform {

// A handle on a container that does not keep it alive. Work that may outlive the
// container it serves (a callback a binding hands to a service, a coroutine left
// running) captures this instead of a raw pointer and asks get() before each use
// and after every co_await: null once the container's destruction has begun (its
// onDispose callbacks already see it gone). Copyable; the empty handle is always
// null. UI thread only.
class WeakContainer {
public:
    WeakContainer() = default;
    explicit WeakContainer(ProviderContainer& container)
        : m_alive(container.aliveToken()), m_container(&container) {}

    // The container while it lives, else null. Not owned.
    ProviderContainer* get() const { return m_alive.expired() ? nullptr : m_container; }

private:
    std::weak_ptr<void> m_alive;
    ProviderContainer* m_container = nullptr;
};

}  // namespace quill::platform
