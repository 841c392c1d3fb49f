#pragma once

// The source of wall time for everything that needs "now". Code takes a Clock
// instead of reading the system time, so tests can move time by hand.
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
