#pragma once

// How long a test waits for a real process, a socket or a page being loaded before
// it calls the wait hung. It bounds a hang, never a speed: on a machine running
// twice as many test programs as it has cores, a start of the program or of an
// interpreter can take tens of seconds, and a test must still pass there.
namespace quill::testsupport {

inline constexpr int kHangMs = 120'000;

}  // namespace quill::testsupport
