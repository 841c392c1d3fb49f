/*
 * Turns a failed request into an error toast, and builds the empty state for a signed-out user,
 * whose button leads to sign-in.
 */
#include "features/account/cloud_failure.h"

#include "cloud/api_errors.h"
#include "l10n/l10n.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/toast.h"

namespace quill::features::account {

void showCloudFailure(QWidget* context, std::exception_ptr error, const QString& unreachable) {
    if (!context) return;
    QString message = unreachable;
    try {
        // Rethrowing lets the catch clauses pick by type; `error` must not be null here. Any other
        // exception keeps the `unreachable` text.
        std::rethrow_exception(error);
    } catch (const cloud::ApiException& failure) {
        message = failure.detail();
    } catch (...) {
    }
    ui::showErrorToast(context, message);
}

QWidget* signedOutNote(Navigation navigation, bool scrollable) {
    const auto texts = l10n::current();
    auto* signIn = new ui::PrimaryButton(
        texts->togetherSignIn(), [navigation] { navigation.pushTo(QStringLiteral("/signin")); },
        ui::FocusIcons::account);
    return new ui::EmptyState(ui::FocusIcons::account, std::nullopt, texts->togetherSignedOut(),
                              std::nullopt, {signIn}, scrollable);
}

}  // namespace quill::features::account
