#pragma once

#include "platform/state.h"

// Whether this build has an account server at all, for screens that only need to know
// whether to offer sign-in and other cloud actions. UI thread.
namespace quill::cloud {

// Whether the client has an account server to talk to: false in a build whose API
// base address is empty, where every request fails unsent. Screens offer no sign-in
// or other cloud action then.
extern const platform::Provider<bool> accountServerProvider;

}  // namespace quill::cloud
