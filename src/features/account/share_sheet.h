#pragma once

#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "state/stored_preset.h"
#include "ui/sheet.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// Sharing a preset as a link that carries the whole preset: the share sheet with
// its QR image, the link and the copy buttons, and (signed in) the row that
// publishes the preset as a public page. UI thread only.
namespace quill::features::account {

// What the share sheet places under the link for a signed-in user: the publish
// row, bound by the area that publishes presets. Not bound: nothing is shown.
using PublishRowFactory =
    std::function<QWidget*(platform::ProviderContainer& container, const state::StoredPreset&)>;
inline const platform::Provider<PublishRowFactory> publishRowProvider{
    [](platform::Ref&) { return PublishRowFactory{}; }, {.name = "publishRowProvider"}};

// The content of the share sheet. Follows the stored preset (the one given while
// the store has none) and the account, rebuilding below its title on a change.
class ShareSheet : public QWidget {
    Q_OBJECT
public:
    ShareSheet(platform::ProviderContainer& container, state::StoredPreset preset,
               ui::SheetHandle handle, QWidget* parent = nullptr);
    ~ShareSheet() override;

    // The link shown and copied.
    const QString& link() const { return m_link; }
    // "Copy link" and "Copy as text": the clipboard, then the sheet closes.
    void copyLink();
    void copyAsText();

private:
    void show(const l10n::AppLocalizations& texts, const state::StoredPreset& preset,
              bool signedIn);

    platform::ProviderContainer& m_container;
    state::StoredPreset m_given;
    std::optional<state::StoredPreset> m_shown;
    ui::SheetHandle m_handle;
    QString m_link;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_body;
    std::optional<platform::Consumer> m_watch;
};

// Opens the share sheet of `preset` over `context`; returns the sheet (owned by
// the window).
QWidget* showShareSheet(QWidget* context, platform::ProviderContainer& container,
                        const state::StoredPreset& preset);

}  // namespace quill::features::account
