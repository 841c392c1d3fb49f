#pragma once

#include "platform/fake_clock.h"
#include "platform/timer_service.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace quill::platform {

// Timers for tests, driven by a FakeClock. Nothing fires until the test calls
// advance(), which moves the clock forward and fires every timer that falls due,
// in time order (timers due at the same moment in the order they were armed), with
// the clock set to each timer's due time while its callback runs.
//
//     FakeClock clock(1000);
//     FakeTimers timers(clock);
//     Timer t = timers.periodic(0.25, [&] { ++ticks; });
//     timers.advance(1.0);   // ticks == 4, clock.nowSeconds() == 1001
//
// The clock is not owned and must outlive the service; handles may outlive both.
class FakeTimers final : public TimerService {
public:
    explicit FakeTimers(FakeClock& clock);
    ~FakeTimers() override;
    FakeTimers(const FakeTimers&) = delete;
    FakeTimers& operator=(const FakeTimers&) = delete;

    Timer singleShot(double seconds, std::function<void()> callback) override;
    Timer periodic(double seconds, std::function<void()> callback) override;

    // Moves the clock forward by `seconds`, firing what falls due on the way.
    void advance(double seconds);
    // How many timers are armed.
    int pending() const;
    // Seconds until the next timer fires, or a negative number when none is armed.
    double nextDue() const;

    struct State;

private:
    FakeClock& m_clock;
    std::shared_ptr<State> m_state;
};

}  // namespace quill::platform
