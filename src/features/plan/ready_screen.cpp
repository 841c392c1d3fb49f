/*
 * Counts down to a planned session while the user ticks off a checklist, then starts it and moves
 * on to the run route. The route's text values are parsed by readyArgs, and readyMatches checks
 * them against the stored schedule just before the start. The countdown begins when the widget is
 * first shown and runs down in tick. The timer and the start button both end in go, while the back
 * action and notNow leave without starting. These exits share the m_started flag, which stops a
 * later go from acting. Ticks change the labels and icons but do not hold back the start.
 */
#include "features/plan/ready_screen.h"

#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/run/run_screen.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "schedule/occurrences.h"
#include "schedule/schedule_actions.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "util/format.h"

#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quill::features::plan {

namespace {

using theme::Palette;

QString itemText(const l10n::AppLocalizations& t, int item) {
    switch (item) {
        case 0:
            return t.readyWater();
        case 1:
            return t.readyPhoneDown();
        default:
            return t.readyNotesOpen();
    }
}

}  // namespace

bool readyMatches(const data::ScheduleRow& schedule, const std::string& presetId,
                  const QDateTime& at) {
    if (schedule.presetId != presetId || !at.isValid()) return false;
    // Every occurrence of the row near `at`, whatever was skipped since.
    data::ScheduleRow row = schedule;
    // The change is made on a copy, so the caller's row keeps its skip date.
    row.skipUntil = std::nullopt;
    // The window reaches one second to each side so that `at` lies well inside it whatever the
    // treatment of its ends. The comparison below then demands the same millisecond, so a start
    // half a second away is found but does not match.
    const auto found = schedule::occurrences({row}, at.addSecs(-1), at.addSecs(1));
    return std::any_of(found.begin(), found.end(), [&](const schedule::Occurrence& o) {
        return o.at.toMSecsSinceEpoch() == at.toMSecsSinceEpoch();
    });
}

std::optional<ReadyArgs> readyArgs(const QString& scheduleId, const std::optional<QString>& preset,
                                   const std::optional<QString>& at) {
    if (scheduleId.isEmpty() || !preset || preset->isEmpty() || !at) return std::nullopt;
    bool ok = false;
    const qint64 ms = at->toLongLong(&ok);
    // Text that is not a whole number, or is too large for 64 bits, clears ok. Zero passes, as it
    // is the epoch itself.
    if (!ok || ms < 0) return std::nullopt;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms);
    if (!when.isValid()) return std::nullopt;
    return ReadyArgs{scheduleId.toStdString(), preset->toStdString(), when};
}

ReadyScreen::ReadyScreen(platform::ProviderContainer& container, std::string scheduleId,
                         std::string presetId, QDateTime at, common::Navigation navigation,
                         std::function<void()> back, platform::TimerService* timers,
                         QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_scheduleId(std::move(scheduleId)),
      m_presetId(std::move(presetId)),
      m_at(std::move(at)),
      m_navigation(std::move(navigation)),
      m_back(std::move(back)),
      m_timers(timers ? timers : &container.timers()) {
    // The layout has to exist before the consumer, whose callback calls build and places the frame
    // in it.
    m_root = ui::columnLayout(this);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& preset = ref.watch(state::presetProvider(m_presetId));
        const auto* value = preset.valueOrNull();
        // Both levels are tested: the provider may have no value yet, or its value may hold no
        // preset. Either way a general name is shown, and since the provider is watched, a later
        // value builds the screen again with the preset's name.
        m_name = value && *value ? QString::fromStdString((*value)->name())
                                 : m_texts->readyYourSession();
        build();
    });
}

void ReadyScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown again after being hidden. Without this check a second show would set
    // up the timer anew, and a show after leaving would restart the countdown.
    if (m_shownOnce || m_started) return;
    m_shownOnce = true;
    QPointer<ReadyScreen> self(this);
    m_timer = m_timers->periodic(1.0, [self] {
        // The callback holds a guarded pointer because it may fire when the screen is already
        // gone.
        if (self) common::guarded(self, [&] { self->tick(); });
    });
}

void ReadyScreen::tick() {
    m_secondsLeft -= 1;
    // The label is refreshed before the check, so the last tick takes the count from 1 to 0, shows
    // zero and then starts. From 120 that is the 120th tick.
    refresh();
    if (m_secondsLeft < 1) go();
}

QString ReadyScreen::startLabel() const {
    const auto& t = m_texts;
    const bool all = m_ticked[0] && m_ticked[1] && m_ticked[2];
    return all ? t->scheduleStartNow() : t->readyStartNowAnyway();
}

QString ReadyScreen::countdownLabel() const {
    return m_texts->readyStartsIn(util::fmtDuration(std::max(0, m_secondsLeft)));
}

void ReadyScreen::toggle(int item) {
    // The item indexes a fixed array of three, so anything outside 0 to 2 is ignored.
    if (item < 0 || item > 2) return;
    m_ticked[static_cast<size_t>(item)] = !m_ticked[static_cast<size_t>(item)];
    // A tick alters the row's icon, its spoken text and perhaps the start label, so the whole
    // frame is made again. The remaining seconds and the ticks are members and carry over.
    build();
}

void ReadyScreen::go() {
    if (m_started) return;
    // Set before the asynchronous work begins, so a button press and a final tick close together
    // start the session once.
    m_started = true;
    m_timer.cancel();
    QPointer<ReadyScreen> self(this);
    // The coroutine takes its values as parameters and captures nothing. Parameters are copied
    // into the coroutine's frame, while captures would vanish with the temporary lambda at the
    // first suspension. The container is passed as a bare pointer and must outlive the work.
    common::launch(this,
                   [](platform::ProviderContainer* c, std::string scheduleId, std::string presetId,
                      QDateTime at, QPointer<ReadyScreen> self) -> QCoro::Task<> {
                       // Only a real occurrence of that schedule with its own preset starts.
                       const auto db = c->read(state::databaseProvider);
                       const auto row = co_await db->schedule(scheduleId);
                       // When the row is gone or does not match, nothing is started, yet the run
                       // route still opens below.
                       if (row && readyMatches(*row, presetId, at))
                           co_await c->read(schedule::scheduleActionsProvider)
                               .startReady(scheduleId, presetId, at);
                       // The screen may have been destroyed during the awaits, so its navigation
                       // is reached through the guarded pointer.
                       if (self) self->m_navigation.replaceWith(QStringLiteral("/run"));
                   }(&m_container, m_scheduleId, m_presetId, m_at, self));
}

void ReadyScreen::notNow() {
    // Marking the screen as started turns any later go into a no-op and keeps showEvent from
    // setting up the timer.
    m_started = true;
    m_timer.cancel();
    m_navigation.goTo(QStringLiteral("/focus"));
}

void ReadyScreen::refresh() {
    if (!m_countdown) return;
    // The visible text uses the clock form, the accessible name set below the duration form.
    // Negative values are held at zero in both.
    m_countdown->setText(m_texts->readyStartsIn(util::fmtClock(std::max(0, m_secondsLeft))));
    m_countdown->setAccessibleName(countdownLabel());
    // With a start of 120 the announcement falls at 120, 90, 60, 30 and 0, which spares a screen
    // reader a message each second.
    if (countdownLive()) ui::announce(m_countdown);
}

void ReadyScreen::build() {
    const auto texts = m_texts;
    const auto& t = *texts;
    auto* bar = new ui::TopBar(t.readyTitle(), {}, [this] {
        // The countdown is ended before the callback runs, so it cannot start the session while
        // the screen is closing.
        m_started = true;
        m_timer.cancel();
        if (m_back) m_back();
    });
    QList<QWidget*> children;
    m_title = new ui::KitLabel(m_name, theme::FocusType::titleLg(), &Palette::ink);
    m_title->setObjectName(QStringLiteral("title"));
    children << m_title;
    // Created empty; the refresh at the end of build fills in the text and the accessible name.
    m_countdown = new ui::KitLabel(QString(), theme::FocusType::numeralMd(), &Palette::focus);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    children << m_countdown;
    auto* group = new ui::ListGroup();
    for (int i = 0; i < 3; ++i) {
        const bool on = m_ticked[static_cast<size_t>(i)];
        auto* icon = new ui::FocusIcon(on ? ui::FocusIcons::boxOn : ui::FocusIcons::boxOff, 24);
        icon->setColorRole(on ? &Palette::focus : &Palette::inkSoft);
        const QString text = itemText(t, i);
        auto* row = new ui::ListRow(
            {icon, new ui::KitLabel(text, theme::FocusType::body(), &Palette::ink)},
            [this, i] { toggle(i); }, std::nullopt,
            on ? t.readyItemDone(text) : t.readyItemNotDone(text));
        row->row()->addStretch(1);
        m_rows[static_cast<size_t>(i)] = row;
        group->addRow(row);
    }
    children << group;
    m_start = new ui::PrimaryButton(
        startLabel(), [this] { go(); }, ui::FocusIcons::play);
    m_start->setObjectName(QStringLiteral("start"));
    auto* later = new ui::QuietButton(t.commonNotNow(), [this] { notNow(); });
    later->setExpand(true);
    auto* footer = new ui::Footer({m_start, later});
    auto* frame = new common::ScreenWithFooter(bar, {common::pageColumn(children, 16)}, footer);
    common::replaceFrame(m_root, m_frame, frame);
    refresh();
}

QWidget* readyScreen(const platform::ScreenContext& ctx) {
    const auto args =
        readyArgs(ctx.match.param(QStringLiteral("scheduleId")),
                  ctx.match.query(QStringLiteral("preset")), ctx.match.query(QStringLiteral("at")));
    if (!args) return nullptr;  // the not-found page
    // The callback keeps a pointer to the router itself, because the context reference need not
    // outlive this call.
    platform::Router* router = &ctx.router;
    return new ReadyScreen(ctx.container, args->scheduleId, args->presetId, args->at,
                           common::routerNavigation(*router, nullptr), [router] { router->pop(); });
}

}  // namespace quill::features::plan
