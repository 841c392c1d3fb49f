/*
 * Maps a caught exception to one text for the user by rethrowing it and letting the catch clauses
 * choose by type, then shows that text as an error toast.
 */
#include "features/common/cloud_failure.h"

#include "cloud/api_errors.h"
#include "platform/secret_store.h"
#include "ui/toast.h"

namespace quill::features::common {

QString cloudFailureText(std::exception_ptr error, const l10n::AppLocalizations& texts,
                         const QString& unreachable) {
    try {
        // Rethrowing a null exception_ptr is undefined, so null skips it and falls through to
        // `unreachable`.
        if (error) std::rethrow_exception(error);
    } catch (const cloud::ApiException& failure) {
        return failure.detail();
    } catch (const platform::SecretStoreRefused&) {
        return texts.accountKeyringRefused();
    } catch (...) {
        // Anything else is a connection that did not work out.
    }
    return unreachable;
}

void showCloudFailure(QWidget* context, std::exception_ptr error,
                      const l10n::AppLocalizations& texts, const QString& unreachable) {
    // The widget may have gone while the request ran.
    if (!context) return;
    ui::showErrorToast(context, cloudFailureText(std::move(error), texts, unreachable));
}

}  // namespace quill::features::common
