/*
 * Gives memory back to the system in two steps, free heap pages first and then non-writable pages
 * of the loaded file, and holds that work off until things are quiet. Each settled() call starts a
 * new timer, whose callback counts the release and runs the stored function.
 */
#include "platform/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#endif

namespace quill::platform {

void releaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    releaseIdleCode();
}

int releaseIdleCode() {
#if defined(__linux__)
#ifndef MADV_PAGEOUT
    constexpr int MADV_PAGEOUT = 21;  // Linux 5.4; older kernels refuse it, which is fine
#endif
    Dl_info info{};
    // The function's own address leads to the loaded file that contains it, whether a library or
    // the executable.
    if (dladdr(reinterpret_cast<void*>(&releaseIdleCode), &info) == 0 || !info.dli_fbase) return 0;
    const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    struct Mapping {
        std::uintptr_t from = 0, to = 0;
        std::string perms, device;
        unsigned long long inode = 0;
    };
    std::vector<Mapping> mappings;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::string range, offset;
        Mapping m;
        if (!(in >> range >> m.perms >> offset >> m.device >> m.inode)) continue;
        const auto dash = range.find('-');
        if (dash == std::string::npos) continue;
        // The bounds are hexadecimal without a prefix: "1000-3000" gives 0x1000 and 0x3000, a
        // length of 8192 bytes.
        m.from = std::stoull(range.substr(0, dash), nullptr, 16);
        m.to = std::stoull(range.substr(dash + 1), nullptr, 16);
        mappings.push_back(std::move(m));
    }
    // The file is the one mapped at the library's base address.
    const Mapping* file = nullptr;
    for (const Mapping& m : mappings)
        if (m.from <= base && base < m.to && m.inode != 0) file = &m;
    if (!file) return 0;
    int advised = 0;
    for (const Mapping& m : mappings) {
        // Inode numbers are unique only within one device, so both must match. "r-xp" passes,
        // while "rw-p" is skipped for its second character.
        if (m.inode != file->inode || m.device != file->device || m.perms.size() < 2 ||
            m.perms[1] == 'w')
            continue;
        if (madvise(reinterpret_cast<void*>(m.from), m.to - m.from, MADV_PAGEOUT) == 0) ++advised;
    }
    return advised;
#else
    return 0;
#endif
}

HeapTrim::HeapTrim(TimerService& timers, std::function<void()> release, double settleSeconds)
    : m_timers(timers), m_release(std::move(release)), m_settle(settleSeconds) {}

void HeapTrim::settled() {
    // The new timer replaces the one in m_wait, restarting the wait: with 3 seconds, calls at 0
    // and 2 release at 5.
    m_wait = m_timers.singleShot(m_settle, [this] {
        ++m_releases;
        if (m_release) m_release();
    });
}

}  // namespace quill::platform
