#pragma once

#include "features/common/screen_actions.h"

#include <QString>
#include <QWidget>

namespace quill::platform {
class ProviderContainer;
}

// What the cloud screens show while nobody is signed in. UI thread only.
namespace quill::features::common {

// What a screen of the signed-in account shows while nobody is signed in (signed
// out elsewhere while it stays open, or reached by an old address): `text`, the
// screen's own words for what signing in brings, and a "Sign in" button that opens
// sign-in. In a build without an account server there is nothing to sign in to: the
// note then says so and offers no button. Not a failure: nothing was asked of the
// server.
QWidget* signedOutNote(platform::ProviderContainer& container, Navigation navigation,
                       const QString& text, bool scrollable = false);

}  // namespace quill::features::common
