/*
 * Shows the group behind a link code and lets a signed-in user join it or go to it. A watch on the
 * texts and the account tracks whether someone is signed in and starts peek() when an account
 * appears. peek() stores the found group, a not-found flag or an error text, and rebuild() turns
 * that state into a whole new page whose button leads to signing in, open(), join() or another
 * peek(). After a wait the coroutines check that the screen still exists before they touch its
 * members.
 */
#include "features/groups/group_link_screen.h"

#include "cloud/account_notifier.h"
#include "cloud/account_server.h"
#include "cloud/api_errors.h"
#include "cloud/sync_notifier.h"
#include "features/account/age_band.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/common/together_segment.h"
#include "features/groups/focus_together.h"
#include "features/groups/group_tile.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "platform/location.h"
#include "state/app_state.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/progress_ring.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/text_paint.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quill::features::groups {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// A small stadium with a check glyph in the highlight colour and a label.
class InChip : public QWidget {
public:
    // The label is only painted, so it is also set as the accessible name for assistive
    // technology.
    explicit InChip(const QString& label) : m_label(label) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(label);
    }
    QSize sizeHint() const override {
        // Left margin, glyph, gap, text and right margin: a label 50 wide gives 8 + 14 + 4 + 50 +
        // 10 = 86. Rounding up keeps a fractional text width from being cut. paintEvent() uses the
        // same numbers, so its text starts at 8 + 14 + 4 = 26 and its glyph sits at (24 − 14) / 2
        // = 5 from the top; change them together.
        const double width = 8 + 14 + 4 + ui::textWidth(type::micro(), m_label) + 10;
        return {static_cast<int>(std::ceil(width)), 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = theme::FocusContext::c(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::paintBox(painter, rect(), height() / 2.0, c.sunken);
        ui::paintIcon(painter, ui::FocusIcons::check, QPointF(8, 5), 14, c.focusInk);
        const double lineH = type::micro().lineHeight;
        ui::drawTextLine(painter, type::micro(), m_label, QPointF(26, (height() - lineH) / 2),
                         c.ink);
    }

private:
    QString m_label;
};

// Builds the card from the header row and, when there is one, the group's description. At most one
// chip is shown, and `yours` wins over `member` when both are set.
QWidget* peekCard(const l10n::AppLocalizations& texts, const cloud::GroupPeek& peek) {
    const QString kind = QString::fromStdString(peek.kind);
    auto* header = new QWidget();
    auto* row = ui::rowLayout(header, 12);
    row->addWidget(new GroupTile(48, 28), 0, Qt::AlignTop);
    auto* text = new QWidget();
    auto* column = ui::columnLayout(text, 4);
    column->addWidget(
        new ui::KitLabel(QString::fromStdString(peek.name), type::title(), &Palette::ink));
    column->addWidget(
        new ui::KitLabel(texts.groupsKind(kind) + QStringLiteral(" · ") +
                             texts.groupsMemberCount(kind, static_cast<int>(peek.members)),
                         type::caption(), &Palette::inkSoft));
    QWidget* chip = nullptr;
    if (peek.yours) {
        chip = new ui::TagChip(texts.groupsYoursTag());
    } else if (peek.member) {
        chip = new InChip(texts.groupLinkIn());
    }
    if (chip) column->addWidget(chip, 0, Qt::AlignLeft);
    row->addWidget(text, 1);
    QList<QWidget*> parts = {header};
    // A description of nothing but spaces counts as none, so it leaves no empty line in the card;
    // otherwise the text is shown untrimmed.
    if (peek.about && !QString::fromStdString(*peek.about).trimmed().isEmpty())
        parts << new ui::KitLabel(QString::fromStdString(*peek.about), type::body(), &Palette::ink);
    return new ui::FocusCard(parts, 12, 16);
}

}  // namespace

// The segment is chosen before navigating, so the groups part is already selected when the target
// screen reads it.
void openTogetherGroups(platform::ProviderContainer& container,
                        const common::Navigation& navigation) {
    container.read(common::togetherSegmentProvider.notifier())
        .show(common::TogetherSegment::groups);
    navigation.goTo(QStringLiteral("/together"));
}

GroupLinkScreen::GroupLinkScreen(platform::ProviderContainer& container,
                                 common::Navigation navigation, QString code, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_code(std::move(code)) {
    m_layout = ui::columnLayout(common::boundedBody(this));
    // m_layout exists before the watch starts, because the callback ends in rebuild(), which adds
    // the page to it. The callback also sets m_texts first, as rebuild() and the later messages
    // read it.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& account = ref.watch(cloud::accountProvider);
        const std::optional<std::string> id =
            account ? std::optional<std::string>(account->id) : std::nullopt;
        // Compared before m_accountId is overwritten: going from no account to one triggers a
        // lookup, while a change of texts under the same account only redraws the page.
        const bool justSignedIn = id && !m_accountId;
        m_accountId = id;
        m_signedIn = id.has_value();
        rebuild();
        // Opened signed in, or signed in since: look the group up (again).
        if (justSignedIn) common::launch(this, peek());
    });
}

GroupLinkScreen::~GroupLinkScreen() {
    m_watch.reset();
}

QCoro::Task<> GroupLinkScreen::peek() {
    QPointer<GroupLinkScreen> self(this);
    // Clears the outcome of an earlier try and redraws at once, so the old message does not stay
    // up during the new request.
    if (m_notFound || m_error) {
        m_notFound = false;
        m_error.reset();
        rebuild();
    }
    const cloud::GroupsApi groups = m_container.read(cloud::groupsApiProvider);
    const QString code = m_code;
    try {
        cloud::GroupPeek found = co_await groups.peek(code);
        if (!self) co_return;
        m_peek = std::move(found);
    } catch (const cloud::ApiException& failure) {
        if (!self) co_return;
        // A 404 gets its own state because rebuild() offers no retry for it; other statuses keep
        // the server's detail and come with a retry button.
        if (failure.status() == 404) {
            m_notFound = true;
        } else {
            m_error = failure.detail();
        }
    } catch (...) {
        // Failures that are not an ApiException carry no server detail, so a general text stands
        // in for it. The check comes first because m_texts belongs to the screen.
        if (!self) co_return;
        m_error = m_texts->creatorsCouldNotReach();
    }
    rebuild();
}

QCoro::Task<> GroupLinkScreen::join() {
    if (!m_peek || m_joining) co_return;
    QPointer<GroupLinkScreen> self(this);
    // The container pointer and the navigation are taken before the first wait, so the steps
    // inside the attempt below can go on without reading members of a screen that may be gone.
    platform::ProviderContainer* container = &m_container;
    const common::Navigation navigation = m_navigation;
    const bool allowed = co_await account::ensureAgeBand(QPointer<QWidget>(this), *container);
    // The age check can take a while, so the screen and m_peek are both checked again before the
    // group's name is read.
    if (!self || !allowed || !m_peek) co_return;
    const QString name = QString::fromStdString(m_peek->name);
    const QString code = m_code;
    m_joining = true;
    rebuild();
    // The steps run in order and a throw ends them, so a refused join neither drops the cached
    // groups nor refreshes the feed. The lambda captures by reference, which holds because those
    // locals live in this coroutine until the attempt has finished.
    const platform::Attempt<> joined = co_await platform::attempt([&]() -> QCoro::Task<> {
        // An accepted join is membership, whatever the group's join rule.
        const cloud::GroupsApi groups = container->read(cloud::groupsApiProvider);
        co_await groups.joinByCode(code);
        container->invalidate(cloud::myGroupsProvider);
        // The feed refreshes even when this screen has gone meanwhile.
        common::launch(self.data(), container->read(cloud::groupFeedProvider.notifier()).refresh());
        co_await container->read(state::settingsProvider.notifier()).markSetup("together");
    });
    if (!self) co_return;
    m_joining = false;
    if (joined.failure) {
        ui::showErrorToast(this, groupFailure(*m_texts, joined.failure));
        rebuild();
        co_return;
    }
    // The sync is launched and not awaited, so the toast and the move to the groups do not wait
    // for it.
    common::launch(this, container->read(cloud::syncProvider.notifier()).syncNow());
    ui::showToast(this, m_texts->findGroupsJoined(name), {}, false, ui::FocusIcons::check);
    openTogetherGroups(*container, navigation);
}

// The user's own group replaces this screen with the page groups/<id>; any other group leads to
// the groups segment instead.
void GroupLinkScreen::open() {
    if (!m_peek) return;
    if (m_peek->yours) {
        m_navigation.replaceWith(
            platform::Location::of({QStringLiteral("groups"), QString::fromStdString(m_peek->id)})
                .toString());
        return;
    }
    openTogetherGroups(m_container, m_navigation);
}

// The branches are ordered by precedence: sign-in comes before lookup results, and a not-found or
// error outcome comes before a stored peek, so an older card cannot hide a newer failure. With
// none of these and no peek yet, the spinner shows.
void GroupLinkScreen::rebuild() {
    const auto texts = m_texts;
    ui::Pressable* button = nullptr;
    QList<QWidget*> children;
    QWidget* footer = nullptr;
    if (!m_signedIn && !m_container.read(cloud::accountServerProvider)) {
        // Nothing to sign in to in this build.
        children << new ui::HeroIcon(ui::FocusIcons::people)
                 << new ui::KitLabel(texts->cloudNoServer(), type::body(), &Palette::inkSoft);
    } else if (!m_signedIn) {
        children << new ui::HeroIcon(ui::FocusIcons::people)
                 << new ui::KitLabel(texts->groupLinkSignIn(), type::titleLg(), &Palette::ink)
                 << new ui::KitLabel(texts->groupLinkSignInBody(), type::body(), &Palette::inkSoft);
        button = new ui::PrimaryButton(
            texts->togetherSignIn(), [this] { m_navigation.pushTo(QStringLiteral("/signin")); },
            ui::FocusIcons::account);
    } else if (m_notFound) {
        children << new ui::EmptyState(ui::FocusIcons::people, ui::FocusIcons::close,
                                       texts->groupLinkNotFound(), std::nullopt, {}, false);
    } else if (m_error) {
        auto* retry = new ui::SecondaryButton(texts->commonTryAgain(),
                                              [this] { common::launch(this, peek()); });
        children << new ui::EmptyState(ui::FocusIcons::web, ui::FocusIcons::close, *m_error,
                                       std::nullopt, {retry}, false);
    } else if (!m_peek) {
        auto* spinner = new ui::ProgressRing(32);
        spinner->setSemanticLabel(texts->groupsTitle());
        auto* host = new QWidget();
        auto* row = new QHBoxLayout(host);
        row->setContentsMargins(0, 48, 0, 0);
        row->addWidget(spinner, 0, Qt::AlignHCenter);
        children << host;
    } else {
        children << peekCard(*texts, *m_peek);
        if (m_peek->yours || m_peek->member) {
            button = new ui::SecondaryButton(texts->groupLinkOpen(), [this] { open(); });
        } else if (m_peek->full) {
            // Given no tap, so a full group shows a button that does nothing.
            button = new ui::SecondaryButton(texts->findGroupsFull());
        } else {
            auto* joinButton = new ui::PrimaryButton(
                m_joining ? texts->roomsJoining() : texts->togetherJoin(),
                [this] { common::launch(this, join()); }, ui::FocusIcons::add);
            // Taking the tap away while a join runs keeps the button from starting a second one.
            if (m_joining) joinButton->setOnTap({});
            button = joinButton;
        }
    }
    // States without a button, such as loading or not found, get a page with no footer.
    if (button) {
        if (auto* secondary = qobject_cast<ui::SecondaryButton*>(button))
            secondary->setExpand(true);
        footer = new ui::Footer({button});
    }
    auto* page = new common::ScreenWithFooter(
        new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }),
        {common::pageColumn(children, 12)}, footer);
    // rebuild() can run from a tap on the old page: the retry button calls peek(), which redraws
    // before its first wait. Deleting the page later keeps that button alive until its handler has
    // returned, and hiding it now keeps the two pages from showing together.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    m_layout->addWidget(page);
}

// Route entry point: the `code` parameter of the matched route becomes the code that peek() and
// join() send.
QWidget* groupLinkScreen(const platform::ScreenContext& ctx) {
    return new GroupLinkScreen(ctx.container, common::routerNavigation(ctx.router),
                               ctx.match.param(QStringLiteral("code")));
}

}  // namespace quill::features::groups
