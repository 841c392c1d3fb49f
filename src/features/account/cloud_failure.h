#pragma once

#include "features/common/screen_actions.h"

#include <QString>
#include <QWidget>

#include <exception>

// How the account screens show a failed request. UI thread only.
namespace quill::features::account {

// An error toast over `context`: the server's detail for an ApiException, else
// `unreachable` (the screen family's could-not-reach text). Nothing when `context`
// is null.
void showCloudFailure(QWidget* context, std::exception_ptr error, const QString& unreachable);

// What a screen of the signed-in account shows while nobody is signed in (signed
// out elsewhere while it stays open, or reached by an old address): the note that
// signing in brings the cloud features, and a "Sign in" button that opens sign-in.
// Not a failure: nothing was asked of the server.
QWidget* signedOutNote(Navigation navigation, bool scrollable = false);

}  // namespace quill::features::account
