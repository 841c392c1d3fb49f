#pragma once

#include "cloud/rooms.h"
#include "platform/state.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quill::l10n {
class AppLocalizations;
}

namespace quill::ui {
class Pill;
class PrimaryButton;
}  // namespace quill::ui

// The room screen's sheets: inviting people with the room's link, and reporting
// something in the room. UI thread only.
namespace quill::features::rooms {

// Opens the invite sheet of `room`: its link as a QR image and a button that
// copies the link and closes the sheet. Returns the sheet.
// A sheet that shares `link`: the heading `title` builds, the link's QR image and
// "Copy link", which copies it and closes the sheet.
// Its texts come from `texts`.
QWidget* showLinkSheet(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
                       const QString& link,
                       std::function<QWidget*(const l10n::AppLocalizations&)> title);
QWidget* showInviteSheet(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
                         const cloud::Room& room);

// The report choices of a room: its name, then every other member's name in the
// room's order, then anything else; each (key, label). A member's key is their id.
std::vector<std::pair<std::string, QString>> reportChoices(
    const l10n::AppLocalizations& texts, const std::vector<cloud::RoomMember>& members);
// The request of a choice: "room" is "room-name", "other" is "other", a member's
// id is "display-name" with that id.
cloud::RoomReport reportFor(const std::string& choice);

// Reporting the room's name, another member's name or something else. The send
// button is disabled while the report is on its way.
class ReportRoomSheet : public QWidget {
    Q_OBJECT
public:
    ReportRoomSheet(platform::ProviderContainer& container, QString code,
                    std::vector<cloud::RoomMember> members, ui::SheetHandle handle,
                    QWidget* parent = nullptr);

    const std::string& chosen() const { return m_chosen; }
    bool sent() const { return m_sent; }
    bool sending() const { return m_sending; }
    void choose(const std::string& key);
    QCoro::Task<> send();
    const QList<ui::Pill*>& pills() const { return m_pills; }
    ui::PrimaryButton* sendButton() const { return m_send; }

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    QString m_code;
    std::vector<cloud::RoomMember> m_members;
    ui::SheetHandle m_handle;
    std::string m_chosen = "room";
    bool m_sent = false;
    bool m_sending = false;
    QWidget* m_body = nullptr;
    QList<ui::Pill*> m_pills;
    ui::PrimaryButton* m_send = nullptr;
};

// Opens the report sheet of `room`. Returns the sheet.
QWidget* showReportSheet(QWidget* context, platform::ProviderContainer& container,
                         const cloud::Room& room);

}  // namespace quill::features::rooms
