#pragma once

#include "cloud/groups.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace quill::ui {
class ListRow;
}

// The groups of the user as another page shows them (the Together tab's groups
// segment): the groups they run, the groups they are in, making and joining one,
// then the public group feed. UI thread only.
namespace quill::features::groups {

class FindGroupsView;

class GroupsSegment : public QWidget {
    Q_OBJECT
public:
    GroupsSegment(platform::ProviderContainer& container, common::Navigation navigation,
                  QWidget* parent = nullptr);
    ~GroupsSegment() override;

    // The rows of owned groups, then those of joined groups, in order.
    const QList<ui::ListRow*>& ownedRows() const { return m_owned; }
    const QList<ui::ListRow*>& joinedRows() const { return m_joined; }
    FindGroupsView* feed() const { return m_feed; }

    // Opens a location and drops the user's groups once it is closed.
    QCoro::Task<> open(QString location);

private:
    void render(const platform::AsyncValue<cloud::MyGroups>& groups);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QVBoxLayout* m_rows = nullptr;
    FindGroupsView* m_feed = nullptr;
    QList<ui::ListRow*> m_owned;
    QList<ui::ListRow*> m_joined;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<platform::Consumer> m_watch;
};

// The groups segment of the Together tab: its host places the widget in its
// scrolling list, calls `loadMore()` on the feed (segment->feed()) when the list
// is scrolled near its end, and `refresh()` of groupFeedProvider with
// myGroupsProvider invalidated for its refresh. The widget has no parent.
QWidget* makeGroupsSegment(platform::ProviderContainer& container, common::Navigation navigation);

}  // namespace quill::features::groups
