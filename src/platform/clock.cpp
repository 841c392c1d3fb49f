/*
 * Converts the system clock's tick count to seconds without dropping the fraction.
 */
#include "platform/clock.h"

#include <chrono>

namespace quill::platform {

double SystemClock::nowSeconds() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace quill::platform
