#pragma once

#include "features/common/screen_actions.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QWidget>

// The groups segment of the together tab, in one place: the view under the
// segment picker, the header's action for it, and what paging and refreshing do
// there. Until the program knows groups, the view is the form a user with no
// groups sees and the other three do nothing. UI thread only.
namespace quill::features::together {

// The segment's view (a new widget without a parent).
QWidget* groupsSegment(platform::ProviderContainer& container, Navigation navigation);
// The header's action for the segment ("New group"); null when there is none.
QWidget* groupsHeaderAction(platform::ProviderContainer& container, Navigation navigation);
// Asks the group feed for its next page, when one is due.
void moreGroups(platform::ProviderContainer& container);
// Drops the user's groups and loads the group feed's first page again.
QCoro::Task<> refreshGroups(platform::ProviderContainer& container);

}  // namespace quill::features::together
