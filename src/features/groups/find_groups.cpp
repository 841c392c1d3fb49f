/*
 * Shows a feed of groups as cards, with a space below for loading, failure or an empty feed.
 * FindGroupsView watches the feed and keeps the views whose card is unchanged, and each
 * GroupCardView works from its own copy of a card. Joining, asking and withdrawing go to the
 * groups API first and then replace the card in the feed, and the watch on the feed draws the
 * result. That redraw can remove the very view whose coroutine is running, so the coroutines hold
 * copies of what they need and check a QPointer before touching the view again.
 */
#include "features/groups/find_groups.h"

#include "cloud/sync_notifier.h"
#include "features/account/age_band.h"
#include "features/common/keyed_list.h"
#include "features/common/layout_helpers.h"
#include "features/groups/focus_together.h"
#include "features/groups/group_tile.h"
#include "features/people/report_sheet.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "state/app_state.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/avatar.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/progress_ring.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quill::features::groups {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

constexpr int kMostFaces = 3;
constexpr double kFaceSize = 24;
// With 2 on either side the disc is 24 + 4 = 28 across, which is the size the card passes to
// StackedFaces.
constexpr double kRing = 2;

cloud::GroupFeed& feedOf(platform::ProviderContainer& container) {
    // Gives the notifier, through which the feed is changed. Its state is read or watched through
    // the provider itself.
    return container.read(cloud::groupFeedProvider.notifier());
}

// The 10-unit dot of a live room.
class LiveDot : public QWidget {
public:
    LiveDot() { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Taken from the theme at paint time, so a repaint is enough to show new colours.
        painter.setBrush(theme::FocusContext::c(this).rose);
        painter.drawEllipse(rect());
    }
};

// A face with a ring of the card's colour around it.
class RingedFace : public QWidget {
public:
    RingedFace(const cloud::FollowedMember& face, double size, QWidget* parent) : QWidget(parent) {
        setFixedSize(static_cast<int>(size), static_cast<int>(size));
        auto* avatar = new ui::ProfileAvatar(
            face.avatarUrl ? std::optional<QString>(QString::fromStdString(*face.avatarUrl))
                           : std::nullopt,
            QString::fromStdString(face.name), kFaceSize, this);
        // Centres the face: with a size of 28 the inset is (28 - 24) / 2 = 2.
        const int inset = static_cast<int>((size - kFaceSize) / 2);
        avatar->setGeometry(inset, inset, static_cast<int>(kFaceSize), static_cast<int>(kFaceSize));
    }

protected:
    // A parent paints before its children, so this disc lies under the avatar and shows as a rim.
    // In a stack it also covers the edge of the face before it, which makes the faces look cut
    // apart.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::FocusContext::c(this).surface);
        const double ring = kFaceSize + 2 * kRing;
        const double at = (width() - ring) / 2;
        painter.drawEllipse(QRectF(at, at, ring, ring));
    }
};

}  // namespace

// Picks the wording from followedCount, the total, while the names come from the followed list,
// which may be shorter than the total.
QString followedLine(const l10n::AppLocalizations& texts, const cloud::GroupCard& card) {
    if (card.followed.empty()) return {};
    const QString first = QString::fromStdString(card.followed[0].name);
    const QString second =
        card.followed.size() > 1 ? QString::fromStdString(card.followed[1].name) : QString();
    if (card.followedCount == 1) return texts.findGroupsFollowedOne(first);
    // The wording for two needs both names, so the length of the list is checked as well as the
    // total.
    if (card.followedCount == 2 && card.followed.size() >= 2)
        return texts.findGroupsFollowedTwo(first, second);
    // The first two are named and the rest counted: a total of 5 gives two names and 3 more.
    return texts.findGroupsFollowedMore(first, second, static_cast<int>(card.followedCount - 2));
}

// The order of the tests decides. A request already made comes first, so the user can withdraw it
// even when the group is full; a full group comes before its join rule. Any rule other than "ask"
// means joining directly.
CardAction cardAction(const cloud::GroupCard& card) {
    if (card.requested) return CardAction::stopAsking;
    if (card.full) return CardAction::full;
    if (card.joinRule == "ask") return CardAction::ask;
    return CardAction::join;
}

// ---- StackedFaces ----

double StackedFaces::widthFor(int count, double size) {
    if (count <= 0) return 0;
    // The first face counts in full and each further one adds 70 percent, as the faces overlap by
    // 30. Three faces of 28 take 2 * 19.6 + 28 = 67.2.
    return (count - 1) * size * 0.7 + size;
}

StackedFaces::StackedFaces(const std::vector<cloud::FollowedMember>& faces, double size,
                           QWidget* parent)
    : QWidget(parent),
      m_count(std::min<int>(kMostFaces, static_cast<int>(faces.size()))),
      m_size(size) {
    // Faces beyond the third are left out here; the text beside the stack covers the total.
    for (int i = 0; i < m_count; ++i) {
        auto* face = new RingedFace(faces[static_cast<size_t>(i)], size, this);
        // Rounded to whole positions: at size 28 the faces start at 0, 20 and 39.
        face->move(static_cast<int>(std::round(i * size * 0.7)), 0);
        // Puts later faces on top, so each ring covers the right edge of the face before it.
        face->raise();
    }
    // Relies on m_count and m_size, which the initialiser list has set by now.
    setFixedSize(sizeHint());
    // The faces add nothing for a screen reader, since the line of text next to them says who is
    // followed.
    ui::hideFromAccessibility(this);
}

QSize StackedFaces::sizeHint() const {
    // Rounded up so the last face is not clipped: 67.2 becomes 68, and the third face ends at 39 +
    // 28 = 67.
    return {static_cast<int>(std::ceil(widthFor(m_count, m_size))), static_cast<int>(m_size)};
}

// ---- GroupCardView ----

GroupCardView::GroupCardView(platform::ProviderContainer& container, common::Navigation navigation,
                             std::shared_ptr<const l10n::AppLocalizations> texts,
                             cloud::GroupCard card, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_texts(texts),
      m_card(std::move(card)) {
    // Read from m_card, because the card parameter has been moved from. texts was copied into
    // m_texts instead and stays usable in this constructor.
    const QString name = QString::fromStdString(m_card.name);
    const QString kind = QString::fromStdString(m_card.kind);

    // 1. The tile, the name over its kind and size, and the more action.
    auto* header = new QWidget();
    auto* headerRow = ui::rowLayout(header, 12);
    headerRow->addWidget(new GroupTile(40, 24), 0, Qt::AlignTop);
    auto* who = new QWidget();
    auto* whoColumn = ui::columnLayout(who, 2);
    whoColumn->addWidget(new ui::KitLabel(name, type::bodyStrong(), &Palette::ink));
    whoColumn->addWidget(
        new ui::KitLabel(texts->groupsKind(kind) + QStringLiteral(" · ") +
                             texts->findGroupsMembers(static_cast<int>(m_card.members)),
                         type::caption(), &Palette::inkSoft));
    headerRow->addWidget(who, 1);
    headerRow->addWidget(
        new ui::IconAction(ui::FocusIcons::more, texts->uiMore(), [this] { more(); }), 0,
        Qt::AlignTop);
    QList<QWidget*> parts = {header};

    // 2. What the organiser says about it.
    if (m_card.about) {
        parts << new ui::KitLabel(QString::fromStdString(*m_card.about), type::body(),
                                  &Palette::ink);
    }
    // 3. Its live room.
    if (m_card.live) {
        auto* live = new QWidget();
        auto* liveRow = ui::rowLayout(live, 8);
        liveRow->addWidget(new LiveDot(), 0, Qt::AlignVCenter);
        liveRow->addWidget(new ui::KitLabel(texts->groupsLive(static_cast<int>(m_card.here)),
                                            type::caption(), &Palette::inkSoft),
                           1);
        parts << live;
    }
    // 4. The people the user follows in it.
    if (!m_card.followed.empty()) {
        auto* followed = new QWidget();
        auto* followedRow = ui::rowLayout(followed, 8);
        followedRow->addWidget(new StackedFaces(m_card.followed, 28), 0, Qt::AlignVCenter);
        followedRow->addWidget(
            new ui::KitLabel(followedLine(*texts, m_card), type::caption(), &Palette::inkSoft), 1);
        parts << followed;
    }
    // 5. The action.
    switch (cardAction(m_card)) {
        // The button shows that the request is pending, and a tap on it offers to withdraw it.
        case CardAction::stopAsking:
            m_action = new ui::SecondaryButton(
                texts->findGroupsAsked(), [this] { common::launch(this, stopAsking()); },
                ui::FocusIcons::check);
            break;
        case CardAction::full:
            // Has no action: it states that the group is full.
            m_action = new ui::SecondaryButton(texts->findGroupsFull());
            break;
        // Asking and joining both launch join(). The answer of the server, not the button, decides
        // which of the two has happened.
        case CardAction::ask:
            m_action = new ui::SecondaryButton(texts->findGroupsAsk(),
                                               [this] { common::launch(this, join()); });
            break;
        case CardAction::join:
            m_action = new ui::PrimaryButton(texts->togetherJoin(),
                                             [this] { common::launch(this, join()); });
            break;
    }
    auto* actionHost = new QWidget();
    auto* actionRow = ui::rowLayout(actionHost, 0);
    // A join button takes the full width. The others keep their own width, and the stretch after
    // them fills the row.
    actionRow->addWidget(m_action, cardAction(m_card) == CardAction::join ? 1 : 0);
    actionRow->addStretch(cardAction(m_card) == CardAction::join ? 0 : 1);
    parts << actionHost;

    ui::columnLayout(this)->addWidget(new ui::FocusCard(parts, 10, 16));
}

// Joins the group or files a request to join, as the API answers. It runs through several waits,
// any of which the view may not survive.
QCoro::Task<> GroupCardView::join() {
    if (m_busy) co_return;
    QPointer<GroupCardView> self(this);
    platform::ProviderContainer* container = &m_container;
    // The age check comes before any request, and a refusal ends the call with the button still
    // working.
    const bool allowed = co_await account::ensureAgeBand(QPointer<QWidget>(this), *container);
    if (!self || !allowed) co_return;
    // Copied into the coroutine frame, along with the id, name and texts, because the feed changes
    // below may destroy this view and its members.
    const cloud::GroupCard card = m_card;
    const QString id = QString::fromStdString(card.id);
    const QString name = QString::fromStdString(card.name);
    const std::shared_ptr<const l10n::AppLocalizations> texts = m_texts;
    m_busy = true;
    // Takes the action away while the request runs; the end of this method gives it back.
    m_action->setOnTap({});
    const cloud::GroupsApi groups = container->read(cloud::groupsApiProvider);
    // Turns an exception from the body into a failure value, so the code after it runs either way.
    // Capturing by reference works because the captured locals live in this coroutine's frame,
    // which waits here until the body is done.
    const platform::Attempt<> done = co_await platform::attempt([&]() -> QCoro::Task<> {
        const cloud::GroupJoin joined = co_await groups.join(id);
        // Not joined means the request awaits an answer. The card stays in the feed, marked as
        // asked, and is redrawn with the button for withdrawing.
        if (!joined.joined) {
            feedOf(*container).replace(card.id, card.asked(true));
            if (self)
                ui::showToast(self, texts->findGroupsAskedToast(name), {}, false,
                              ui::FocusIcons::check);
        } else {
            // The card leaves the feed (and this view with it).
            QWidget* toastHost = self ? self->window() : nullptr;
            // An empty value takes the card out of the feed. The window was fetched before this
            // call because the view may be gone afterwards, and the toast needs a host that stays.
            feedOf(*container).replace(card.id, std::nullopt);
            // The list of the user's own groups is stale now and has to be fetched again.
            container->invalidate(cloud::myGroupsProvider);
            if (toastHost)
                ui::showToast(toastHost, texts->findGroupsJoined(name), {}, false,
                              ui::FocusIcons::check);
            // These steps belong to a real join and are skipped after a mere request. They go
            // through the container, so they do not depend on the view.
            co_await container->read(state::settingsProvider.notifier()).markSetup("together");
            co_await container->read(cloud::syncProvider.notifier()).syncNow();
        }
    });
    if (done.failure && self) ui::showErrorToast(self, groupFailure(*texts, done.failure));
    // From here on members are used, so a view that has gone ends the method.
    if (!self) co_return;
    m_busy = false;
    // Lets the user try again after a failure. Both buttons that launch this method had join() as
    // their action, so this restores the right one.
    m_action->setOnTap([this] { common::launch(this, join()); });
}

// Withdraws a pending request after asking for confirmation.
QCoro::Task<> GroupCardView::stopAsking() {
    QPointer<GroupCardView> self(this);
    platform::ProviderContainer* container = &m_container;
    const cloud::GroupCard card = m_card;
    const QString name = QString::fromStdString(card.name);
    const auto texts = m_texts;
    const bool confirmed = co_await ui::awaitConfirmSheet(
        this, texts->findGroupsStopAsking(), texts->findGroupsKeepAsking(),
        texts->findGroupsStopAskingQuestion(name), std::nullopt, false);
    // Declining, or closing the screen while the sheet is open, leaves the request in place.
    if (!self || !confirmed) co_return;
    const cloud::GroupsApi groups = container->read(cloud::groupsApiProvider);
    const platform::Attempt<> stopped = co_await platform::attempt([&]() -> QCoro::Task<> {
        // The request goes out before the feed is changed. If it fails, the next line is skipped
        // and the card goes on showing the request as pending.
        co_await groups.stopAsking(QString::fromStdString(card.id));
        feedOf(*container).replace(card.id, card.asked(false));
    });
    if (stopped.failure && self) ui::showErrorToast(self, groupFailure(*texts, stopped.failure));
}

void GroupCardView::more() {
    const auto texts = m_texts;
    const QString name = QString::fromStdString(m_card.name);
    QPointer<GroupCardView> self(this);
    // The builder holds the texts and name by value, so it needs nothing from this view.
    ui::SheetBuilder builder = [texts, name](const ui::SheetHandle& handle) -> QWidget* {
        auto* group = new ui::ListGroup();
        // The row does not open the report itself. It closes this sheet with an answer, and the
        // callback below opens the next sheet from that.
        group->addRow(new ui::NavRow(ui::FocusIcons::flag, texts->reportGroup(), std::nullopt,
                                     std::nullopt,
                                     [handle] { handle.close(QStringLiteral("report")); }));
        return new ui::Gap({new ui::SheetTitle(name), group});
    };
    ui::showFocusSheet<QString>(this, builder, [self, name](std::optional<QString> answer) {
        // No answer means the sheet was dismissed. The one answer this sheet gives is "report", so
        // its value is not compared.
        if (!self || !answer) return;
        common::guarded(self, [&] {
            people::showReportSheet(self, self->m_container, self->m_navigation, "group",
                                    self->m_card.id, name);
        });
    });
}

// ---- FindGroupsView ----

FindGroupsView::FindGroupsView(platform::ProviderContainer& container,
                               common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    auto* column = ui::columnLayout(this, 12);
    auto* title = new ui::SectionLabel(m_container.read(l10n::textsProvider)->findGroups());
    column->addWidget(title);
    auto* cards = new QWidget();
    m_cards = ui::columnLayout(cards, 12);
    column->addWidget(cards);
    auto* below = new QWidget();
    m_belowColumn = ui::columnLayout(below);
    column->addWidget(below);
    // Set up last, since the callback draws into m_cards and m_belowColumn.
    m_watch.emplace(m_container, [this, title](platform::Ref& ref) {
        const auto& texts = ref.watch(l10n::textsProvider);
        title->setText(texts->findGroups());
        if (texts != m_texts) {
            // Another language: every card and the line below are drawn again.
            m_texts = texts;
            for (auto& [id, view] : m_views) {
                if (!view) continue;
                m_cards->removeWidget(view);
                // Deletion is put off to the event loop, as a view may still be handling an event.
                // Hiding it keeps it from showing over the new cards until then.
                view->hide();
                view->deleteLater();
            }
            // With no views left to reuse, render() builds the cards again in the new language.
            m_views.clear();
            // Makes render() draw the part below again even if its state is the same, because its
            // texts have changed.
            m_belowDrawn = false;
        }
        // Has to follow the update of m_texts, which the new cards are built with.
        render(ref.watch(cloud::groupFeedProvider));
    });
}

FindGroupsView::~FindGroupsView() {
    // Stops the watch before the other members go, so that its callback cannot run on a
    // half-destroyed view.
    m_watch.reset();
}

QList<GroupCardView*> FindGroupsView::cardViews() const {
    QList<GroupCardView*> out;
    // Goes through the layout and not through m_views, which is keyed by id, so the result is in
    // the order shown.
    for (int i = 0; i < m_cards->count(); ++i) {
        if (auto* view = qobject_cast<GroupCardView*>(m_cards->itemAt(i)->widget())) out << view;
    }
    return out;
}

void FindGroupsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the view reappears, but the first page is asked for once.
    if (m_opened) return;
    m_opened = true;
    // After the first frame: an empty feed loads its first page; a loaded one stays.
    common::loadFirstPageLater(
        this, [this] { return m_container.read(cloud::groupFeedProvider); },
        [this] { loadMore(); });
}

void FindGroupsView::loadMore() {
    // Serves both the first page and the retry button after a failure.
    common::launch(this, feedOf(m_container).more());
}

void FindGroupsView::render(const cloud::GroupFeedState& state) {
    // Views whose card value is unchanged stay; only new or changed cards are built.
    common::showKeyed(
        m_cards, m_views, state.cards, [](const cloud::GroupCard& card) { return card.id; },
        [this](const cloud::GroupCard& card, GroupCardView* view) {
            // The view is null when the card has none yet. Comparing the whole card and not just
            // the id is what makes a changed card, such as one just marked as asked, get a new
            // view with the right button.
            return view && view->card() == card
                       ? view
                       : new GroupCardView(m_container, m_navigation, m_texts, card);
        });

    const Below next = common::feedBelow(state);
    // Leaves the part below alone when nothing has changed, so a running spinner is not replaced
    // on each update of the feed. m_belowDrawn forces the first drawing, when m_below may already
    // equal the new state by its starting value.
    if (next == m_below && m_belowDrawn) return;
    m_below = next;
    m_belowDrawn = true;
    common::clearLayout(m_belowColumn);
    const auto texts = m_texts;
    switch (next) {
        case Below::loading: {
            auto* spinner = new ui::ProgressRing(24);
            // The ring has no text of its own, so it is given the section's title to be read out.
            spinner->setSemanticLabel(texts->findGroups());
            m_belowColumn->addSpacing(24);
            m_belowColumn->addWidget(spinner, 0, Qt::AlignHCenter);
            m_belowColumn->addSpacing(24);
            break;
        }
        case Below::failed: {
            auto* retry = new ui::SecondaryButton(texts->commonTryAgain(), [this] { loadMore(); });
            m_belowColumn->addWidget(new ui::EmptyState(ui::FocusIcons::web, ui::FocusIcons::close,
                                                        texts->findGroupsFailed(), std::nullopt,
                                                        {retry}, false));
            break;
        }
        case Below::empty:
            m_belowColumn->addWidget(new ui::EmptyState(ui::FocusIcons::people, std::nullopt,
                                                        texts->findGroupsEmptyTitle(),
                                                        texts->findGroupsEmptyBody(), {}, false));
            break;
        // The space was cleared above and stays empty, leaving the cards alone.
        case Below::nothing:
            break;
    }
}

}  // namespace quill::features::groups
