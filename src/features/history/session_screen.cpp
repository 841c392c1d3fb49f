/*
 * Shows one finished session as a page from which the user can share its recap, run it again or
 * delete it. The constructor's consumer watches the texts and the record for m_id and calls
 * rebuild, which replaces m_content and m_summary together. A record with a timeline goes through
 * page, which stacks the comparison, facts, ratings, notes and optional tasks; otherwise only a
 * top bar shows. Sharing and running again read m_summary and do nothing while it is null, whereas
 * deletion needs only m_id.
 */
#include "features/history/session_screen.h"

#include "features/common/kept_place.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/run/run_screen.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "platform/state.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quill::features::history {

namespace {

using theme::FocusContext;
using theme::Palette;
namespace FocusType = theme::FocusType;

// Parameters are taken by value because the coroutine outlives the call that starts it: the id and
// callbacks live in its frame, and the QPointer turns null if the screen is destroyed while the
// question is open. The container is a raw pointer and must outlive the flow.
QCoro::Task<> deleteFlow(QPointer<SessionScreen> screen, platform::ProviderContainer* container,
                         std::function<QCoro::Task<bool>(QWidget*)> confirm, std::string id,
                         std::function<void()> pop) {
    const bool yes = co_await confirm(screen.data());
    // A screen that is gone counts as a refusal, even after a yes.
    if (!yes || !screen) co_return;
    const double now = container->read(state::clockProvider)();
    // The clock counts seconds and the database takes whole milliseconds, rounded down: 12.3456
    // becomes 12345.
    const auto ms = static_cast<int64_t>(std::floor(now * 1000));
    co_await container->read(state::databaseProvider)->deleteSession(id, ms);
    // Checked again because the screen may have gone during the database call. The row is already
    // handled by then; only closing is skipped, so that pop does not close some other screen.
    if (screen && pop) pop();
}

// Holds its own share of the texts, so they stay alive while the sheet is open even if a language
// change replaces the screen's m_texts.
QCoro::Task<bool> askToDelete(QWidget* context,
                              std::shared_ptr<const l10n::AppLocalizations> texts) {
    co_return co_await ui::awaitConfirmSheet(context, texts->commonDelete(),
                                             texts->settingsKeepIt(), texts->historyDeleteTitle(),
                                             texts->historyDeleteBody(), true);
}

}  // namespace

// ---- Rating dots ----

RatingDots::RatingDots(const l10n::AppLocalizations& texts, int count, QWidget* parent)
    : QWidget(parent), m_count(std::clamp(count, 1, 5)) {
    setFixedSize(sizeHint());
    setAccessibleName(texts.historyRatingOf(QString::number(m_count)));
    // The palette is read in paintEvent, so a theme change needs a repaint and no stored colours
    // to refresh.
    connect(&FocusContext::instance(), &FocusContext::themeChanged, this,
            qOverload<>(&QWidget::update));
}

QSize RatingDots::sizeHint() const {
    // Five 12 px circles with four 4 px gaps, 76 by 12.
    return {5 * 12 + 4 * 4, 12};
}

void RatingDots::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 1; i <= 5; ++i) {
        // Circles start every 16 px. The 1.5 px pen straddles the edge, so a 10.5 px ellipse inset
        // by 0.75 paints exactly 12 px and is not clipped.
        const QRectF circle((i - 1) * 16 + 0.75, 0.75, 10.5, 10.5);
        const bool on = i <= m_count;
        p.setBrush(on ? QBrush(c.focus) : QBrush(Qt::NoBrush));
        p.setPen(QPen(on ? c.lineStrong : c.line, 1.5));
        p.drawEllipse(circle);
    }
}

QString roundName(const l10n::AppLocalizations& texts, const engine::Period& period) {
    const QString name = l10n::periodName(QString::fromStdString(period.kind),
                                          QString::fromStdString(period.label), &texts);
    // Both the round and the total must be present. A total of 1 gives the plain name, since
    // "round 1 of 1" says nothing.
    if (period.round && period.of && *period.of >= 2)
        return texts.runPeriodRound(name, *period.round, *period.of);
    return name;
}

// ---- Screen ----

SessionScreen::SessionScreen(platform::ProviderContainer& container, common::Navigation navigation,
                             std::string id, std::function<void()> pop, SessionScreenHooks hooks,
                             QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_id(std::move(id)),
      m_pop(std::move(pop)),
      m_hooks(std::move(hooks)) {
    // Filling the empty hook here lets deleteFlow call confirm without a check; calling an empty
    // std::function would throw.
    if (!m_hooks.confirmDelete) {
        m_hooks.confirmDelete = [this](QWidget* context) { return askToDelete(context, m_texts); };
    }
    ui::columnLayout(this);
    m_consumer = std::make_unique<platform::Consumer>(m_container, [this](platform::Ref& ref) {
        const auto& texts = ref.watch(l10n::textsProvider);
        // A new language builds the page again where the person was on it.
        const bool keepPlace = m_texts && texts != m_texts;
        // Stored only after the comparison above, which needs the old texts, and before rebuild,
        // which reads the new ones. On the first run m_texts is null, so keepPlace is false.
        m_texts = texts;
        const auto& value = ref.watch(state::sessionRecordProvider(m_id));
        common::guarded(this, [&] {
            // page reads the timeline without a check, so a record that is still loading, failed,
            // absent or lacks a timeline takes the bare bar instead.
            if (value.hasValue() && value.value() && value.value()->timeline())
                rebuild(value.value(), keepPlace);
            else
                rebuild(std::nullopt, keepPlace);
        });
    });
}

SessionScreen::~SessionScreen() = default;

void SessionScreen::deleteSession() {
    common::launch(this, deleteFlow(QPointer<SessionScreen>(this), &m_container,
                                    m_hooks.confirmDelete, m_id, m_pop));
}

void SessionScreen::shareRecap() {
    if (m_summary && m_hooks.recapSheet) m_hooks.recapSheet(this, *m_summary);
}

void SessionScreen::runAgain() {
    if (!m_summary) return;
    const auto& record = m_summary->record();
    // Starts from the preset, name and id kept in the session's record; no stored preset is looked
    // up here.
    common::launch(this, run::startSession(this, m_container, m_navigation, record.preset(),
                                           record.presetName(), record.presetId()));
}

// The place is taken from the old content before it is hidden, and put back once the new content
// is in the layout. A changed record passes keepPlace as false.
void SessionScreen::rebuild(std::optional<state::SessionRecord> record, bool keepPlace) {
    const common::KeptPlace place =
        keepPlace ? common::KeptPlace::of(m_content) : common::KeptPlace();
    if (m_content) {
        m_content->hide();
        // Deletion waits for the event loop, because a rebuild may be running beneath a handler of
        // one of these widgets. Hiding takes the old page off view and out of the layout
        // meanwhile.
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_summary.reset();
    if (record) {
        const double now = m_container.read(state::clockProvider)();
        // The summary is owned by the screen, not by the page, so the share and run-again actions
        // can read it later.
        m_summary = std::make_unique<run::SessionSummary>(std::move(*record), now);
        m_content = page(*m_summary);
    } else {
        auto* bar = new ui::TopBar(m_texts->historySession(), {}, [this] {
            if (m_pop) m_pop();
        });
        m_content = new common::ScreenWithFooter(bar, {});
    }
    layout()->addWidget(m_content);
    place.restore(m_content);
}

QWidget* SessionScreen::page(const run::SessionSummary& summary) {
    const auto& t = *m_texts;
    const state::SessionRecord& record = summary.record();
    const double start = record.session().startedAt;
    // Without a recorded end, the start time is shown for both.
    const double end = record.endedAt().value_or(start);

    QList<QWidget*> actions;
    auto* share =
        new ui::IconAction(ui::FocusIcons::share, t.historyShareRecap(), [this] { shareRecap(); });
    actions << share;
    auto* remove =
        new ui::IconAction(ui::FocusIcons::close, t.historyDelete(), [this] { deleteSession(); });
    actions << remove;
    auto* bar = new ui::TopBar(t.historySession(), actions, [this] {
        if (m_pop) m_pop();
    });

    QList<QWidget*> children;
    auto* name = new ui::KitLabel(QString::fromStdString(record.presetName()), FocusType::titleLg(),
                                  &Palette::ink);
    ui::setAccessibleRole(name, QAccessible::Heading);
    children << name;
    children << new ui::KitLabel(
        t.historySessionDate(util::fmtDate(util::fromEpochSeconds(start)),
                             util::fmtTimeOfDay(util::fromEpochSeconds(start)),
                             util::fmtTimeOfDay(util::fromEpochSeconds(end))),
        FocusType::caption(), &Palette::inkSoft);
    children << new ui::FocusCard(
        {new run::PlanVsActual(t, summary, FocusContext::c(this).surface)});
    children << new run::SummaryFacts(t, summary);

    const auto& periods = summary.timeline()->periods;
    std::vector<std::pair<QString, int>> ratingRows;
    for (const auto& [index, rating] : record.ratings()) {
        // Ratings are keyed by period index. One outside the timeline is skipped: with six
        // periods, -1 and 6 are dropped and 0 to 5 are kept.
        if (index < 0 || static_cast<size_t>(index) >= periods.size()) continue;
        ratingRows.emplace_back(roundName(t, periods[static_cast<size_t>(index)]),
                                std::clamp(rating, 1, 5));
    }
    // The heading and its group appear only if at least one rating survived the index check.
    if (!ratingRows.empty()) {
        children << new ui::SectionLabel(t.historyFeltTitle());
        auto* group = new ui::ListGroup();
        for (const auto& [label, rating] : ratingRows) {
            auto* text = new ui::KitLabel(label, FocusType::body(), &Palette::ink);
            group->addRow(new ui::ListRow(QList<QWidget*>{text, new RatingDots(t, rating)}));
            // The expanding label takes the spare width, as the dots have a fixed size.
            text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        }
        children << group;
    }

    children << new ui::SectionLabel(t.historyWhatChanged());
    auto* notes = new ui::ListGroup();
    for (const QString& line : summary.notes(t))
        notes->addRow(new ui::ListRow(
            QList<QWidget*>{new ui::KitLabel(line, FocusType::body(), &Palette::ink)}));
    children << notes;

    // The tasks section needs both a hook and a preset id; a session without a preset id gets
    // none.
    if (record.presetId() && m_hooks.tasks)
        children << m_hooks.tasks(record.id(), *record.presetId());

    auto* again = new ui::SecondaryButton(
        t.historyRunAgain(), [this] { runAgain(); }, ui::FocusIcons::play);
    again->setExpand(true);
    children << again;

    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 8, 20, 24);
    layout->setSpacing(14);
    // The order of children is the order on the page. Adding them makes column their parent and so
    // their owner.
    for (auto* child : children) layout->addWidget(child);
    return new common::ScreenWithFooter(bar, {column});
}

QWidget* sessionScreen(const platform::ScreenContext& ctx, SessionScreenHooks hooks) {
    // The pop callback outlives this call, so it captures the router's address rather than ctx.
    // The router must outlive the screen.
    platform::Router* router = &ctx.router;
    return new SessionScreen(
        ctx.container, common::routerNavigation(ctx.router, nullptr),
        ctx.match.param(QStringLiteral("id")).toStdString(), [router] { router->pop(); },
        std::move(hooks));
}

}  // namespace quill::features::history
