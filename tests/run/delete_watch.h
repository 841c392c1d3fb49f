#pragma once

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

namespace runtest {

// Notes every name that disappears from a folder (deleted, or moved away), so a
// test can tell a replacement in one step from a delete followed by a rename.
class DeleteWatch {
public:
    explicit DeleteWatch(const QString& folder) {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                              IN_DELETE | IN_MOVED_FROM);
    }
    ~DeleteWatch() {
        if (m_fd >= 0) close(m_fd);
    }
    DeleteWatch(const DeleteWatch&) = delete;
    DeleteWatch& operator=(const DeleteWatch&) = delete;

    bool ok() const { return m_fd >= 0; }

    // The names that went away since the watch began.
    std::set<std::string> gone() {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) m_gone.insert(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_gone;
    }

private:
    int m_fd = -1;
    std::set<std::string> m_gone;
};

}  // namespace runtest
