/*
 * Chooses the scheduled occurrence to announce and keeps a small card about it current. Each
 * change of the watched entries copies texts, presets and upcoming occurrences into members and
 * ends in rebuild(), which picks the occurrence, recreates the widgets and arms a one-shot timer.
 * When that timer fires, tick() refreshes two labels in place or falls back to rebuild(); both
 * ways arm the next timer. The buttons act on the occurrence and preset chosen by the last
 * rebuild, through coroutines that carry their own copies. The free functions take `now` as an
 * argument, so one clock reading serves a whole pass.
 */
#include "features/plan/next_up_card.h"

#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "schedule/schedule_actions.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/pressable.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/strip_model.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace quill::features::plan {

namespace {

// One empty list shared by every card, so m_presets can be dereferenced without a null check.
const std::shared_ptr<const std::vector<state::StoredPreset>>& noPresets() {
    static const auto none = std::make_shared<const std::vector<state::StoredPreset>>();
    return none;
}

using theme::Palette;
// The limit is exclusive: a start 64'799 seconds away is shown, one 64'800 seconds away is not
// yet.
constexpr qint64 kWindowSeconds = 64'800;  // 18 hours

}  // namespace

// Compares calendar dates, not elapsed time: at 23:50 a start at 00:10 counts as tomorrow although
// it is 20 minutes away. The 17:00 split applies to today alone, and a date before today also ends
// up as later.
NextUpDay nextUpDay(const QDateTime& start, const QDateTime& now) {
    const QDate day = start.date();
    const QDate today = now.date();
    if (day == today) return start.time().hour() < 17 ? NextUpDay::today : NextUpDay::tonight;
    if (day == today.addDays(1)) return NextUpDay::tomorrow;
    return NextUpDay::later;
}

QString nextUpHeading(const l10n::AppLocalizations& t, const QDateTime& start,
                      const QDateTime& now) {
    const QString time = util::fmtTimeOfDay(start);
    switch (nextUpDay(start, now)) {
        case NextUpDay::today:
            return t.nextUpTodayAt(time);
        case NextUpDay::tonight:
            return t.nextUpTonightAt(time);
        case NextUpDay::tomorrow:
            return t.nextUpTomorrowAt(time);
        case NextUpDay::later:
            break;
    }
    // A future start picked by nextUpOccurrence() is less than 18 hours away, so it falls on today
    // or tomorrow; this weekday form serves starts outside that range.
    return t.missedAt(util::weekdayName(start.date().dayOfWeek()), time);
}

QString nextUpSkipLabel(const l10n::AppLocalizations& t, const QDateTime& start,
                        const QDateTime& now) {
    switch (nextUpDay(start, now)) {
        case NextUpDay::today:
            return t.nextUpSkipToday();
        case NextUpDay::tonight:
            return t.nextUpSkipTonight();
        case NextUpDay::tomorrow:
            return t.nextUpSkipTomorrow();
        case NextUpDay::later:
            break;
    }
    return t.runSkip();
}

QString nextUpCaption(const l10n::AppLocalizations& t, const QDateTime& start, const QDateTime& now,
                      std::optional<int64_t> remindMinutes) {
    // Integer division drops the started minute: with 29 min 59 s left this gives 29. armTick()
    // relies on the same rounding.
    const qint64 minutes = now.msecsTo(start) / 60'000;
    QString caption = t.nextUpStartsIn(util::fmtDuration(static_cast<double>(minutes) * 60));
    if (remindMinutes) {
        const QDateTime reminder = start.addSecs(-*remindMinutes * 60);
        // The comparison is strict: for a start at 08:00 with 10 minutes of notice, the reminder
        // text is gone at 07:50 sharp.
        if (reminder > now)
            caption += QStringLiteral(" ") + t.nextUpReminderAt(util::fmtTimeOfDay(reminder));
    }
    return caption;
}

// Takes the first match in list order, so the result is the earliest start only if `upcoming` is
// sorted by time. An occurrence whose preset no longer exists is passed over and the next one gets
// its chance. There is no lower bound: a start already past has a negative distance and still
// matches while it is in the list.
std::optional<schedule::Occurrence> nextUpOccurrence(
    const std::vector<schedule::Occurrence>& upcoming,
    const std::vector<state::StoredPreset>& presets, const QDateTime& now) {
    for (const auto& occurrence : upcoming) {
        const bool known = std::any_of(
            presets.begin(), presets.end(),
            [&](const state::StoredPreset& p) { return p.id() == occurrence.schedule.presetId; });
        if (known && now.secsTo(occurrence.at) < kWindowSeconds) return occurrence;
    }
    return std::nullopt;
}

NextUpCard::NextUpCard(platform::ProviderContainer& container, common::Navigation navigation,
                       QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_presets = noPresets();
    m_root = ui::columnLayout(this);
    hide();
    // Comes last because the callback uses m_root and m_presets. The member is also declared last,
    // so it is destroyed before the members its callback writes to.
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        // The shared list itself: a list of thousands is not copied at each change.
        const state::StoredPresets* presets = ref.watch(state::presetsProvider).valueOrNull();
        // Both the entry's value and the list pointer inside it can be null; either case falls
        // back to the shared empty list.
        m_presets = presets && *presets ? *presets : noPresets();
        m_upcoming = ref.watch(schedule::upcomingProvider);
        rebuild();
    });
}

QDateTime NextUpCard::now() const {
    const double seconds = m_container.read(state::clockProvider)();
    // Multiplying before the cast keeps the milliseconds, which armTick() needs. The result is in
    // local time, so the date comparisons follow the user's calendar.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
}

// Changes visibility alone. The timer goes on while a session runs, so the texts are up to date
// when the card returns.
void NextUpCard::setRunning(bool running) {
    if (running == m_running) return;
    m_running = running;
    setVisible(showing());
}

bool NextUpCard::canStart() const {
    return m_preset && m_preset->timeline().has_value();
}

void NextUpCard::startNow() {
    if (!m_occurrence || !canStart()) return;
    // Copied because a rebuild during the start flow resets m_preset.
    const state::StoredPreset preset = *m_preset;
    // The lambda captures nothing and gets everything as parameters: those are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the first suspension.
    // The container travels as a plain pointer and must outlive the flow.
    common::launch(
        this,
        [](QPointer<NextUpCard> self, platform::ProviderContainer* c, common::Navigation navigation,
           state::StoredPreset preset, schedule::Occurrence occurrence) -> QCoro::Task<> {
            // The scheduled start must not fire as well, whether or not this start went
            // through; a failure of the start flow is still shown afterwards.
            const platform::Attempt<> started = co_await platform::attempt([&] {
                return run::startSession(self, *c, navigation, preset.definition(), preset.name(),
                                         preset.id());
            });
            co_await c->read(schedule::scheduleActionsProvider).skip(std::move(occurrence));
            if (started.failure) std::rethrow_exception(started.failure);
        }(QPointer<NextUpCard>(this), &m_container, m_navigation, preset, *m_occurrence));
}

void NextUpCard::skip() {
    if (!m_occurrence) return;
    // Leaves the card itself alone; it follows when the watched list of upcoming occurrences
    // changes.
    common::launch(
        this, [](platform::ProviderContainer* c, schedule::Occurrence occurrence) -> QCoro::Task<> {
            co_await c->read(schedule::scheduleActionsProvider).skip(std::move(occurrence));
        }(&m_container, *m_occurrence));
}

void NextUpCard::armTick(const QDateTime& current) {
    qint64 ms = 60'000;
    if (m_occurrence) {
        const qint64 left = current.msecsTo(m_occurrence->at);
        // The extra millisecond steps past the boundary. With 29 min 30 s left, 1'770'000 % 60'000
        // + 1 = 30'001 ms, after which 1'739'999 ms remain and the caption drops from 29 to 28. At
        // exactly 1'740'000 ms it would still read 29.
        if (left > 0) ms = left % 60'000 + 1;
    }
    QPointer<NextUpCard> self(this);
    m_tick = m_container.timers().singleShot(static_cast<double>(ms) / 1000.0, [self] {
        if (self) common::guarded(self, [&] { self->tick(); });
    });
}

void NextUpCard::tick() {
    const QDateTime current = now();
    const auto occurrence = nextUpOccurrence(m_upcoming, *m_presets, current);
    // The order of the tests matters: with nothing shown m_preset is empty, so the chain stops
    // before `occurrence->` is reached. That case rebuilds at each tick, which is how a start
    // entering the 18-hour window appears. The skip label changes at midnight, when tomorrow
    // becomes today.
    if (occurrence != m_occurrence || !m_preset || !m_heading || !m_caption ||
        nextUpSkipLabel(*m_texts, occurrence->at, current) != m_lines.value(3)) {
        rebuild();
        return;
    }
    const QString heading = nextUpHeading(*m_texts, occurrence->at, current);
    const QString caption =
        nextUpCaption(*m_texts, occurrence->at, current, occurrence->schedule.remindMinutes);
    if (heading != m_lines[0]) m_heading->setText(heading);
    if (caption != m_lines[2]) m_caption->setText(caption);
    // m_lines mirrors the labels and is what the next tick compares against, so it has to change
    // with them.
    m_lines[0] = heading;
    m_lines[2] = caption;
    armTick(current);
}

void NextUpCard::rebuild() {
    const QDateTime current = now();
    m_occurrence = nextUpOccurrence(m_upcoming, *m_presets, current);
    m_preset.reset();
    m_lines.clear();
    m_heading = nullptr;
    m_caption = nullptr;
    // Armed before the early return below, so an empty card keeps looking for an occurrence every
    // minute.
    armTick(current);
    if (m_body) {
        m_root->removeWidget(m_body);
        // The old body leaves the card at once but is deleted later from the event loop, so a
        // child whose own handler led here still exists when that handler returns.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
        m_body = nullptr;
    }
    if (!m_occurrence) {
        setVisible(false);
        return;
    }
    // nextUpOccurrence() has just found this id in the same list, so m_preset is set after the
    // loop and can be dereferenced below.
    for (const auto& p : *m_presets)
        if (p.id() == m_occurrence->schedule.presetId) m_preset = p;
    const auto t = m_texts;
    const QDateTime start = m_occurrence->at;
    const QString heading = nextUpHeading(*t, start, current);
    const QString name = QString::fromStdString(m_preset->name());
    const QString caption = nextUpCaption(*t, start, current, m_occurrence->schedule.remindMinutes);
    const QString skipLabel = nextUpSkipLabel(*t, start, current);
    // tick() reads these by position: 0 heading, 2 caption, 3 skip label.
    m_lines = {heading, name, caption, skipLabel};

    auto* body = new QWidget();
    auto* outer = new QVBoxLayout(body);
    // The gap below the card belongs to the body, so it goes away with it when there is no
    // occurrence.
    outer->setContentsMargins(0, 0, 0, 16);
    auto* card = new ui::FocusCard({}, 8);
    card->setObjectName(QStringLiteral("nextUp"));
    auto* head = new QWidget();
    auto* headRow = ui::rowLayout(head, 8);
    auto* icon = new ui::FocusIcon(ui::FocusIcons::schedule, 18);
    icon->setColorRole(&Palette::focus);
    headRow->addWidget(icon);
    m_heading = new ui::KitLabel(heading, theme::FocusType::kindLabel(), &Palette::focus);
    headRow->addWidget(m_heading, 1);
    card->addChild(head);
    const std::string id = m_preset->id();
    auto* nameButton = new ui::Pressable();
    nameButton->setSemanticLabel(name);
    // The id is encoded to stay one path segment: "a/b" becomes "a%2Fb".
    nameButton->setOnTap([this, id] {
        m_navigation.pushTo(
            QStringLiteral("/preset/") +
            QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id))));
    });
    auto* nameLayout = ui::columnLayout(nameButton);
    auto* nameLabel = new ui::KitLabel(name, theme::FocusType::title(), &Palette::ink);
    // Lets clicks on the text reach the button underneath.
    nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    nameLayout->addWidget(nameLabel);
    card->addChild(nameButton);
    if (m_preset->timeline()) {
        auto* strip = new ui::RhythmStrip();
        strip->setOptions({.size = ui::StripSize::micro});
        strip->setModel(std::make_shared<const ui::StripModel>(
            ui::StripModel::fromTimeline(*m_preset->timeline())));
        card->addChild(strip);
    }
    m_caption = new ui::KitLabel(caption, theme::FocusType::caption(), &Palette::inkSoft);
    card->addChild(m_caption);
    auto* buttons = new QWidget();
    auto* row = ui::rowLayout(buttons, 8);
    // Without a timeline the button gets an empty callback, matching the check in startNow().
    auto* startButton = new ui::SecondaryButton(
        t->scheduleStartNow(),
        canStart() ? std::function<void()>([this] { startNow(); }) : std::function<void()>(),
        ui::FocusIcons::play);
    startButton->setObjectName(QStringLiteral("startNow"));
    row->addWidget(startButton);
    auto* skipButton = new ui::QuietButton(skipLabel, [this] { skip(); });
    skipButton->setObjectName(QStringLiteral("skip"));
    row->addWidget(skipButton);
    row->addStretch(1);
    card->addChild(buttons);
    outer->addWidget(card);
    m_body = body;
    m_root->addWidget(body);
    setVisible(showing());
}

}  // namespace quill::features::plan
