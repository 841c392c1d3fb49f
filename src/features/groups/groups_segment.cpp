/*
 * Lists the groups the user runs and those they joined, followed by the ways to make or join one
 * and a feed for finding groups. Each change of texts or groups redraws the rows from scratch,
 * while the feed sits outside them and is kept. Opening a page from a row goes through one
 * coroutine, which marks the groups as out of date so that changes made there show up here.
 * Starting a shared session or a new group is handed to helpers with a guarded pointer to this
 * widget.
 */
#include "features/groups/groups_segment.h"

#include "features/common/layout_helpers.h"
#include "features/groups/find_groups.h"
#include "features/groups/focus_together.h"
#include "features/groups/group_sheets.h"
#include "features/groups/group_tile.h"
#include "features/groups/groups_screen.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <any>

namespace quill::features::groups {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// A group with 5 members and no room gives two parts, kind and member count; a room with 2 here
// adds a third. An open room with nobody in it still adds its part, as only its presence is
// tested.
QString ownedLine(const l10n::AppLocalizations& texts, const cloud::OwnedGroup& group) {
    const QString kind = QString::fromStdString(group.kind);
    QStringList parts = {texts.groupsKind(kind),
                         texts.groupsMemberCount(kind, static_cast<int>(group.memberCount))};
    if (group.room) parts << texts.groupsLive(static_cast<int>(group.room->here));
    return parts.join(QStringLiteral(" · "));
}

}  // namespace

GroupsSegment::GroupsSegment(platform::ProviderContainer& container, common::Navigation navigation,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    auto* column = ui::columnLayout(this);
    // The rows have a host of their own, so render() can clear them without touching the feed
    // below.
    auto* rows = new QWidget();
    m_rows = ui::columnLayout(rows, 12);
    column->addWidget(rows);
    column->addSpacing(24);
    m_feed = new FindGroupsView(m_container, m_navigation);
    column->addWidget(m_feed);
    // Set up after the layout exists, because the callback draws straight into m_rows.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        render(ref.watch(cloud::myGroupsProvider));
    });
}

GroupsSegment::~GroupsSegment() {
    // Stops the updates before the members that render() uses are destroyed.
    m_watch.reset();
}

void GroupsSegment::render(const platform::AsyncValue<cloud::MyGroups>& groups) {
    const auto texts = m_texts;
    common::clearLayout(m_rows);
    // The rows these lists point to are deleted by the clearing above, so the lists are emptied
    // and filled again below.
    m_owned.clear();
    m_joined.clear();
    // While the groups load, or when they failed, both lists count as empty.
    const cloud::MyGroups none;
    // Refers either to the loaded value or to the local empty one, so it holds only during this
    // call. The taps below therefore copy what they need from it.
    const cloud::MyGroups& shown =
        groups.hasError() || !groups.valueOrNull() ? none : *groups.valueOrNull();

    if (!shown.owned.empty() || !shown.joined.empty()) {
        auto* list = new ui::ListGroup();
        for (const cloud::OwnedGroup& group : shown.owned) {
            // Worked out here so that the tap carries only a string and not the whole group.
            const QString location =
                platform::Location::of({QStringLiteral("groups"), QString::fromStdString(group.id)})
                    .toString();
            auto* title = new QWidget();
            auto* titleRow = ui::rowLayout(title, 8);
            titleRow->addWidget(new ui::KitLabel(QString::fromStdString(group.name),
                                                 type::bodyStrong(), &Palette::ink));
            titleRow->addWidget(new ui::TagChip(texts->groupsYoursTag()));
            titleRow->addStretch(1);
            auto* text = new QWidget();
            auto* textColumn = ui::columnLayout(text, 2);
            textColumn->addWidget(title);
            textColumn->addWidget(
                new ui::KitLabel(ownedLine(*texts, group), type::caption(), &Palette::inkSoft));
            QList<QWidget*> children = {text};
            // With no requests waiting there is no badge at all, rather than one showing 0.
            if (group.requests >= 1) {
                const int count = static_cast<int>(group.requests);
                children << new ui::CountBadge(count, texts->groupsAskingCount(count));
            }
            children << new Glyph(ui::FocusIcons::chevron, 20, &Palette::inkSoft);
            auto* row = new ui::ListRow(
                children, [this, location] { common::launch(this, open(location)); }, std::nullopt,
                QString::fromStdString(group.name));
            // Gives the spare width to the text, which pushes the badge and the chevron to the far
            // end. The text has to be in the row's layout before this can take effect.
            row->row()->setStretchFactor(text, 1);
            m_owned.push_back(row);
            list->addRow(row);
        }
        for (const cloud::JoinedGroup& group : shown.joined) {
            ui::Pressable* action = nullptr;
            // Holds its own copy of the group, as the row and the data behind it may be replaced
            // before the session is set up.
            auto focus = [this, group] {
                const QPointer<QWidget> here(this);
                common::launch(this, focusTogether(here, m_container, m_navigation, group));
            };
            // Both buttons start the same action. An open room gets the more prominent button and
            // the wording for joining; without one the quieter button offers to begin.
            if (group.room) {
                action = new ui::SecondaryButton(texts->togetherJoin(), focus);
            } else {
                action = new ui::QuietButton(texts->introTogetherTitle(), focus);
            }
            auto* text =
                new ui::TextCol(QString::fromStdString(group.name), joinedGroupLine(*texts, group));
            // A tap on the row outside its button leads to the groups page, not to a page of this
            // one group as in the owned rows above.
            auto* row = new ui::ListRow(
                {text, action}, [this] { common::launch(this, open(QStringLiteral("/groups"))); },
                std::nullopt, QString::fromStdString(group.name));
            row->row()->setStretchFactor(text, 1);
            m_joined.push_back(row);
            list->addRow(row);
        }
        m_rows->addWidget(list);
    }
    // Also true while the groups load or after they failed, since both lists then count as empty;
    // the caption below the join row shows in those cases too.
    const bool none_ = shown.owned.empty() && shown.joined.empty();
    // Drawn whatever the state of the groups, so making and joining stay within reach during
    // loading and after a failure.
    auto* more = new ui::ListGroup();
    more->addRow(new ui::NavRow(ui::FocusIcons::add, texts->groupsNewGroup(), std::nullopt,
                                std::nullopt, [this] {
                                    const QPointer<QWidget> here(this);
                                    common::launch(this, newGroup(here, m_container, m_navigation));
                                }));
    more->addRow(new ui::NavRow(
        ui::FocusIcons::people, texts->togetherJoinGroup(),
        none_ ? std::optional<QString>(texts->togetherJoinGroupCaption()) : std::nullopt,
        std::nullopt, [this] { common::launch(this, open(QStringLiteral("/groups"))); }));
    m_rows->addWidget(more);
}

QCoro::Task<> GroupsSegment::open(QString location) {
    // The segment may be destroyed while the opened page is up, so the navigation is copied and
    // the container held by pointer before the wait.
    QPointer<GroupsSegment> self(this);
    const common::Navigation navigation = m_navigation;
    platform::ProviderContainer* container = &m_container;
    // With pushForResult the wait lasts until it reports back, so the reload below picks up what
    // was changed there. With pushTo there is nothing to wait for, and the groups are marked at
    // once.
    if (navigation.pushForResult) {
        std::any none;
        co_await navigation.pushForResult(location, std::move(none));
    } else {
        navigation.pushTo(location);
    }
    // If the segment has gone, the groups are left as they are.
    if (self) container->invalidate(cloud::myGroupsProvider);
}

QWidget* makeGroupsSegment(platform::ProviderContainer& container, common::Navigation navigation) {
    // Has no parent yet; the caller takes it over by placing it in a layout or under a widget.
    return new GroupsSegment(container, std::move(navigation));
}

}  // namespace quill::features::groups
