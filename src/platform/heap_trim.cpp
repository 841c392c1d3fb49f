#include "platform/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quill::platform {

void releaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

HeapTrim::HeapTrim(TimerService& timers, std::function<void()> release, double settleSeconds)
    : m_timers(timers), m_release(std::move(release)), m_settle(settleSeconds) {}

void HeapTrim::settled() {
    m_wait = m_timers.singleShot(m_settle, [this] {
        ++m_releases;
        if (m_release) m_release();
    });
}

}  // namespace quill::platform
