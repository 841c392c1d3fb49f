#pragma once

#include "platform/timer_service.h"

#include <functional>

// Gives the heap's free pages back to the system once the program has settled after a
// change: start-up and a newly opened screen free much of what they built on the way
// (parsed documents, measured texts, images of the screen left), and the allocator
// would keep those pages resident for good. UI thread only.
namespace quill::platform {

// Returns the free pages of every heap of the process to the system (glibc's
// malloc_trim; nothing where the allocator has no such call), then the idle pages of
// the program's own code (releaseIdleCode).
void releaseFreeHeap();

// Gives back the resident pages of the code and read-only data of the file that holds
// the program (the application library), which start-up or the screen left ran and the
// screen on show may not run again: the kernel keeps them in its file cache and maps a
// page in again when it runs. Only the file's mappings that are not writable are
// advised, and the advice (MADV_PAGEOUT) never drops data. Linux only; returns how many
// mappings were advised.
int releaseIdleCode();

class HeapTrim {
public:
    // `release` runs `settleSeconds` after the last call of settled(); `timers` must
    // outlive this object.
    explicit HeapTrim(TimerService& timers, std::function<void()> release = releaseFreeHeap,
                      double settleSeconds = 3.0);

    // Something changed (a frame, a screen): the release waits for quiet again.
    void settled();
    // How many times the pages were released (for tests).
    int releases() const { return m_releases; }

private:
    TimerService& m_timers;
    std::function<void()> m_release;
    double m_settle;
    Timer m_wait;
    int m_releases = 0;
};

}  // namespace quill::platform
