#pragma once

#include "features/common/screen_actions.h"

#include <QWidget>

// What the cloud screens show while nobody is signed in. UI thread only.
namespace quill::features::common {

// What a screen of the signed-in account shows while nobody is signed in (signed
// out elsewhere while it stays open, or reached by an old address): the note that
// signing in brings the cloud features, and a "Sign in" button that opens sign-in.
// Not a failure: nothing was asked of the server.
QWidget* signedOutNote(Navigation navigation, bool scrollable = false);

}  // namespace quill::features::common
