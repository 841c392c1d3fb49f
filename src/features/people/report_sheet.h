#pragma once

#include "features/common/screen_actions.h"
#include "l10n/l10n.h"
#include "platform/state.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace quill::ui {
class FocusInput;
class Pill;
class PrimaryButton;
}  // namespace quill::ui

// Telling the maker's moderators about a published preset, a creator or a group:
// one reason, an optional note, then a thank-you. UI thread only.
namespace quill::features::people {

// The reasons offered, in order: the value sent and its label.
struct ReportReason {
    const char* value;
    QString label;
};
std::vector<ReportReason> reportReasons(const l10n::AppLocalizations& texts);

// The sheet's content. `kind` is "preset", "group" or anything else for a profile;
// `id` the slug, the group id or the handle; `name` the subject in the caption.
class ReportSheet : public QWidget {
    Q_OBJECT
public:
    ReportSheet(platform::ProviderContainer& container, std::string kind, std::string id,
                QString name, ui::SheetHandle handle, QWidget* parent = nullptr);

    const std::optional<std::string>& reason() const { return m_reason; }
    bool sending() const { return m_sending; }
    bool sent() const { return m_sent; }
    ui::PrimaryButton* sendButton() const { return m_send; }
    QList<ui::Pill*> reasonPills() const { return m_pills; }

    void choose(const std::string& reason);
    // Sends the report once (a second call while one is sent does nothing).
    QCoro::Task<> send();

private:
    void renderChoosing();
    void renderSent();
    void refreshButton();

    platform::ProviderContainer& m_container;
    std::string m_kind;
    std::string m_id;
    QString m_name;
    ui::SheetHandle m_handle;
    std::optional<std::string> m_reason;
    bool m_sending = false;
    bool m_sent = false;
    QPointer<QWidget> m_body;
    QList<ui::Pill*> m_pills;
    ui::FocusInput* m_note = nullptr;
    ui::PrimaryButton* m_send = nullptr;
};

// Signed out: opens the sign-in screen instead, and the sheet stays closed; in a
// build without an account server a toast over `context` says there is none. Signed
// in: opens the report sheet over `context`. Returns the sheet, or null.
QWidget* showReportSheet(QWidget* context, platform::ProviderContainer& container,
                         const common::Navigation& navigation, const std::string& kind,
                         const std::string& id, const QString& name);

}  // namespace quill::features::people
