#pragma once

#include "cloud/groups.h"
#include "features/common/screen_actions.h"
#include "features/rooms/make_room_sheet.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quill::ui {
class Pill;
class PrimaryButton;
}  // namespace quill::ui

// Focusing together in a group's live room: the choice of what a new room runs, and
// the flow that opens or joins the room and shows it. UI thread only.
namespace quill::features::groups {

// The presets a group's new room may run: first the stored presets of the group
// (marked with its id, or among `groupPresets`), then every other, each in the
// stored order; the Pomodoro template alone when none are stored (or loaded yet).
std::vector<rooms::PresetChoice> groupRoomChoices(platform::Ref& ref, const std::string& groupId,
                                                  const std::set<std::string>& groupPresets);

// The sheet that asks what a group's new room runs and opens it; closes with the
// room. A failure keeps it open with a toast.
class GroupRoomSheet : public QWidget {
    Q_OBJECT
public:
    GroupRoomSheet(platform::ProviderContainer& container, cloud::JoinedGroup group,
                   std::set<std::string> groupPresets, ui::SheetHandle handle,
                   QWidget* parent = nullptr);
    ~GroupRoomSheet() override;

    const std::vector<rooms::PresetChoice>& choices() const { return m_choices; }
    // The id of the choice that opens the room now.
    const std::string& selectedId() const;
    bool busy() const { return m_busy; }
    const QList<ui::Pill*>& pills() const { return m_pills; }
    ui::PrimaryButton* openButton() const { return m_open; }

    void choose(const std::string& id);
    QCoro::Task<> open();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    cloud::JoinedGroup m_group;
    std::set<std::string> m_groupPresets;
    ui::SheetHandle m_handle;
    std::vector<rooms::PresetChoice> m_choices;
    std::optional<std::string> m_selected;
    bool m_busy = false;
    QWidget* m_pillHost = nullptr;
    QList<ui::Pill*> m_pills;
    ui::PrimaryButton* m_open = nullptr;
    std::optional<platform::Consumer> m_watch;
};

// Opens the group's room (asking what to run first when none is open; joining the
// open one at once otherwise) and pushes the room screen; once it is closed, and
// while `context` is still shown, drops myGroupsProvider. A failure shows a toast
// over `context` and stops. Completes when the room screen has closed (at once
// without pushForResult).
QCoro::Task<> focusTogether(QPointer<QWidget> context, platform::ProviderContainer& container,
                            common::Navigation navigation, cloud::JoinedGroup group,
                            std::set<std::string> groupPresets = {});

// The text shown for a failed group request: the server's detail of an
// ApiException, else the could-not-reach text of `texts`.
QString groupFailure(const l10n::AppLocalizations& texts, std::exception_ptr error);

}  // namespace quill::features::groups
