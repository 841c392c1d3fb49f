#pragma once

#include "platform/state.h"

// Whether the desktop sidebar shows its tabs (the window is wide; full screen does
// not change it). The desktop layout sets it; the home shell watches it and hides its
// own tab bar while it is true. False off the desktop. UI thread only.
namespace quill::features::common {

class DesktopSidebarNotifier final : public platform::Notifier<bool> {
public:
    void set(bool showing) { setState(showing); }

protected:
    bool build() override { return false; }
};

inline const platform::NotifierProvider<DesktopSidebarNotifier> desktopSidebarProvider{
    {.name = "desktopSidebarProvider"}};

}  // namespace quill::features::common
