#include "features/together/groups_segment.h"

#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "ui/focus_icons.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"

namespace quill::features::together {

QWidget* groupsSegment(platform::ProviderContainer& container, Navigation navigation) {
    const auto texts = container.read(l10n::textsProvider);
    // A user in no group: the way to join one, with its caption.
    auto* join = new ui::NavRow(ui::FocusIcons::people, texts->togetherJoinGroup(),
                                texts->togetherJoinGroupCaption(), std::nullopt,
                                [navigation] { navigation.pushTo(QStringLiteral("/groups")); });
    return ui::column({new ui::ListGroup({join})}, {.spacing = 12});
}

QWidget* groupsHeaderAction(platform::ProviderContainer&, Navigation) {
    return nullptr;
}

void moreGroups(platform::ProviderContainer&) {}

QCoro::Task<> refreshGroups(platform::ProviderContainer&) {
    co_return;
}

}  // namespace quill::features::together
