/*
 * Picks one of two empty-state notes by whether the container has an account server: a plain
 * notice without one, otherwise the caller's text with a sign-in button.
 */
#include "features/common/signed_out_note.h"

#include "cloud/account_server.h"
#include "l10n/texts_entry.h"
#include "platform/provider_container.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"

namespace quill::features::common {

QWidget* signedOutNote(platform::ProviderContainer& container, Navigation navigation,
                       const QString& text, bool scrollable) {
    const auto texts = container.read(l10n::textsProvider);
    // The server is read once, when the note is built, so a later change needs a new note.
    if (!container.read(cloud::accountServerProvider)) {
        return new ui::EmptyState(ui::FocusIcons::account, std::nullopt, std::nullopt,
                                  texts->cloudNoServer(), {}, scrollable);
    }
    // The handler captures its own copy of the navigation, since a press comes long after this
    // function has returned.
    auto* signIn = new ui::PrimaryButton(
        texts->togetherSignIn(), [navigation] { navigation.pushTo(QStringLiteral("/signin")); },
        ui::FocusIcons::account);
    return new ui::EmptyState(ui::FocusIcons::account, std::nullopt, text, std::nullopt, {signIn},
                              scrollable);
}

}  // namespace quill::features::common
