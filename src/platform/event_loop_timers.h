#pragma once

#include "platform/timer_service.h"

namespace quill::platform {

namespace detail {
// How a delay is waited on a QTimer, whose interval is an int of milliseconds: the
// part to arm now and what is left for later.
struct TimerChunk {
    int nowMs;
    double laterMs;
};
TimerChunk nextTimerChunk(double remainingMs);
}  // namespace detail

// The real timers: precise QTimers of the calling thread's event loop (the UI
// thread). One-shot delays longer than a QTimer can hold (about 24.8 days) are waited
// in parts, so they still fire on time. The service holds no state; each Timer handle owns its
// QTimer, so the service may be destroyed before the handles it gave out.
class EventLoopTimers final : public TimerService {
public:
    Timer singleShot(double seconds, std::function<void()> callback) override;
    Timer periodic(double seconds, std::function<void()> callback) override;
};

}  // namespace quill::platform
