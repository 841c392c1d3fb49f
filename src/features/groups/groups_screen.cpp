/*
 * Shows the page for joining a group by code and for managing the groups already joined. The watch
 * set up in the constructor drives it: a change of texts or sign-in state rebuilds the whole page,
 * and every update then redraws the list from the latest groups. Actions that change a membership
 * go through one runner, which allows one at a time, redraws the list with its controls off,
 * reloads the groups and then redraws it with them on. The code field outlives each page and moves
 * between them, so what was typed survives a rebuild. Since the screen may be destroyed during a
 * wait, the coroutines check a guarded pointer before touching it again.
 */
#include "features/groups/groups_screen.h"

#include "cloud/account_notifier.h"
#include "cloud/account_server.h"
#include "cloud/room_code.h"
#include "cloud/sync_notifier.h"
#include "features/account/age_band.h"
#include "features/common/kept_place.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/groups/focus_together.h"
#include "features/groups/group_sheets.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "state/app_state.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quill::features::groups {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// Gives the keyboard back to the list at `place`: the list's new rows are shown
// first (they would show on the next turn), as only shown controls take focus.
void restorePlace(const common::KeptPlace& place, QWidget* host) {
    // Without held focus nothing is forced, so a redraw never pulls the keyboard away from a
    // control elsewhere. The host may be null when its page went away during a wait.
    if (!place.heldFocus() || !host) return;
    // Widgets that were shown or hidden explicitly are left as they are, so one hidden on purpose
    // stays hidden.
    for (QWidget* w : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    place.restore(host);
}

}  // namespace

bool canJoinWithCode(const QString& typed) {
    // The length is taken after normalising, so three characters left over are refused and four
    // accepted, however many were typed. The join button and join() both ask here and so agree.
    return cloud::normaliseGroupCode(typed).size() >= 4;
}

// The room counts by being present, not by its number: a room with 0 here still adds the second
// part, while no room leaves the kind alone. The groups segment uses the same line for its joined
// rows.
QString joinedGroupLine(const l10n::AppLocalizations& texts, const cloud::JoinedGroup& group) {
    QString line = texts.groupsKind(QString::fromStdString(group.kind));
    if (group.room)
        line += QStringLiteral(" · ") + texts.groupsLive(static_cast<int>(group.room->here));
    return line;
}

GroupsScreen::GroupsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                           QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_layout = ui::columnLayout(common::boundedBody(this));
    // The code field lives for the screen: a rebuilt page takes it over.
    m_code = new ui::FocusInput({.hint = m_container.read(l10n::textsProvider)->groupsCodeHint()},
                                [this](const QString&) { followCode(); });
    // Set up last, because the callback uses the layout and the code field made above.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        const auto& texts = ref.watch(l10n::textsProvider);
        const bool signedIn = ref.watch(cloud::accountProvider).has_value();
        // Signed out, the groups are never asked for.
        if (signedIn) {
            m_groups = ref.watch(cloud::joinedGroupsProvider);
        } else {
            // Drops the groups of the account that was signed in, so they are not kept past the
            // sign-out.
            m_groups.reset();
        }
        // A change in the groups alone skips the rebuild, which leaves the code field and its
        // cursor undisturbed while the user types.
        if (!m_page || texts != m_texts || signedIn != m_signedIn) {
            // Both members are set before buildPage(), which reads them to choose the page's
            // contents.
            m_texts = texts;
            m_signedIn = signedIn;
            buildPage();
        }
        renderList();
    });
}

GroupsScreen::~GroupsScreen() {
    // Ends the watching first, so that no update can call back into a screen being taken apart.
    m_watch.reset();
}

void GroupsScreen::buildPage() {
    const auto texts = m_texts;
    // Takes the field out of the old page before that page is deleted; as its child it would be
    // deleted too.
    m_code->setParent(nullptr);
    m_code->setHint(texts->groupsCodeHint());
    QList<QWidget*> children = {
        new ui::KitLabel(texts->groupsIntro(), type::body(), &Palette::inkSoft)};
    QWidget* footer = nullptr;
    // Both pointers lead into the old page. They stay null on the signed-out pages, and
    // renderList() and followCode() take that as nothing to update.
    m_list = nullptr;
    m_join = nullptr;
    if (!m_signedIn && !m_container.read(cloud::accountServerProvider)) {
        // Nothing to sign in to in this build.
        children.push_back(
            new ui::KitLabel(texts->cloudNoServer(), type::caption(), &Palette::inkSoft));
    } else if (!m_signedIn) {
        children.push_back(
            new ui::KitLabel(texts->togetherSignedOut(), type::caption(), &Palette::inkSoft));
        footer = new ui::Footer({new ui::PrimaryButton(
            texts->togetherSignIn(), [this] { m_navigation.pushTo(QStringLiteral("/signin")); },
            ui::FocusIcons::account)});
    } else {
        children.push_back(
            new ui::KitLabel(texts->groupsOrganiserSees(), type::caption(), &Palette::inkSoft));
        children.push_back(new ui::Field(texts->groupsCode(), m_code));
        // This tap is only the starting one: followCode() at the end of the build replaces it or
        // removes it to match the typed code.
        m_join =
            new ui::PrimaryButton(texts->togetherJoin(), [this] { common::launch(this, join()); });
        children.push_back(m_join);
        auto* listHost = new QWidget();
        m_list = ui::columnLayout(listHost, 8);
        children.push_back(listHost);
        auto* make = new ui::SecondaryButton(
            texts->groupsNewGroup(), [this] { common::launch(this, makeGroup()); },
            ui::FocusIcons::add);
        children.push_back(make);
    }
    auto* page = new common::ScreenWithFooter(
        new ui::TopBar(texts->groupsTitle(), {}, [this] { m_navigation.back(); }),
        {common::pageColumn(children, 16)}, footer);
    // The old page is hidden at once so it takes no room beside the new one. It is deleted later
    // because the rebuild may have been started from one of its own controls.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    m_layout->addWidget(page);
    // No page holds the field while signed out, so the screen owns it and keeps it hidden; without
    // a parent it would be a window of its own and nothing would delete it.
    if (!m_signedIn) {
        m_code->setParent(this);
        m_code->hide();
    } else {
        // Changing a widget's parent hides it, so the field has to be shown again.
        m_code->show();
    }
    followCode();
}

// Brings the button in line with the typed code and the busy flag. It must run after a change to
// either: typing calls it directly, and the busy flag reaches it through renderList().
void GroupsScreen::followCode() {
    if (!m_join) return;
    const auto texts = m_texts;
    m_join->setLabel(m_busy ? texts->roomsJoining() : texts->togetherJoin());
    // The kit draws a target without its tap as disabled.
    const bool ready = !m_busy && canJoinWithCode(m_code->text());
    m_join->setOnTap(ready ? [this] { common::launch(this, join()); } : std::function<void()>());
}

void GroupsScreen::renderList() {
    // The buttons in these lists are about to be deleted with their rows, so the pointers go
    // first.
    m_leave.clear();
    m_focus.clear();
    followCode();
    if (!m_list) return;
    // The keyboard stays on its control when the list is made again (a busy action,
    // the groups loaded again).
    QWidget* listHost = m_list->parentWidget();
    const common::KeptPlace place = common::KeptPlace::of(listHost);
    // A guard rather than a call at the end, because the function has several returns. Its
    // destructor runs on each of them, after the new rows are in place and before `place` goes out
    // of scope.
    struct Restore {
        const common::KeptPlace& place;
        QWidget* host;
        ~Restore() { restorePlace(place, host); }
    } restore{place, listHost};
    common::clearLayout(m_list);
    const auto texts = m_texts;
    if (!m_groups) return;
    // Tested before the value, so a failed load shows the error line even if an earlier value is
    // still held.
    if (m_groups->hasError()) {
        m_list->addWidget(
            new ui::KitLabel(texts->groupsLoadError(), type::caption(), &Palette::inkSoft));
        return;
    }
    const std::vector<cloud::JoinedGroup>* groups = m_groups->valueOrNull();
    // Still loading: an empty gap of 48 px stands where the list will come. A loaded but empty
    // list gets neither gap nor heading.
    if (!groups) {
        m_list->addSpacing(48);
        return;
    }
    if (groups->empty()) return;
    m_list->addWidget(new ui::SectionLabel(texts->groupsYours()));
    auto* list = new ui::ListGroup();
    for (const cloud::JoinedGroup& group : *groups) {
        // The taps capture copies, since the loop's reference points into m_groups, which the next
        // update may replace.
        const std::string id = group.id;
        const QString name = QString::fromStdString(group.name);
        auto* leaveButton = new ui::QuietButton(
            texts->groupsLeave(), [this, id, name] { common::launch(this, leave(id, name)); });
        // While busy the button stays in its place without a tap, so the rows keep their order and
        // height and m_leave still has one entry per group.
        if (m_busy) leaveButton->setOnTap({});
        m_leave.push_back(leaveButton);
        list->addRow(
            new ui::ListRow({new ui::TextCol(name, joinedGroupLine(*texts, group)), leaveButton}));

        auto* focusHost = new QWidget();
        auto* focusRow = new QHBoxLayout(focusHost);
        focusRow->setContentsMargins(16, 8, 16, 8);
        auto* focusButton = new ui::SecondaryButton(
            texts->introTogetherTitle(), [this, group] { common::launch(this, focus(group)); },
            ui::FocusIcons::play);
        if (m_busy) focusButton->setOnTap({});
        m_focus.push_back(focusButton);
        focusRow->addWidget(focusButton);
        focusRow->addStretch(1);
        list->addRow(focusHost);

        auto* toggle = new ui::ToggleRow(
            texts->groupsCount(), texts->groupsCountCaption(), group.counted,
            [this, id](bool value) { common::launch(this, count(id, value)); },
            new ui::InfoButton(texts->infoGroupTotalsTitle(), texts->infoGroupTotalsBody()));
        // The switch and the row around it each answer a tap, so both are emptied; clearing one
        // would leave the other able to start an action.
        if (m_busy) {
            toggle->toggle()->setOnChanged({});
            toggle->row()->setOnTap({});
        }
        list->addRow(toggle);
    }
    m_list->addWidget(list);
}

QCoro::Task<> GroupsScreen::run(std::function<QCoro::Task<>()> work, bool sync) {
    // Joining and leaving wait for the user before the busy flag is set, so an action can arrive
    // here after another has started. It then ends without doing its work.
    if (m_busy) co_return;
    QPointer<GroupsScreen> self(this);
    // The container is held by pointer so the steps after a wait can go on without the screen.
    platform::ProviderContainer* container = &m_container;
    // The busy list's controls take no focus; the keyboard's place comes back after.
    const QPointer<QWidget> listHost = m_list ? m_list->parentWidget() : nullptr;
    const common::KeptPlace before = common::KeptPlace::of(listHost);
    m_busy = true;
    renderList();
    // The failure comes back as a value instead of being thrown, so the lines below still run and
    // the busy flag is cleared.
    const platform::Attempt<> done = co_await platform::attempt(std::move(work));
    // Done after a failure too, so the groups are asked for again whatever the outcome.
    container->invalidate(cloud::myGroupsProvider);
    if (!done.failure && sync) {
        // The sync keeps its failure in its state; the screen shows it too.
        auto& syncs = container->read(cloud::syncProvider.notifier());
        co_await syncs.syncNow();
        const cloud::SyncState after = container->read(cloud::syncProvider);
        if (self && after.error) ui::showErrorToast(self, *after.error);
    }
    // From here on members are used, so a destroyed screen ends the work here.
    if (!self) co_return;
    if (done.failure) ui::showErrorToast(this, groupFailure(*m_texts, done.failure));
    // Cleared before the redraw, which reads the flag to decide whether the controls get their
    // taps back.
    m_busy = false;
    renderList();
    // Uses the place recorded before the busy redraw. If the page was rebuilt during the wait, the
    // guarded host is null and nothing is restored.
    restorePlace(before, listHost);
}

QCoro::Task<> GroupsScreen::join() {
    if (m_busy || !canJoinWithCode(m_code->text())) co_return;
    QPointer<GroupsScreen> self(this);
    // Comes before any request, and a refusal ends the join with the typed code still in the
    // field.
    const bool allowed = co_await account::ensureAgeBand(QPointer<QWidget>(this), m_container);
    if (!self || !allowed) co_return;
    platform::ProviderContainer* container = &m_container;
    const QString code = cloud::normaliseGroupCode(m_code->text());
    std::function<QCoro::Task<>()> work = [self, container, code]() -> QCoro::Task<> {
        const cloud::GroupsApi groups = container->read(cloud::groupsApiProvider);
        co_await groups.joinByCode(code);
        // Reached only when the join did not throw, so a refused code stays in the field to be
        // corrected.
        if (self) self->m_code->setText(QString());
        co_await container->read(state::settingsProvider.notifier()).markSetup("together");
    };
    co_await run(std::move(work), true);
}

QCoro::Task<> GroupsScreen::count(std::string id, bool counted) {
    platform::ProviderContainer* container = &m_container;
    std::function<QCoro::Task<>()> work = [container, id, counted]() -> QCoro::Task<> {
        const cloud::GroupsApi groups = container->read(cloud::groupsApiProvider);
        co_await groups.count(QString::fromStdString(id), counted);
    };
    // Passes false: this action reloads the groups but starts no sync, unlike joining and leaving.
    co_await run(std::move(work), false);
}

QCoro::Task<> GroupsScreen::leave(std::string id, QString name) {
    if (m_busy) co_return;
    QPointer<GroupsScreen> self(this);
    // A copy of the shared pointer keeps these texts alive through the wait, even if the language
    // changes meanwhile.
    const auto texts = m_texts;
    const bool confirmed = co_await ui::awaitConfirmSheet(
        this, texts->groupsLeaveGroup(), texts->roomsStay(), texts->groupsLeaveQuestion(name),
        texts->groupsLeaveSubtitle(), false);
    if (!self || !confirmed) co_return;
    platform::ProviderContainer* container = &m_container;
    std::function<QCoro::Task<>()> work = [container, id]() -> QCoro::Task<> {
        const cloud::GroupsApi groups = container->read(cloud::groupsApiProvider);
        co_await groups.leave(QString::fromStdString(id));
    };
    co_await run(std::move(work), true);
}

// The group is taken by value, as the list it came from may be replaced while the session is being
// set up. It does not go through run(), so the list stays usable meanwhile.
QCoro::Task<> GroupsScreen::focus(cloud::JoinedGroup group) {
    if (m_busy) co_return;
    const QPointer<QWidget> context(this);
    co_await focusTogether(context, m_container, m_navigation, std::move(group));
}

QCoro::Task<> GroupsScreen::makeGroup() {
    const QPointer<QWidget> context(this);
    co_await newGroup(context, m_container, m_navigation);
}

QWidget* groupsScreen(const platform::ScreenContext& ctx) {
    // Made without a parent, so the receiver has to place it in a parent or delete it.
    return new GroupsScreen(ctx.container, common::routerNavigation(ctx.router));
}

}  // namespace quill::features::groups
