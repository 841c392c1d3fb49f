#pragma once

#include "features/common/draft.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
}

// "/save": turns a draft into a stored preset with a name, a colour and an icon.
// UI thread only.
namespace quill::features::presets {

// The name to store: the typed name without surrounding blanks, or the draft's
// name when that leaves nothing. Pure.
std::string savedName(const QString& typed, const std::string& draftName);

class SaveScreen : public QWidget {
    Q_OBJECT
public:
    SaveScreen(platform::ProviderContainer& container, common::Navigation navigation,
               common::Draft draft, QWidget* parent = nullptr);

    ui::FocusInput* nameField() const { return m_name; }
    const QString& color() const { return m_color; }
    const QString& icon() const { return m_icon; }
    void pickColor(const QString& color);
    void pickIcon(const QString& icon);
    // Stores the preset, then leaves for its own screen with the tab's root under it.
    QCoro::Task<> save();

private:
    void rebuildPickers();
    // Builds the page around the kept name field and pickers in `texts` (again
    // after a change of language).
    void build(const l10n::AppLocalizations& texts);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    common::Draft m_draft;
    ui::FocusInput* m_name = nullptr;
    QString m_color;
    QString m_icon;
    QWidget* m_colorSlot = nullptr;
    QWidget* m_iconSlot = nullptr;
    bool m_saving = false;
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
    std::optional<platform::Consumer> m_consumer;
};

}  // namespace quill::features::presets
