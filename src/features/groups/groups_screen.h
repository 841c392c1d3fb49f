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

class QVBoxLayout;

namespace quill::l10n {
class AppLocalizations;
}

namespace quill::ui {
class FocusInput;
class PrimaryButton;
class Pressable;
}  // namespace quill::ui

// The groups screen ("/groups"): joining a group by its code and the groups the
// user is in, with leaving, focusing together and counting one's sessions. UI
// thread only.
namespace quill::features::groups {

// Whether the join button may send: the normalised code has at least 4 characters.
bool canJoinWithCode(const QString& typed);

// "Class", "Team" or "Group", then " · " and the room's line when it has one.
QString joinedGroupLine(const l10n::AppLocalizations& texts, const cloud::JoinedGroup& group);

class GroupsScreen : public QWidget {
    Q_OBJECT
public:
    GroupsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                 QWidget* parent = nullptr);
    ~GroupsScreen() override;

    bool signedIn() const { return m_signedIn; }
    bool busy() const { return m_busy; }
    ui::FocusInput* codeField() const { return m_code; }
    ui::PrimaryButton* joinButton() const { return m_join; }
    // One per joined group shown, in list order.
    const QList<ui::Pressable*>& leaveButtons() const { return m_leave; }
    const QList<ui::Pressable*>& focusButtons() const { return m_focus; }

    // The actions (each catches its failures and shows them).
    QCoro::Task<> join();
    QCoro::Task<> count(std::string id, bool counted);
    QCoro::Task<> leave(std::string id, QString name);
    QCoro::Task<> focus(cloud::JoinedGroup group);
    QCoro::Task<> makeGroup();

private:
    // Runs one action with the busy flag held throughout, then drops the groups and,
    // with `sync`, syncs now; shows one toast for a failure of either.
    QCoro::Task<> run(std::function<QCoro::Task<>()> work, bool sync);
    void buildPage();
    void renderList();
    void followCode();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    bool m_signedIn = false;
    bool m_busy = false;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<platform::AsyncValue<std::vector<cloud::JoinedGroup>>> m_groups;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_page;
    QVBoxLayout* m_list = nullptr;
    ui::FocusInput* m_code = nullptr;
    ui::PrimaryButton* m_join = nullptr;
    QList<ui::Pressable*> m_leave;
    QList<ui::Pressable*> m_focus;
    std::optional<platform::Consumer> m_watch;
};

// The screen of "/groups".
QWidget* groupsScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::groups
