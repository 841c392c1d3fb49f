#pragma once

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// The tray's tooltip and context menu as one immutable value that compares by
// content, so the shell sends it to the host only when something visible
// changed. The host shows it (NativeDesktopHost::setTray) and reports clicked
// items by their TrayAction.
namespace quill::desktop {

// What a menu item does. The name of each value is the item's key in the
// host's menu, so the names are part of the host's contract.
enum class TrayAction { pauseResume, skip, end, startLast, mini, open, update, quit };

inline constexpr TrayAction kTrayActions[] = {
    TrayAction::pauseResume, TrayAction::skip, TrayAction::end,    TrayAction::startLast,
    TrayAction::mini,        TrayAction::open, TrayAction::update, TrayAction::quit};

constexpr std::string_view nameOf(TrayAction action) {
    switch (action) {
        case TrayAction::pauseResume:
            return "pauseResume";
        case TrayAction::skip:
            return "skip";
        case TrayAction::end:
            return "end";
        case TrayAction::startLast:
            return "startLast";
        case TrayAction::mini:
            return "mini";
        case TrayAction::open:
            return "open";
        case TrayAction::update:
            return "update";
        case TrayAction::quit:
            return "quit";
    }
    return "open";
}

// The action with this name; none for any other text.
inline std::optional<TrayAction> trayActionNamed(std::string_view name) {
    for (TrayAction a : kTrayActions) {
        if (nameOf(a) == name) return a;
    }
    return std::nullopt;
}

// One menu line: without an action it is a disabled line that only carries text.
struct TrayItem {
    QString label;
    std::optional<TrayAction> action;
    bool operator==(const TrayItem&) const = default;
};

// The tooltip and the menu; an empty entry is a separator line.
struct TrayView {
    QString tooltip;
    std::vector<std::optional<TrayItem>> items;
    bool operator==(const TrayView&) const = default;
};

}  // namespace quill::desktop
