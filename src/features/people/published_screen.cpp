/*
 * Shows a published preset's public page, from which a visitor can like it, report it, add a copy
 * to their own presets or start it. The screen watches the account server and the page, and
 * rebuilds its frame when the page, its state or the texts change. The likes row runs a watch of
 * its own, and the last like the server answered is carried over when the same page is drawn
 * again. The actions work on the screen's copy of the preset, which is set only while a page is
 * shown, so they do nothing during loading or after a failure.
 */
#include "features/people/published_screen.h"

#include "cloud/account_server.h"
#include "cloud/creator_actions.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/people/feed_view.h"
#include "features/people/people_texts.h"
#include "features/people/report_sheet.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "state/describe.h"
#include "state/preset_actions.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/strip_model.h"
#include "ui/text_paint.h"
#include "ui/toast.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quill::features::people {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// The tag pills (each opening the directory on its tag) and the used-by line.
QWidget* tagsAndUse(const l10n::AppLocalizations& texts, const std::vector<std::string>& tags,
                    int64_t usedBy, const common::Navigation& navigation) {
    // Both parts are optional: without tags no pill box is made, and a use count of zero leaves
    // out the line. The caller skips this block when both would be missing, which also avoids an
    // empty gap on the page.
    auto* box = new QWidget();
    auto* column = ui::columnLayout(box, 8);
    if (!tags.empty()) {
        auto* pills = new QWidget();
        auto* flow = new ui::FlowLayout(8, 8, false, pills);
        for (const std::string& tag : tags) {
            // The tag goes through the query builder instead of being joined to the path by hand.
            // The finished target is captured by value because the pill outlives this loop.
            const QString target = QStringLiteral("/directory") +
                                   cloud::wire::query({{"tag", QString::fromStdString(tag)}});
            flow->addWidget(new ui::Pill(
                tagLabel(texts, tag), false, [navigation, target] { navigation.pushTo(target); },
                true));
        }
        column->addWidget(pills);
    }
    if (usedBy > 0) {
        auto* line = new QWidget();
        auto* row = ui::rowLayout(line, 4);
        auto* icon = new ui::FocusIcon(ui::FocusIcons::people, 16);
        icon->setColorRole(&Palette::inkSoft);
        row->addWidget(icon);
        row->addWidget(
            new ui::KitLabel(texts.creatorsUsedBy(usedBy), type::caption(), &Palette::inkSoft), 1);
        column->addWidget(line);
    }
    return box;
}

}  // namespace

// ---- SourceCredit ----

SourceCredit::SourceCredit(const l10n::AppLocalizations& texts, state::PresetSource source,
                           common::Navigation navigation, QWidget* parent)
    : ui::Pressable(parent) {
    // The creator's name wins over the author field. With neither, the text names only the source
    // preset.
    const std::optional<std::string> maker =
        source.creatorName ? source.creatorName : source.author;
    const QString name = QString::fromStdString(source.name);
    m_text = maker ? texts.presetFromSourceBy(QString::fromStdString(*maker), name)
                   : texts.presetFromSource(name);
    setSemanticLabel(m_text);
    const QString target = pageLocation("published", source.slug);
    setOnTap([navigation, target] { navigation.pushTo(target); });
    // The hinted width is the most the credit takes. It may be made narrower, and paintEvent then
    // shortens the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize SourceCredit::sizeHint() const {
    // Must match paintEvent: a 16 pixel icon, a gap of 6, the text and a 16 pixel chevron. A text
    // 100 wide asks for 138, and painting then has 138 - 22 - 16 = 100 left, so nothing is cut.
    // Rounding up keeps a fractional width from costing the last letters.
    const double width = 16 + 6 + ui::textWidth(type::kindLabel(), m_text) + 16;
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(std::max(24.0, type::kindLabel().lineHeight)))};
}

void SourceCredit::paintEvent(QPaintEvent* event) {
    ui::Pressable::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = theme::FocusContext::c(this).focusInk;
    const double middle = height() / 2.0;
    ui::paintIcon(painter, ui::FocusIcons::share, QPointF(0, middle - 8), 16, accent);
    const double textLeft = 22;
    // Keeps 16 pixels free for the chevron, so that it still fits after a shortened text.
    const double room = width() - textLeft - 16;
    const QString shown = ui::elideText(type::kindLabel(), m_text, room);
    ui::drawTextLine(painter, type::kindLabel(), shown,
                     QPointF(textLeft, middle - type::kindLabel().lineHeight / 2), accent);
    // Placed by the width of the text as drawn, so the chevron follows the words directly and does
    // not sit at the right edge of a wider widget.
    ui::paintIcon(painter, ui::FocusIcons::chevron,
                  QPointF(textLeft + ui::textWidth(type::kindLabel(), shown), middle - 8), 16,
                  accent);
}

// ---- LikesAndRuns ----

LikesAndRuns::LikesAndRuns(platform::ProviderContainer& container, cloud::PublishedPreset preset,
                           QWidget* parent)
    : QWidget(parent), m_container(container), m_preset(std::move(preset)) {
    // Needed before the first render(), which casts this widget's layout to a horizontal box to
    // add the counts.
    ui::rowLayout(this);
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        ref.watch(l10n::textsProvider);
        const std::optional<cloud::Account>& account = cloud::watchAccount(ref);
        m_signedIn = account.has_value();
        // Ownership is decided by handle. If the account has no handle or the preset has no
        // creator, it does not count as the user's own.
        m_own = account && account->handle && m_preset.creator &&
                *account->handle == m_preset.creator->handle;
        const auto& entry = ref.watch(cloud::presetLikeProvider(m_preset.slug));
        // There are two levels of absence: no value from the provider, and a value that holds no
        // like state. Both end up as an empty m_entry.
        const std::optional<cloud::LikeState>* value = entry.valueOrNull();
        m_entry = value ? *value : std::nullopt;
        render();
    });
}

LikesAndRuns::~LikesAndRuns() {
    m_watch.reset();
}

void LikesAndRuns::render() {
    const auto texts = m_container.read(l10n::textsProvider);
    // The server's answer to a tap outranks the watched entry, which may still hold the state from
    // before it. With neither, the count falls back to the one that came with the page and the
    // heart is drawn as not liked.
    const std::optional<cloud::LikeState> pair = m_kept ? m_kept : m_entry;
    const int64_t likes = pair ? pair->likes : m_preset.likes;
    const bool liked = pair && pair->liked;
    // The pair is required because toggle() works out what to send from its liked flag. Signed-out
    // visitors, the preset's own creator and a request already under way get a heart without a
    // tap.
    const bool tappable = m_signedIn && !m_own && pair && !m_busy;
    const ui::FocusIcons heart = liked ? ui::FocusIcons::heartOn : ui::FocusIcons::heart;
    std::function<void()> tap;
    if (tappable) tap = [this] { common::launch(this, toggle()); };
    // The counts change in place: the heart keeps its place in the Tab order.
    if (!m_likes) {
        auto* row = static_cast<QHBoxLayout*>(layout());
        m_likes = new FeedCount(heart, likes, texts->feedLikes(likes), liked, texts->feedLike(),
                                std::move(tap));
        m_runs = new FeedCount(ui::FocusIcons::timer, m_preset.runs, texts->feedRuns(m_preset.runs),
                               false);
        row->addWidget(m_likes);
        row->addWidget(m_runs);
        row->addStretch(1);
        return;
    }
    m_likes->setValues(heart, likes, texts->feedLikes(likes), liked, texts->feedLike(),
                       std::move(tap));
    m_runs->setValues(ui::FocusIcons::timer, m_preset.runs, texts->feedRuns(m_preset.runs), false);
}

// Lets the screen hand a like answered in the previous row to the row that replaces it.
void LikesAndRuns::keep(cloud::LikeState pair) {
    m_kept = pair;
    render();
}

QCoro::Task<> LikesAndRuns::toggle() {
    // The same choice as in render(), so the tap reverses the state that the user sees.
    const std::optional<cloud::LikeState> pair = m_kept ? m_kept : m_entry;
    if (!pair || m_busy) co_return;
    QPointer<LikesAndRuns> self(this);
    platform::ProviderContainer* container = &m_container;
    const std::string slug = m_preset.slug;
    // The wanted state is sent, not a bare "flip". The count does not move yet: a preset at 4
    // likes stays at 4 until the answer brings the new pair.
    const bool wanted = !pair->liked;
    // Drawing now takes the tap away from the heart, and the check above turns down a call that
    // comes anyway.
    m_busy = true;
    render();
    try {
        const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
        const cloud::LikeState answer = co_await actions.like(slug, wanted);
        // The row may have been deleted during the wait, so no member may be touched before this
        // check. The same holds in the failure branch.
        if (!self) co_return;
        m_kept = answer;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self) co_return;
        const auto texts = container->read(l10n::textsProvider);
        // The kept pair was not changed before the request, so there is nothing to roll back; the
        // heart becomes tappable again below.
        ui::showErrorToast(this, failureText(*texts, error));
    }
    m_busy = false;
    render();
}

// ---- PublishedPresetScreen ----

QWidget* failedBlock(const l10n::AppLocalizations& texts, const QString& title,
                     std::function<void()> retry) {
    // Built first because it is handed to the empty state as its one action; the caller decides
    // what a retry does.
    auto* again = new ui::SecondaryButton(texts.commonTryAgain(), std::move(retry));
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 80, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ui::EmptyState(ui::FocusIcons::web, ui::FocusIcons::close, title,
                                         texts.creatorsFailedBody(), {again}, false));
    column->addStretch(1);
    return box;
}

// Unlike the failed block this has no button, since trying again cannot help while no server is
// set.
QWidget* noServerBlock(const l10n::AppLocalizations& texts) {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 80, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ui::EmptyState(ui::FocusIcons::web, std::nullopt, std::nullopt,
                                         texts.cloudNoServer(), {}, false));
    column->addStretch(1);
    return box;
}

PublishedPresetScreen::PublishedPresetScreen(platform::ProviderContainer& container,
                                             common::Navigation navigation, std::string slug,
                                             QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_slug(std::move(slug)) {
    m_root = ui::columnLayout(this);
    // The server is watched too, so a change to it runs this again and the page is asked for once
    // there is one. Until then render() gets a default value without a preset.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        // Compares addresses only, to notice that the texts object was replaced. That forces a
        // redraw even when the page is the same, because the labels are fixed when the widgets are
        // built.
        const bool newTexts = texts.get() != m_texts;
        m_texts = texts.get();
        // Without an account server the page is never asked for.
        m_server = ref.watch(cloud::accountServerProvider);
        render(m_server ? ref.watch(cloud::publishedPresetProvider(m_slug))
                        : platform::AsyncValue<cloud::PublishedPreset>(),
               newTexts);
    });
}

PublishedPresetScreen::~PublishedPresetScreen() {
    m_watch.reset();
}

void PublishedPresetScreen::render(const platform::AsyncValue<cloud::PublishedPreset>& value,
                                   bool newTexts) {
    const auto texts = m_container.read(l10n::textsProvider);
    auto onBack = [this] { m_navigation.back(); };
    const cloud::PublishedPreset* preset = value.valueOrNull();
    // A reload that brings the same page keeps what is shown (and the like kept there).
    if (preset && m_preset == *preset && m_shown == Shown::page && !newTexts) return;
    // The page drawn again in a new language keeps the like the server answered.
    const std::optional<cloud::LikeState> kept =
        preset && m_preset == *preset && m_likesAndRuns ? m_likesAndRuns->kept() : std::nullopt;
    // Cleared only after the kept like was read from it. The old row goes away with its frame, and
    // the branches without a page make no new one, so a pointer left here would dangle.
    m_likesAndRuns = nullptr;
    QWidget* next = nullptr;
    // The value is tested before the error, so a page that is available is shown even if the
    // provider also reports a failure.
    if (preset) {
        m_shown = Shown::page;
        // Stored for the report, add and start actions and for the comparison at the top of the
        // next call.
        m_preset = *preset;
        auto* reportAction =
            new ui::IconAction(ui::FocusIcons::flag, texts->reportPreset(), [this] { report(); });
        auto* add = new ui::PrimaryButton(
            texts->accountAddToPresets(), [this] { common::launch(this, addToPresets()); },
            ui::FocusIcons::add);
        auto* start = new ui::SecondaryButton(
            texts->accountStartNow(), [this] { common::launch(this, startNow()); },
            ui::FocusIcons::play);
        start->setExpand(true);
        next = new common::ScreenWithFooter(new ui::TopBar(std::nullopt, {reportAction}, onBack),
                                            {pageBody(*preset)}, new ui::Footer({add, start}));
        // Has to follow pageBody(), which creates the row that receives the like.
        if (kept) m_likesAndRuns->keep(*kept);
    } else {
        // Makes the page actions return early, and makes a later load of the same page differ from
        // what is stored, so it is drawn again.
        m_preset.reset();
        QList<QWidget*> children;
        if (!m_server) {
            children << noServerBlock(*texts);
        } else if (value.hasError()) {
            m_shown = Shown::failed;
            children << failedBlock(*texts, texts->creatorsPresetFailed(), [this] { tryAgain(); });
        } else {
            // Nothing is added for loading: the frame has only its top bar, so the user can still
            // go back.
            m_shown = Shown::loading;
        }
        next = new common::ScreenWithFooter(new ui::TopBar(std::nullopt, {}, onBack), children);
    }
    // The redraw can be set off by a button inside this frame, such as the retry, so deletion
    // waits for the event loop. Hiding it first keeps the old and new frames from showing
    // together.
    if (m_frame) {
        m_frame->hide();
        m_frame->deleteLater();
    }
    m_frame = next;
    m_root->addWidget(next);
}

// Builds the scrolling part from top to bottom and leaves out each optional block together with
// the space above it, so a page without a source, description or tags shows no gaps. It also sets
// m_likesAndRuns, which render() uses right afterwards.
QWidget* PublishedPresetScreen::pageBody(const cloud::PublishedPreset& preset) {
    const auto texts = m_container.read(l10n::textsProvider);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(0);
    column->addWidget(
        new ui::KitLabel(texts->creatorsPublicPreset(), type::kindLabel(), &Palette::focusInk));
    column->addSpacing(4);
    column->addWidget(
        new ui::KitLabel(QString::fromStdString(preset.name), type::titleLg(), &Palette::ink));
    if (preset.source) {
        column->addSpacing(4);
        column->addWidget(new SourceCredit(*texts, *preset.source, m_navigation), 0, Qt::AlignLeft);
    }
    if (preset.description) {
        column->addSpacing(8);
        column->addWidget(new ui::KitLabel(QString::fromStdString(*preset.description),
                                           type::body(), &Palette::inkSoft));
    }
    if (!preset.tags.empty() || preset.usedBy > 0) {
        column->addSpacing(12);
        column->addWidget(tagsAndUse(*texts, preset.tags, preset.usedBy, m_navigation));
    }
    column->addSpacing(4);
    m_likesAndRuns = new LikesAndRuns(m_container, preset);
    column->addWidget(m_likesAndRuns);
    column->addSpacing(16);

    // A document the engine refuses shows its summary only: no strip and no length.
    const std::optional<engine::Timeline> timeline = state::tryExpand(*preset.definition);
    // The summary comes straight from the definition, so the card has content even when no
    // timeline can be made.
    QList<QWidget*> card = {
        new ui::KitLabel(state::describe(*preset.definition), type::caption(), &Palette::inkSoft)};
    if (timeline) {
        auto* strip = new ui::RhythmStrip();
        strip->setModel(
            std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*timeline)));
        strip->setOptions({.size = ui::StripSize::run});
        auto* facts = new QWidget();
        auto* flow = new ui::FlowLayout(28, 12, false, facts);
        flow->addWidget(
            new ui::Fact(texts->accountFactTotal(), common::totalLabel(*texts, timeline)));
        // A single round is not worth a fact of its own: a timeline of 4 rounds shows total and
        // rounds, one of 1 round shows the total alone.
        if (const int rounds = common::roundCount(*timeline); rounds > 1)
            flow->addWidget(new ui::Fact(texts->recapRoundsLabel(), util::fmtRounds(rounds)));
        card << strip << facts;
    }
    column->addWidget(new ui::FocusCard(card, 10, 16));

    if (preset.creator) {
        column->addSpacing(16);
        // Copied for the tap handler, which runs long after the preset reference passed to this
        // method may have gone.
        const std::string handle = preset.creator->handle;
        column->addWidget(new ui::ListGroup({new ui::NavRow(
            ui::FocusIcons::account, QString::fromStdString(preset.creator->name),
            QStringLiteral("@") + QString::fromStdString(handle), std::nullopt,
            [this, handle] { m_navigation.pushTo(pageLocation("creator", handle)); })}));
    }
    return body;
}

// Draws nothing itself. The provider is the one the constructor watches, with the same slug, so
// the outcome reaches render() from there.
void PublishedPresetScreen::tryAgain() {
    m_container.invalidate(cloud::publishedPresetProvider(m_slug));
}

void PublishedPresetScreen::report() {
    if (!m_preset) return;
    // Only the wording of the sheet depends on this: a preset by the handle ana is shown as
    // "@ana", one without a creator by its name. What gets reported is the preset's slug in both
    // cases.
    const QString subject =
        m_preset->creator ? QStringLiteral("@") + QString::fromStdString(m_preset->creator->handle)
                          : QString::fromStdString(m_preset->name);
    showReportSheet(this, m_container, m_navigation, "preset", m_slug, subject);
}

// Saves a copy of the definition under the same name, passes this page along as its source, and
// then opens the copy.
QCoro::Task<> PublishedPresetScreen::addToPresets() {
    if (!m_preset) co_return;
    QPointer<PublishedPresetScreen> self(this);
    // A copy in the coroutine, so that both navigation calls below work even if the first one
    // takes this screen down.
    const common::Navigation navigation = m_navigation;
    const state::PresetActions actions = m_container.read(state::presetActionsProvider);
    state::PresetActions::SaveOptions options{.source = m_preset->asSource()};
    std::string id;
    try {
        auto saving = actions.save(*m_preset->definition, m_preset->name, std::move(options));
        id = co_await std::move(saving);
    } catch (...) {
        // A copy that could not be saved shows nothing; the user stays here.
        co_return;
    }
    // If the screen was closed while saving, the copy remains but the user is not pulled away from
    // where they are now.
    if (!self) co_return;
    // The order matters: the new preset's page is pushed last, on top of the focus page, so it is
    // the one the user sees. Its id is known only once the save has finished.
    navigation.goTo(QStringLiteral("/focus"));
    navigation.pushTo(pageLocation("preset", id));
}

QCoro::Task<> PublishedPresetScreen::startNow() {
    if (!m_preset) co_return;
    // The definition and name are copied out before the wait, because a reload in the meantime can
    // replace or clear m_preset.
    Json definition = *m_preset->definition;
    std::string name = m_preset->name;
    co_await run::startSession(this, m_container, m_navigation, std::move(definition),
                               std::move(name));
}

// The route that leads here must name its parameter "slug", as this is the only place the screen
// gets it from.
QWidget* publishedPresetPage(const platform::ScreenContext& ctx) {
    return new PublishedPresetScreen(ctx.container, common::routerNavigation(ctx.router),
                                     ctx.match.param(QStringLiteral("slug")).toStdString());
}

}  // namespace quill::features::people
