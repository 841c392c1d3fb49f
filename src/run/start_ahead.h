#pragma once

namespace quill::run {

// How far ahead of now a session's start may lie (a year and a day, in seconds). A
// start shared with others is refused beyond it, and a stored session that starts
// later is closed as ended when it is loaded: nobody waits a year for a session to
// begin, and such a session could be neither reached nor ended.
inline constexpr double kLatestStartAhead = 366 * 86400.0;

}  // namespace quill::run
