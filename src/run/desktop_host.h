#pragma once

#include "platform/state.h"

#include <QCoroTask>

#include <memory>

namespace quill::run {

// The desktop window host of the process, as the session runtime sees it.
// UI thread only.
class DesktopHost {
public:
    virtual ~DesktopHost() = default;
    // Puts the main window into full screen (true) or back (false), only while the
    // window is in its normal mode.
    virtual QCoro::Task<> setFullScreen(bool value) = 0;
};

// The desktop host; null where there is none. Start-up binds the desktop's.
inline const platform::Provider<std::shared_ptr<DesktopHost>> desktopHostProvider{
    [](platform::Ref&) -> std::shared_ptr<DesktopHost> { return nullptr; },
    {.name = "desktopHostProvider"}};

}  // namespace quill::run
