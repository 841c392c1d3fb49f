#pragma once

#include "platform/clock.h"

namespace quill::platform {

// A clock that only moves when told to. For tests.
class FakeClock final : public Clock {
public:
    explicit FakeClock(double now = 0) : m_now(now) {}
    double nowSeconds() const override { return m_now; }
    void set(double now) { m_now = now; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now;
};

}  // namespace quill::platform
