/*
 * Finds which programs own the desktop's windows by going from a window to its process id and from
 * there to the executable's name. front() and open() share that path through programOf(), and a
 * window whose owner cannot be named is left out.
 */
#include "platform/program_windows.h"

#include "platform/x11_connection.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <string>

namespace quill::platform {

std::optional<std::string> processExecutableName(unsigned pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[4096];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink() cuts a long target off silently, so a completely filled buffer is treated as
    // unreadable.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    std::string path(buffer, static_cast<size_t>(n));
    // A program whose file was replaced while it runs (an upgrade) still counts.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        // For example, "/opt/x/Player (deleted)" becomes "/opt/x/Player" and ends up as "player".
        path.resize(path.size() - deleted.size());
    }
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return std::nullopt;
    // tolower() is undefined for negative values, hence the unsigned char parameter.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

X11ProgramWindows::X11ProgramWindows(std::unique_ptr<X11Connection> connection)
    : m_x(std::move(connection)), m_ownPid(static_cast<unsigned>(::getpid())) {}

X11ProgramWindows::~X11ProgramWindows() = default;

std::optional<std::string> X11ProgramWindows::programOf(std::uint32_t window) {
    const auto pid = m_x->windowPid(window);
    // Leaving out this process here keeps it from both front() and open().
    if (!pid || *pid == 0 || *pid == m_ownPid) return std::nullopt;
    return processExecutableName(*pid);
}

std::optional<FrontProgram> X11ProgramWindows::front() {
    const auto window = m_x->activeWindow();
    if (!window) return std::nullopt;
    auto name = programOf(*window);
    if (!name) return std::nullopt;
    return FrontProgram{std::move(*name), *window};
}

void X11ProgramWindows::minimise(std::uint32_t window) {
    m_x->iconify(window);
}

std::vector<std::string> X11ProgramWindows::open() {
    std::vector<std::string> names;
    for (const xcb_window_t window : m_x->clientList()) {
        if (!m_x->isViewable(window) || m_x->transientFor(window) ||
            m_x->windowName(window).empty()) {
            continue;
        }
        auto name = programOf(window);
        // A program with several windows is listed once, at the place of its first; the linear
        // search keeps that order.
        if (name && std::find(names.begin(), names.end(), *name) == names.end()) {
            names.push_back(std::move(*name));
        }
    }
    return names;
}

std::unique_ptr<ProgramWindows> createProgramWindows() {
    // Checked before connecting, because an X server may also run inside a Wayland session and
    // would know only the X programs' windows.
    if (!isWaylandSession()) {
        if (auto x = X11Connection::open()) {
            return std::make_unique<X11ProgramWindows>(std::move(x));
        }
    }
    return std::make_unique<NoProgramWindows>();
}

}  // namespace quill::platform
