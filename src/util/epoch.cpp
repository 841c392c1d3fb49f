/*
 * Converts epoch seconds to local date-times and reads the system clock, both by way of whole
 * milliseconds.
 */
#include "util/epoch.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace quill::util {

bool fitsDateTime(double seconds) {
    constexpr double kLimitMs = 8'640'000'000'000'000.0;
    return std::fabs(std::round(seconds * 1000.0)) <= kLimitMs;  // false for NaN
}

QDateTime fromEpochSeconds(double seconds) {
    // Checked before the cast below, since casting an out-of-range double to an integer is
    // undefined.
    if (!fitsDateTime(seconds)) {
        throw std::range_error("time is outside the range of a date-time");
    }
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::round(seconds * 1000.0)));
}

int64_t nowMilliseconds() {
    using namespace std::chrono;
    // Integer division rounds toward zero, so negative values take another path: -1500 µs gives
    // -(2499 / 1000) = -2 ms.
    const int64_t micros =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Rounded down, also before the epoch.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

double nowSeconds() {
    return static_cast<double>(nowMilliseconds()) / 1000.0;
}

}  // namespace quill::util
