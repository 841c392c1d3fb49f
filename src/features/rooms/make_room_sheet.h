#pragma once

#include "cloud/rooms.h"
#include "engine/json.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
class Pill;
class PrimaryButton;
}  // namespace quill::ui

// The sheet in which a user makes a study room: a name, the preset it runs, when
// it starts and who may come. It closes with the made room. UI thread only.
namespace quill::features::rooms {

// One preset the room may run.
struct PresetChoice {
    std::string id;
    QString name;
    Json document;
};

// The user's groups a room may belong to, as (id, name): the owned ones, then the
// joined ones; none while they load or when loading them failed.
std::vector<std::pair<std::string, QString>> groupChoices(platform::Ref& ref);

// The user's saved presets in their stored order, or the Pomodoro template alone
// when there are none (also while they load or when reading them failed).
std::vector<PresetChoice> presetChoices(platform::Ref& ref);

class MakeRoomSheet : public QWidget {
    Q_OBJECT
public:
    // `proposed`: a start time to offer (none: the room starts now); `anyone`:
    // "Anyone" is chosen at first, else "Only with the link".
    MakeRoomSheet(platform::ProviderContainer& container, std::optional<QDateTime> proposed,
                  bool anyone, ui::SheetHandle handle, QWidget* parent = nullptr);
    ~MakeRoomSheet() override;

    // What the request would carry now.
    cloud::NewRoom request() const;
    bool busy() const { return m_busy; }
    ui::FocusInput* nameField() const { return m_name; }
    ui::PrimaryButton* makeButton() const { return m_make; }
    const QList<ui::Pill*>& presetPills() const { return m_presetPills; }

    void choosePreset(const std::string& id);
    void chooseStart(std::optional<QDateTime> start);
    void chooseWho(const std::string& who);
    // "Other time": the date, then the time of day.
    void pickOtherTime();
    QCoro::Task<> make();

private:
    void rebuild();
    void followName();

    platform::ProviderContainer& m_container;
    std::optional<QDateTime> m_proposed;
    ui::SheetHandle m_handle;
    std::vector<PresetChoice> m_presets;
    std::vector<std::pair<std::string, QString>> m_groups;
    std::optional<std::string> m_presetId;
    std::optional<QDateTime> m_start;
    std::string m_who;
    bool m_busy = false;
    ui::FocusInput* m_name = nullptr;
    ui::PrimaryButton* m_make = nullptr;
    QVBoxLayout* m_choicesColumn = nullptr;
    QWidget* m_choices = nullptr;
    QWidget* m_title = nullptr;
    QList<ui::Pill*> m_presetPills;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<platform::Consumer> m_watch;
};

// Opens the sheet; completes with the made room, or none when dismissed.
QCoro::Task<std::optional<cloud::Room>> askMakeRoom(QWidget* context,
                                                    platform::ProviderContainer& container,
                                                    std::optional<QDateTime> proposed, bool anyone);

}  // namespace quill::features::rooms
