#pragma once

#include <QDateTime>

// Conversions between epoch seconds and local date-times, and the wall clock in
// the form that every time source of the program uses.
namespace quill::util {

// The local date-time of epoch seconds, rounded to the nearest millisecond.
// Throws std::range_error for a time more than 8,640,000,000,000,000 ms from the
// epoch (or not a number). Any thread.
QDateTime fromEpochSeconds(double seconds);

// Whether fromEpochSeconds can take `seconds`. Any thread.
bool fitsDateTime(double seconds);

// The current wall-clock time in epoch seconds, moving in whole milliseconds
// (microseconds divided by 1,000 and rounded down, then divided by 1,000.0). Any
// thread.
double nowSeconds();

// The current wall-clock time in whole milliseconds since the epoch, rounded
// down. Any thread.
int64_t nowMilliseconds();

}  // namespace quill::util
