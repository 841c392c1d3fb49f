#pragma once

// The source of wall time for everything that needs "now". Code takes a Clock
// instead of reading the system time, so tests can move time by hand (the
// test-support library's FakeClock).
namespace quill::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch, with a fraction.
    virtual double nowSeconds() const = 0;
};

// The real wall clock.
class SystemClock final : public Clock {
public:
    double nowSeconds() const override;
};

}  // namespace quill::platform
