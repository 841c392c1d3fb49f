/*
 * Adapts the groups area to the together tab: it builds the view and the header button, and passes
 * paging and refreshing on to the feed. It holds no state; each call works through the container
 * or the view it is given.
 */
#include "features/together/groups_segment.h"

#include "cloud/groups.h"
#include "features/groups/find_groups.h"
#include "features/groups/group_sheets.h"
#include "features/groups/groups_segment.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"

#include <QPointer>

namespace quill::features::together {

QWidget* groupsSegment(platform::ProviderContainer& container, common::Navigation navigation) {
    return groups::makeGroupsSegment(container, std::move(navigation));
}

QWidget* groupsHeaderAction(platform::ProviderContainer& container, common::Navigation navigation) {
    const auto texts = container.read(l10n::textsProvider);
    platform::ProviderContainer* c = &container;
    auto* add = new ui::IconAction(ui::FocusIcons::add, texts->groupsNewGroup());
    // The tap handler holds the button weakly, so nothing is launched once a new header has
    // replaced and deleted it.
    QPointer<QWidget> context(add);
    add->setOnTap([context, c, navigation] {
        if (context) common::launch(context, groups::newGroup(context, *c, navigation));
    });
    return add;
}

void moreGroups(QWidget* view) {
    // Null or a view of another class makes the cast give null, and the call does nothing.
    auto* segment = qobject_cast<groups::GroupsSegment*>(view);
    if (segment && segment->feed()) segment->feed()->loadMore();
}

QCoro::Task<> refreshGroups(platform::ProviderContainer& container) {
    container.invalidate(cloud::myGroupsProvider);
    co_await container.read(cloud::groupFeedProvider.notifier()).refresh();
}

}  // namespace quill::features::together
