/*
 * Hosts the together tab: a header above one scroll page that holds the segment picker and the
 * chosen segment, or a few words and perhaps a sign-in button when nobody is signed in. A watch on
 * the texts, the account, the server and the segment stores the last three in members and calls
 * rebuild, which makes the header and the body anew. Scrolling and F5 read the same members to
 * reach the paging and refreshing of the segment in view. Choosing a segment only writes to its
 * provider; the change comes back through the watch.
 */
#include "features/together/together_tab.h"

#include "cloud/account_notifier.h"
#include "cloud/account_server.h"
#include "cloud/people_feed.h"
#include "features/common/router_navigation.h"
#include "features/people/feed_view.h"
#include "features/together/groups_segment.h"
#include "features/together/rooms_calendar.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "platform/router.h"
#include "theme/tokens.h"
#include "ui/avatar.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace quill::features::together {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// Less than this many pixels left below the visible part asks for the next page.
constexpr int kPageAhead = 800;

// The numbers are also the positions of the labels in the segment picker and the values held by
// togetherSegmentProvider, so the order must stay the same in all of them. The enum is unscoped so
// that it compares directly with those integers.
enum Segment { rooms = 0, groups = 1, people = 2 };

// The account's sheet: its profile and the people it follows.
QWidget* accountSheet(const l10n::AppLocalizations& texts, const cloud::Account& account,
                      common::Navigation navigation, const ui::SheetHandle& handle) {
    // A display name that is absent or empty falls back to the general profile title.
    const QString title = account.displayName && !account.displayName->empty()
                              ? QString::fromStdString(*account.displayName)
                              : texts.accountCreatorProfile();
    // Builds a tap handler for one location. The handler owns copies of the navigation and the
    // sheet handle, as it runs after this function has returned, and it dismisses the sheet before
    // it pushes the page.
    auto go = [navigation, handle](QString location) {
        return [navigation, handle, location] {
            handle.dismiss();
            navigation.pushTo(location);
        };
    };
    auto* rows =
        new ui::ListGroup({new ui::NavRow(ui::FocusIcons::account, texts.accountCreatorProfile(),
                                          texts.accountCreatorProfileCaption(), std::nullopt,
                                          go(QStringLiteral("/settings/profile"))),
                           new ui::NavRow(ui::FocusIcons::people, texts.accountFollowing(),
                                          texts.accountFollowingCaption(), std::nullopt,
                                          go(QStringLiteral("/following")))});
    return new ui::Gap({new ui::SheetTitle(title), rows}, 16);
}

}  // namespace

void openTogetherGroups(platform::ProviderContainer& container, platform::Router& router) {
    // The segment is set before the route changes, so a tab built by that route starts on the
    // groups instead of building another segment first.
    container.read(common::togetherSegmentProvider.notifier()).show(groups);
    router.go(platform::Location::of({QStringLiteral("together")}));
}

TogetherTab::TogetherTab(platform::ProviderContainer& container, common::Navigation navigation,
                         QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_root = ui::columnLayout(this);
    // The list is made once: its scroll position survives every rebuild of what it holds.
    auto* content = new QWidget();
    m_content = ui::columnLayout(content, 16);
    m_content->setContentsMargins(20, 8, 20, 24);
    // The stretch stays last, as rebuild inserts the body at index 0; it takes up the spare
    // height, so a short body sits at the top.
    m_content->addStretch(1);
    m_scroll = ui::scrollPage(content);
    m_root->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { common::guarded(this, [this] { scrolled(); }); });
    // The range changes when the content grows or shrinks without any scrolling. A first page too
    // short to scroll would never report a new value, so this is what asks for the next one.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { common::guarded(this, [this] { scrolled(); }); });

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Wherever the keyboard is in the window, while the tab is shown (a hidden tab's
    // shortcut does not fire).
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, [this] { common::launch(this, refresh()); });

    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        // The value is not used here: watching it makes a change of language rebuild the tab, and
        // rebuild reads the texts itself.
        ref.watch(l10n::textsProvider);
        const auto& account = ref.watch(cloud::accountProvider);
        // Kept in members because rebuild, scrolled and refresh all choose by them, the last two
        // long after this callback has ended.
        m_signedIn = account.has_value();
        m_server = ref.watch(cloud::accountServerProvider);
        m_segment = ref.watch(common::togetherSegmentProvider);
        common::guarded(this, [this] { rebuild(); });
    });
}

TogetherTab::~TogetherTab() {
    // Stops the callback before the members and widgets it uses are torn down.
    m_watch.reset();
}

void TogetherTab::rebuild() {
    const auto texts = m_container.read(l10n::textsProvider);
    // A segment chosen with the keyboard keeps the keyboard on the segments.
    const bool onSegments = m_segments && m_segments->isAncestorOf(QApplication::focusWidget());
    // m_signedIn was set from this same provider just before rebuild was called; the people branch
    // relies on that when it dereferences the account.
    const std::optional<cloud::Account> account = m_container.read(cloud::accountProvider);

    // 1. The header, with the segment's own actions (F5 refreshes the segment).
    QList<QWidget*> actions;
    if (m_signedIn && m_segment == groups) {
        if (QWidget* add = groupsHeaderAction(m_container, m_navigation)) actions << add;
    }
    if (m_signedIn && m_segment == people) {
        const common::Navigation navigation = m_navigation;
        actions << new ui::IconAction(ui::FocusIcons::search, texts->directoryOpen(),
                                      [navigation] { navigation.pushTo("/directory"); });
        // The avatar's name is the display name, else the email, else a question mark; an empty
        // display name counts as none.
        const QString name = account->displayName && !account->displayName->empty()
                                 ? QString::fromStdString(*account->displayName)
                             : account->email ? QString::fromStdString(*account->email)
                                              : QStringLiteral("?");
        std::optional<QString> photo;
        if (account->avatarUrl) photo = QString::fromStdString(*account->avatarUrl);
        auto* avatar = new ui::ProfileAvatar(photo, name, 32);
        // Copied into the tap handler, since the sheet is built at some later tap, when the local
        // account above no longer exists.
        const cloud::Account you = *account;
        auto* you_ = new ui::ListRow(
            {avatar},
            [this, texts, you, navigation] {
                ui::showFocusSheet<bool>(this,
                                         [texts, you, navigation](const ui::SheetHandle& handle) {
                                             return accountSheet(*texts, you, navigation, handle);
                                         },
                                         {});
            },
            QMargins(8, 8, 8, 8), texts->accountCreatorProfile());
        actions << you_;
    }
    // The rooms segment and the signed-out tab add no actions, and the header then gets no
    // trailing widget.
    QWidget* trailing = actions.isEmpty() ? nullptr : ui::row(actions, {.spacing = 4});
    auto* header = new ui::ScreenHeader(texts->homeTabTogether(), trailing);
    if (m_header) {
        // Puts the new header in the old one's place above the scroll area. On the first run there
        // is none to replace, and index 0 puts it ahead of the scroll area the constructor has
        // already added.
        m_root->replaceWidget(m_header, header);
        m_header->hide();
        m_header->deleteLater();
    } else {
        m_root->insertWidget(0, header);
    }
    m_header = header;

    // 2. The body: the segments and the shown one, or the signed-out words.
    if (m_body) {
        // Only the body is exchanged; the scroll area around it stays. The old body is deleted
        // later because the tap that led here may come from its own segment picker.
        m_content->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    // Both pointed into the body just discarded. The signed-out branch does not set them again, so
    // they must be null for the checks that follow.
    m_segments = nullptr;
    m_view = nullptr;
    QList<QWidget*> parts;
    if (m_signedIn) {
        m_segments = new ui::Segmented(
            {texts->togetherRooms(), texts->togetherTabGroups(), texts->togetherPresets()},
            m_segment, [this](int index) {
                // m_segment is not touched here; the watch sets it when the provider changes and
                // then rebuilds.
                m_container.read(common::togetherSegmentProvider.notifier()).show(index);
            });
        switch (m_segment) {
            case groups:
                m_view = groupsSegment(m_container, m_navigation);
                break;
            case people:
                m_view = new people::PeopleFeedView(m_container, m_navigation);
                break;
            // Takes the rooms and also any stored number that matches no segment.
            default:
                m_view = new RoomsCalendar(m_container, m_navigation);
                break;
        }
        parts << m_segments << m_view.data();
    } else {
        const common::Navigation navigation = m_navigation;
        parts << new ui::KitLabel(texts->togetherIntro(), type::body(), &Palette::ink);
        // Signing in is offered only when there is an account server; otherwise the text says that
        // there is none.
        if (m_server) {
            parts << new ui::KitLabel(texts->togetherSignedOut(), type::caption(),
                                      &Palette::inkSoft)
                  << new ui::PrimaryButton(
                         texts->togetherSignIn(),
                         [navigation] { navigation.pushTo(QStringLiteral("/signin")); },
                         ui::FocusIcons::account);
        } else {
            parts << new ui::KitLabel(texts->cloudNoServer(), type::caption(), &Palette::inkSoft);
        }
    }
    QWidget* body = ui::column(parts, {.spacing = 16});
    m_content->insertWidget(0, body);
    m_body = body;
    // onSegments was read before the old picker was discarded, so it tells where the keyboard was.
    // The new body is shown first so that its segment can take the focus; a number without a
    // segment gives null and moves nothing.
    if (onSegments && m_segments) {
        body->show();
        if (ui::Pressable* chosen = m_segments->segments().value(m_segment))
            chosen->setFocus(Qt::TabFocusReason);
    }
}

void TogetherTab::scrolled() {
    if (!m_signedIn) return;
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    // The difference is the number of pixels still below the visible part. With a maximum of 3000,
    // a value of 2100 leaves 900 and does nothing, while 2250 leaves 750 and asks for a page.
    // Content that fits without scrolling leaves 0 and asks too. Each scroll step within the last
    // 800 pixels asks again.
    if (bar->maximum() - bar->value() >= kPageAhead) return;
    switch (m_segment) {
        case people:
            if (auto* feed = qobject_cast<people::PeopleFeedView*>(m_view.data())) feed->loadMore();
            break;
        case groups:
            moreGroups(m_view.data());
            break;
        // The rooms calendar has no pages; its range follows the chosen day or month.
        default:
            break;
    }
}

QCoro::Task<> TogetherTab::refresh() {
    if (!m_signedIn) co_return;
    // Taken before any wait. Nothing after the waits below touches a member, so the tab may be
    // closed while a refresh is still running.
    platform::ProviderContainer* container = &m_container;
    switch (m_segment) {
        case people: {
            auto& feed = container->read(cloud::peopleFeedProvider.notifier());
            co_await feed.refresh();
            break;
        }
        case groups:
            co_await refreshGroups(*container);
            break;
        default:
            // Only invalidates the rooms, so unlike the other two segments this one completes
            // without waiting for the new answer.
            refreshRooms(*container);
            break;
    }
}

QWidget* togetherTab(const platform::ScreenContext& ctx) {
    return new TogetherTab(ctx.container, common::routerNavigation(ctx.router));
}

}  // namespace quill::features::together
