#pragma once

#include "engine/json.h"
#include "platform/state.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace quill::ui {
class FocusInput;
class PrimaryButton;
}  // namespace quill::ui

// The gate before a user joins or makes a room: the server must know the user's
// age band (13 and over only), and the user needs a name that others in a room
// will see. UI thread only.
namespace quill::features::rooms {

// Asks the server for the user, then, as needed, the age band (the under-13
// refusal ends the gate), then a display name. True when the user may go on;
// false after a failure (shown as a toast while `context` is shown), a refusal,
// a dismissed sheet, or when `context` went away meanwhile.
QCoro::Task<bool> readyForRooms(QWidget* context, platform::ProviderContainer& container);

// The sheet that asks for the name shown in rooms; closes with true once saved.
class AboutYouSheet : public QWidget {
    Q_OBJECT
public:
    AboutYouSheet(platform::ProviderContainer& container, ui::SheetHandle handle,
                  QWidget* parent = nullptr);

    ui::FocusInput* nameField() const { return m_name; }
    bool busy() const { return m_busy; }
    QCoro::Task<> save();

private:
    void follow();

    platform::ProviderContainer& m_container;
    ui::SheetHandle m_handle;
    ui::FocusInput* m_name = nullptr;
    ui::PrimaryButton* m_continue = nullptr;
    bool m_busy = false;
};

}  // namespace quill::features::rooms
