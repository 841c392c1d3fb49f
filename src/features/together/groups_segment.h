#pragma once

#include "features/common/screen_actions.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QWidget>

// The groups segment of the together tab, in one place: the view under the
// segment picker (the groups area's segment: the user's groups, making and joining
// one, and the public group feed), the header's "New group" action, and what
// paging and refreshing do there. UI thread only.
namespace quill::features::together {

// The segment's view (a new widget without a parent).
QWidget* groupsSegment(platform::ProviderContainer& container, common::Navigation navigation);
// The header's action for the segment ("New group").
QWidget* groupsHeaderAction(platform::ProviderContainer& container, common::Navigation navigation);
// Asks the group feed of `view` (made by groupsSegment) for its next page, when one is due.
void moreGroups(QWidget* view);
// Drops the user's groups and loads the group feed's first page again.
QCoro::Task<> refreshGroups(platform::ProviderContainer& container);

}  // namespace quill::features::together
