#pragma once

#include "l10n/app_localizations.h"

#include <QString>
#include <QWidget>

#include <exception>

// How the cloud screens show a failed request. UI thread only.
namespace quill::features::common {

// The text of a failed request: the server's detail for an ApiException, the
// keyring text of `texts` when the desktop's keychain refused a secret, else
// `unreachable` (the screen family's could-not-reach text), also for a null `error`.
QString cloudFailureText(std::exception_ptr error, const l10n::AppLocalizations& texts,
                         const QString& unreachable);

// An error toast over `context` with cloudFailureText. Nothing when `context` is null.
void showCloudFailure(QWidget* context, std::exception_ptr error,
                      const l10n::AppLocalizations& texts, const QString& unreachable);

}  // namespace quill::features::common
