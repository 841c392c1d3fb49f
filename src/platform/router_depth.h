#pragma once

#include <cstddef>

namespace quill::platform {

// The most pages the router's overlay holds above the shell. A push past it drops
// the oldest overlay page (a handler waiting for that page's result gets an empty
// value), so links opened one after another cannot pile up pages without end.
inline constexpr size_t kMaxPageDepth = 16;

}  // namespace quill::platform
