#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The desktop's programs as the program blocker sees them: which program owns
// the window in front, minimising a window, and the programs with an ordinary
// window open. A program is named by its executable's file name in lower case
// (the last part of /proc/<pid>/exe). UI thread only.
namespace quill::platform {

class X11Connection;

// The program of the window in front.
struct FrontProgram {
    std::string name;        // lower-case executable file name
    std::uint32_t window{};  // the window to minimise
    bool operator==(const FrontProgram&) const = default;
};

class ProgramWindows {
public:
    virtual ~ProgramWindows() = default;
    // The program of the active window; none when there is no active window, it
    // belongs to this process, or its process cannot be read (another user's).
    virtual std::optional<FrontProgram> front() = 0;
    // Asks the window manager to minimise the window.
    virtual void minimise(std::uint32_t window) = 0;
    // The distinct lower-case executable names that own a viewable, titled
    // top-level window that is not transient for another, in the order first met.
    // This process is left out.
    virtual std::vector<std::string> open() = 0;
    // Whether any window can be seen at all (false under Wayland or without X).
    virtual bool available() const = 0;
};

// The executable file name of a process in lower case, from /proc/<pid>/exe;
// none when the link cannot be read. Any thread.
std::optional<std::string> processExecutableName(unsigned pid);

// The windows of the X desktop, through a connection of their own.
class X11ProgramWindows final : public ProgramWindows {
public:
    explicit X11ProgramWindows(std::unique_ptr<X11Connection> connection);
    ~X11ProgramWindows() override;
    std::optional<FrontProgram> front() override;
    void minimise(std::uint32_t window) override;
    std::vector<std::string> open() override;
    bool available() const override { return true; }

private:
    std::optional<std::string> programOf(std::uint32_t window);

    std::unique_ptr<X11Connection> m_x;
    unsigned m_ownPid;
};

// Where no window is visible (a Wayland session, no X server): no front
// program, nothing listed, nothing minimised.
class NoProgramWindows final : public ProgramWindows {
public:
    std::optional<FrontProgram> front() override { return std::nullopt; }
    void minimise(std::uint32_t) override {}
    std::vector<std::string> open() override { return {}; }
    bool available() const override { return false; }
};

// The X desktop's windows, or NoProgramWindows under Wayland or without an X
// server. The caller owns the result.
std::unique_ptr<ProgramWindows> createProgramWindows();

}  // namespace quill::platform
