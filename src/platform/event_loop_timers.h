#pragma once

#include "platform/timer_service.h"

namespace quill::platform {

// The real timers: precise QTimers of the calling thread's event loop (the UI
// thread). The service holds no state; each Timer handle owns its QTimer, so the
// service may be destroyed before the handles it gave out.
class EventLoopTimers final : public TimerService {
public:
    Timer singleShot(double seconds, std::function<void()> callback) override;
    Timer periodic(double seconds, std::function<void()> callback) override;
};

}  // namespace quill::platform
