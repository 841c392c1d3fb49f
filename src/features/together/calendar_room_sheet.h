#pragma once

#include "cloud/rooms.h"
#include "features/common/screen_actions.h"
#include "platform/state.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace quill::ui {
class PrimaryButton;
class QuietButton;
}  // namespace quill::ui

// The sheet of one room of the calendar: when and where it is, who goes and who
// hosts it; saying "I'll be there" (with a reminder 10 minutes before), taking it
// back, joining now, copying the invite link and reporting a public room. UI thread
// only.
namespace quill::features::together {

// Puts the room's reminder in the settings (dropping any earlier one of the same
// code) or takes it out, then plans the notifications again. Failures of the save
// or the planning reach the caller.
QCoro::Task<> remindRoom(platform::ProviderContainer& container, cloud::CalendarRoom room,
                         bool add);

// The invite link of a room code: the site address, "/r#" and the code.
QString roomInviteLink(const std::string& code);

class CalendarRoomSheet : public QWidget {
    Q_OBJECT
public:
    CalendarRoomSheet(platform::ProviderContainer& container, common::Navigation navigation,
                      cloud::CalendarRoom room, ui::SheetHandle handle, QWidget* parent = nullptr);

    const cloud::CalendarRoom& room() const { return m_room; }
    bool busy() const { return m_busy; }
    // The main action ("Join", "Open the room" or "I'll be there").
    ui::PrimaryButton* mainButton() const { return m_main; }

    QCoro::Task<> going();
    QCoro::Task<> notGoing();
    QCoro::Task<> joinNow();
    void share();

private:
    // Runs one action with the busy flag set; a failure shows one error toast.
    QCoro::Task<> act(std::function<QCoro::Task<>()> work);
    void setBusy(bool busy);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    cloud::CalendarRoom m_room;
    ui::SheetHandle m_handle;
    bool m_busy = false;
    ui::PrimaryButton* m_main = nullptr;
    ui::QuietButton* m_notGoing = nullptr;
};

// Shows the sheet over `context`; completes when it has closed, with the code of
// the room to open when the person chose to join it now.
QCoro::Task<std::optional<QString>> showCalendarRoomSheet(QWidget* context,
                                                          platform::ProviderContainer& container,
                                                          common::Navigation navigation,
                                                          cloud::CalendarRoom room);

}  // namespace quill::features::together
