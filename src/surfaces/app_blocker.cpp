/*
 * Derives the blocking windows from the nudge windows and implements the blocker that only does
 * bookkeeping, finishing each task without waiting on anything.
 */
#include "surfaces/app_blocker.h"

#include "surfaces/nudges.h"

#include <algorithm>

namespace quill::surfaces {

std::vector<FocusWindow> focusWindows(const run::ActiveRun* run, double now) {
    std::vector<FocusWindow> windows;
    for (const auto& w : nudgeWindows(run, now)) windows.emplace_back(w.from, w.to);
    return windows;
}

// The coroutine's parameters are taken by value, so its frame keeps the run alive while the raw
// pointer is in use.
QCoro::Task<> NoAppBlocker::follow(run::RunPtr run, std::vector<std::string> apps, double now) {
    // An empty program list counts as no run; the plan is worked out and dropped.
    (void)focusWindows(apps.empty() ? nullptr : run.get(), now);
    co_return;
}

QCoro::Task<std::vector<run::BlockableApp>> NoAppBlocker::apps() {
    co_return m_apps;
}

QCoro::Task<std::vector<run::BlockAccess>> NoAppBlocker::missing() {
    co_return m_missing;
}

QCoro::Task<> NoAppBlocker::request(run::BlockAccess access) {
    m_requested.push_back(access);
    // Removes every equal entry and does nothing when there is none, so repeated requests are
    // harmless here yet each is recorded above.
    std::erase(m_missing, access);
    co_return;
}

}  // namespace quill::surfaces
