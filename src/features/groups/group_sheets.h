#pragma once

#include "cloud/groups.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "state/stored_preset.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
class Pill;
class PrimaryButton;
class PickRow;
}  // namespace quill::ui

// The sheets of organising a group: making one, renaming it, giving it a preset,
// and answering the people who ask to join. UI thread only.
namespace quill::features::groups {

// Makes a group: a name (trimmed, at most 80 characters) and its kind. Closes with
// the new group.
class NewGroupSheet : public QWidget {
    Q_OBJECT
public:
    NewGroupSheet(platform::ProviderContainer& container, ui::SheetHandle handle,
                  QWidget* parent = nullptr);

    ui::FocusInput* nameField() const { return m_name; }
    ui::PrimaryButton* makeButton() const { return m_make; }
    const QList<ui::Pill*>& kindPills() const { return m_kinds; }
    const std::string& kind() const { return m_kind; }
    bool busy() const { return m_busy; }
    void chooseKind(const std::string& kind);
    QCoro::Task<> make();

private:
    void follow();

    platform::ProviderContainer& m_container;
    ui::SheetHandle m_handle;
    std::string m_kind = "class";
    bool m_busy = false;
    ui::FocusInput* m_name = nullptr;
    ui::PrimaryButton* m_make = nullptr;
    QList<ui::Pill*> m_kinds;
};

// The age-band gate, then the new-group sheet; a group made opens its organise
// screen (and drops myGroupsProvider) while `context` is still shown.
QCoro::Task<> newGroup(QPointer<QWidget> context, platform::ProviderContainer& container,
                       common::Navigation navigation);

// Asks for a new name; closes with the trimmed text. Sends nothing itself.
class RenameSheet : public QWidget {
    Q_OBJECT
public:
    // The sheet's texts come from `texts`.
    RenameSheet(const l10n::AppLocalizations& texts, const QString& name, ui::SheetHandle handle,
                QWidget* parent = nullptr);
    ui::FocusInput* nameField() const { return m_name; }
    ui::PrimaryButton* saveButton() const { return m_save; }

private:
    ui::SheetHandle m_handle;
    std::function<void()> m_saveTap;
    ui::FocusInput* m_name = nullptr;
    ui::PrimaryButton* m_save = nullptr;
};

// The presets the organiser may give a group: their own (from no group) that the
// group does not have yet, by name in lower case.
std::vector<state::StoredPreset> addablePresets(const std::vector<state::StoredPreset>& presets,
                                                const cloud::OwnedGroup& group);

// Gives one of the organiser's presets to the group, after a sync that sends the
// preset to the server. Closes with no value once added.
class AddPresetSheet : public QWidget {
    Q_OBJECT
public:
    AddPresetSheet(platform::ProviderContainer& container, cloud::OwnedGroup group,
                   ui::SheetHandle handle, QWidget* parent = nullptr);
    ~AddPresetSheet() override;

    const std::vector<state::StoredPreset>& candidates() const { return m_candidates; }
    const QList<ui::PickRow*>& rows() const { return m_rows; }
    ui::PrimaryButton* addButton() const { return m_add; }
    bool withSchedules() const { return m_withSchedules; }
    bool busy() const { return m_busy; }
    void select(const std::string& id);
    void setWithSchedules(bool on);
    QCoro::Task<> add();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    cloud::OwnedGroup m_group;
    ui::SheetHandle m_handle;
    std::vector<state::StoredPreset> m_candidates;
    std::optional<std::string> m_selected;
    bool m_withSchedules = true;
    bool m_busy = false;
    QVBoxLayout* m_column = nullptr;
    QList<ui::PickRow*> m_rows;
    ui::PrimaryButton* m_add = nullptr;
    std::optional<platform::Consumer> m_watch;
};

// The people asking to join, each let in or turned down, one answer at a time.
class AskingSheet : public QWidget {
    Q_OBJECT
public:
    AskingSheet(platform::ProviderContainer& container, std::string groupId,
                QWidget* parent = nullptr);
    ~AskingSheet() override;

    bool failed() const { return m_failed; }

    QCoro::Task<> load();
    QCoro::Task<> answer(cloud::GroupRequest request, bool accept);

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    std::string m_groupId;
    std::optional<std::vector<cloud::GroupRequest>> m_requests;
    bool m_failed = false;
    std::optional<std::string> m_answering;
    QVBoxLayout* m_body = nullptr;
    // Holds the organiser's group while the sheet is open.
    std::optional<platform::Subscription> m_hold;
};

}  // namespace quill::features::groups
