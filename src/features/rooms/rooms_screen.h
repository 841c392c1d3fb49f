#pragma once

#include "cloud/rooms.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
class ListRow;
class PrimaryButton;
}  // namespace quill::ui

// The user's study rooms ("/rooms"), joining one by its code and making one.
// UI thread only.
namespace quill::features::rooms {

// The detail line of a room in the list: "You and your buddy" for two members,
// else the count of people; then the count here; then "you made it" for the owner.
QString roomDetail(const l10n::AppLocalizations& texts, const cloud::RoomSummary& room);

// The sheet that asks for a room code; closes with the code read, or stays with a
// toast when the text holds none. Its texts come from `texts`.
class JoinRoomSheet : public QWidget {
    Q_OBJECT
public:
    JoinRoomSheet(std::shared_ptr<const l10n::AppLocalizations> texts, ui::SheetHandle handle,
                  QWidget* parent = nullptr);
    ui::FocusInput* codeField() const { return m_field; }
    ui::PrimaryButton* joinButton() const { return m_join; }
    void submit();

private:
    ui::SheetHandle m_handle;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    ui::FocusInput* m_field;
    ui::PrimaryButton* m_join;
};

class RoomsScreen : public QWidget {
    Q_OBJECT
public:
    RoomsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                QWidget* parent = nullptr);
    ~RoomsScreen() override;

    bool signedIn() const { return m_signedIn; }
    // The room rows shown, in list order.
    const QList<ui::ListRow*>& rows() const { return m_rows; }

    QCoro::Task<> joinWithCode();
    QCoro::Task<> makeRoom();
    // Opens a room and asks for the list again when the user comes back.
    QCoro::Task<> openRoom(QString code);

private:
    void showList(bool signedIn, const platform::AsyncValue<std::vector<cloud::RoomSummary>>* list);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    bool m_signedIn = false;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_body;
    QList<ui::ListRow*> m_rows;
    std::optional<platform::Consumer> m_watch;
};

// The screen of "/rooms".
QWidget* roomsScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::rooms
