#pragma once

#include "cloud/groups.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
class Pill;
class Pressable;
class FocusToggle;
}  // namespace quill::ui

// The organiser's view of one group ("/groups/:id"): its code and link, its room,
// the people asking to join, the weekly totals, the presets it receives, its
// members and its settings. Every change goes through the organised group entry.
// UI thread only.
namespace quill::features::groups {

class OrganiseGroupScreen : public QWidget {
    Q_OBJECT
public:
    // `asking`: open the asking sheet once after the first frame (and clear the
    // group's notice).
    OrganiseGroupScreen(platform::ProviderContainer& container, common::Navigation navigation,
                        std::string id, bool asking, QWidget* parent = nullptr);
    ~OrganiseGroupScreen() override;

    bool busy() const { return m_busy; }
    const cloud::OwnedGroup* group() const;
    // Controls of the full screen, for tests; null before a group is held.
    ui::Pressable* saveButton() const { return m_save; }
    ui::Pressable* deleteButton() const { return m_delete; }
    ui::FocusToggle* listedToggle() const { return m_listed; }
    const QList<ui::Pill*>& kindPills() const { return m_kinds; }

    // The actions.
    QCoro::Task<> act(std::function<QCoro::Task<>()> change, std::optional<QString> done);
    void chooseKind(const std::string& kind);
    void chooseRule(const std::string& rule);
    void setListed(bool listed);
    void saveAbout();
    QCoro::Task<> rename();
    void copy();
    void share();
    QCoro::Task<> focus();
    void askingSheet();
    QCoro::Task<> unassign(cloud::GroupPresetLink link);
    QCoro::Task<> removeMember(cloud::GroupMember member);
    QCoro::Task<> newCode();
    QCoro::Task<> remove();
    void addPreset();

private:
    void rebuild();
    void followAbout();
    cloud::OrganisedGroup& organised();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::string m_id;
    bool m_busy = false;
    bool m_signedIn = true;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    platform::AsyncValue<cloud::OwnedGroup> m_value;
    std::optional<std::optional<std::string>> m_shownAbout;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_page;
    ui::FocusInput* m_about = nullptr;
    ui::Pressable* m_save = nullptr;
    ui::Pressable* m_delete = nullptr;
    ui::FocusToggle* m_listed = nullptr;
    QList<ui::Pill*> m_kinds;
    std::optional<platform::Consumer> m_watch;
};

// The screen of "/groups/:id" (query "asking=1" opens the asking sheet).
QWidget* organiseGroupScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::groups
