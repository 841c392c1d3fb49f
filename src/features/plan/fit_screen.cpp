/*
 * Finds free time for focus sessions on one of the next seven days and adds the found times to the
 * plan. A consumer watches presets, schedules, prayer times and cloud busy times, while check(),
 * ask() and load() fetch the device calendar asynchronously; both paths end in rebuild(). That
 * merges the sources into m_busy, derives m_suggestions and replaces the whole frame, so the day
 * drawing, the add button and add() work from the same suggestions. Changing the day must drop the
 * loaded events first, because they belong to a single offset.
 */
#include "features/plan/fit_screen.h"

#include "cloud/calendar.h"
#include "features/common/layout_helpers.h"
#include "features/common/loaded_list.h"
#include "features/common/page_column.h"
#include "features/common/preset_picker.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/run/run_screen.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "prayer/prayer_notifier.h"
#include "schedule/busy_day.h"
#include "schedule/calendar_reader.h"
#include "schedule/occurrences.h"
#include "schedule/schedule_actions.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/format.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::plan {

namespace {

using theme::Palette;
// Pixels per hour. The drawn day runs from 08:00 to 22:00, so its bottom is 14 × 28 = 392;
// changing the scale or the hours means changing kBottom and the fixed widget height too.
constexpr double kHour = 28;
constexpr double kBottom = 392;

// Length in seconds, or 0 for a preset without a timeline, for which rebuild() then suggests
// nothing.
int64_t lengthOf(const state::StoredPreset& preset) {
    const auto& timeline = preset.timeline();
    return timeline ? static_cast<int64_t>(timeline->total) : 0;
}

}  // namespace

// Clips a span to 08:00–22:00 of the day and turns it into a top and height in pixels. 09:30–11:00
// gives top 1.5 × 28 = 42 and height 84 − 42 = 42; 07:00–09:00 is cut to 08:00–09:00, giving top 0
// and height 28.
std::optional<DayBlock> dayBlock(const QDate& day, const QDateTime& start, const QDateTime& end) {
    const QDateTime top(day, QTime(8, 0));
    const QDateTime bottom(day, QTime(22, 0));
    const QDateTime from = std::max(start, top);
    const QDateTime to = std::min(end, bottom);
    // Spans wholly outside the window, empty ones and reversed ones all end up here, since
    // clipping leaves no start before the end.
    if (!(from < to)) return std::nullopt;
    auto y = [&](const QDateTime& t) {
        const double minutes = static_cast<double>(top.secsTo(t)) / 60.0;
        return std::clamp(minutes / 60.0 * kHour, 0.0, kBottom);
    };
    const double a = y(from);
    return DayBlock{a, std::clamp(y(to) - a, 0.0, kBottom)};
}

DayView::DayView(std::shared_ptr<const l10n::AppLocalizations> texts, QDate day,
                 std::vector<schedule::BusySpan> busy, std::vector<QDateTime> suggestions,
                 int64_t length, QString name, QWidget* parent)
    : QWidget(parent),
      m_texts(std::move(texts)),
      m_day(day),
      m_busy(std::move(busy)),
      m_suggestions(std::move(suggestions)),
      m_length(length),
      m_name(std::move(name)) {
    // The 392 pixels of the day plus 10 above and 10 below, as the 08:00 and 22:00 labels are
    // centred on their lines and reach 9 pixels past them.
    setFixedHeight(412);
    const auto& t = m_texts;
    // The day is painted rather than built from widgets, so the suggested times are put into the
    // accessible name for screen readers. An unnamed preset falls back to the general word for a
    // session.
    if (m_suggestions.empty()) {
        setAccessibleName(t->fitNoFreeTime());
    } else {
        QStringList parts;
        for (const auto& s : m_suggestions)
            parts << t->missedWhen(m_name.isEmpty() ? t->fitSession() : m_name,
                                   util::fmtTimeOfDay(s));
        setAccessibleName(t->fitSuggested(parts.join(QStringLiteral(", "))));
    }
}

void DayView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& c = theme::FocusContext::c(this);
    const auto micro = theme::FocusType::caption();
    p.setFont(micro.font());
    const double w = width();
    p.translate(0, 10);  // room for the upper half of the 08:00 label
    for (int h = 8; h <= 22; h += 2) {
        const double y = (h - 8) * kHour;
        p.setPen(c.inkSoft);
        // Each hour's label is centred on its line.
        p.drawText(QRectF(0, y - 9, 44, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
        p.setPen(QPen(c.line, 1));
        // The half pixel puts the one-pixel pen in the middle of a pixel row, so antialiasing does
        // not smear the line over two rows.
        p.drawLine(QPointF(44, y + 0.5), QPointF(w, y + 0.5));
    }
    const auto& t = m_texts;
    auto block = [&](const QDateTime& start, const QDateTime& end, QColor fill,
                     std::optional<QColor> border, QColor ink, const QString& text) {
        const auto b = dayBlock(m_day, start, end);
        if (!b) return;
        // One pixel is taken off at the top and one at the bottom, which leaves a two-pixel gap
        // between blocks that touch. Starting at 48 keeps them clear of the hour labels, which end
        // at 44.
        const QRectF r(48, b->top + 1, w - 48, std::max(0.0, b->height - 2));
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        // Blocks are opaque: the hour lines stop at their edges. A tint that the
        // theme leaves out (sunlight draws no tints) gives way to an outline.
        p.fillPath(path, c.surface);
        p.fillPath(path, fill);
        if (!border && fill.alpha() == 0) border = ink;
        if (border) {
            p.setPen(QPen(*border, 1.5));
            p.drawPath(path);
        }
        // At 28 pixels an hour a 30-minute block is 14 high and stays without text, while a
        // 40-minute one is about 18.7 high and gets its label.
        if (b->height >= 16 && !text.isEmpty()) {
            p.setPen(ink);
            const QRectF tr = r.adjusted(8, 1, -8, 0);
            p.drawText(
                tr, Qt::AlignLeft | Qt::AlignTop,
                p.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(tr.width())));
        }
    };
    for (const auto& span : m_busy) {
        switch (span.kind) {
            case schedule::BusyKind::event:
                // Calendar events are filled with the surface colour and told apart by their
                // outline; one without a label is shown with the general word for busy.
                block(span.start, span.end, c.surface, c.line, c.ink,
                      span.label.value_or(t->fitBusy()));
                break;
            case schedule::BusyKind::planned:
                block(span.start, span.end, c.shortBreakTint, std::nullopt, c.shortBreakInk,
                      span.label.value_or(QString()));
                break;
            case schedule::BusyKind::prayer:
                block(span.start, span.end, c.longBreakTint, std::nullopt, c.longBreakInk,
                      span.label.value_or(QString()));
                break;
        }
    }
    // Drawn after the busy spans, so a suggestion lies on top wherever the two overlap.
    for (const auto& s : m_suggestions) {
        QColor fill = c.focus;
        fill.setAlphaF(0.12);
        block(s, s.addSecs(m_length), fill, c.focus, c.focusInk,
              m_name + QStringLiteral(" · ") + util::fmtShort(static_cast<double>(m_length)));
    }
}

FitScreen::FitScreen(platform::ProviderContainer& container, std::optional<std::string> presetId,
                     common::Navigation navigation, std::function<void()> back, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_presetId(std::move(presetId)),
      m_navigation(std::move(navigation)),
      m_back(std::move(back)) {
    m_root = ui::columnLayout(this);
    // Runs again when a watched value changes, and when pickDay() asks for it. It copies the
    // values into members, so rebuild() can also be called alone after a change that needs no new
    // watch, such as another session count.
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& presets = ref.watch(state::presetsProvider);
        m_presets = common::loadedList(presets);
        const auto& rows = ref.watch(schedule::schedulesProvider);
        m_rows = common::loadedList(rows);
        // Watched only so that a change triggers this callback; rebuild() reads the value itself.
        ref.watch(quill::prayer::planBusyProvider);
        // The busy times the account's connected calendars read back for the day shown.
        const auto& cloudBusy = ref.watch(cloud::cloudBusyProvider(dayStart()));
        // Until the cloud times have loaded, or if they hold no value, the day is worked out
        // without them.
        m_cloudBusy =
            cloudBusy.valueOrNull() ? *cloudBusy.valueOrNull() : std::vector<schedule::BusySpan>{};
        rebuild();
    });
}

// The clock comes from the container as seconds since the epoch, and the fraction is kept to the
// millisecond: 1.5 becomes 1500.
QDateTime FitScreen::now() const {
    const double seconds = m_container.read(state::clockProvider)();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
}

// Midnight of the shown day. Adding days to the date rather than 86400-second steps keeps it at
// midnight when the clocks change.
QDateTime FitScreen::dayStart() const {
    return QDateTime(now().date().addDays(m_offset), QTime(0, 0));
}

void FitScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown many times, but the access check is started only on the first.
    if (m_checked) return;
    m_checked = true;
    check();
}

// Looks up calendar access without requesting it; ask() does that from the card's button. A failed
// lookup counts as no access, so the card appears.
void FitScreen::check() {
    QPointer<FitScreen> self(this);
    // The lambda takes its values as parameters, not captures: parameters are copied into the
    // coroutine frame, while captures would be gone with the temporary lambda after the first
    // suspension. The container is passed separately so that the screen is not touched before self
    // is checked.
    common::launch(
        this, [](platform::ProviderContainer* c, QPointer<FitScreen> self) -> QCoro::Task<> {
            bool granted = false;
            try {
                granted = co_await c->read(schedule::calendarReaderProvider)->hasAccess();
            } catch (...) {
                granted = false;
            }
            if (!self) co_return;
            self->m_access = granted;
            if (granted) self->load();
            self->rebuild();
        }(&m_container, self));
}

void FitScreen::ask() {
    QPointer<FitScreen> self(this);
    common::launch(
        this, [](platform::ProviderContainer* c, QPointer<FitScreen> self) -> QCoro::Task<> {
            bool granted = false;
            try {
                granted = co_await c->read(schedule::calendarReaderProvider)->requestAccess();
            } catch (...) {
                granted = false;
            }
            if (!self) co_return;
            self->m_access = granted;
            // Changes the card's text from the reason for asking to the note that there is no
            // access.
            self->m_asked = true;
            if (granted) self->load();
            self->rebuild();
        }(&m_container, self));
}

// Reads the events of the shown day, from midnight to midnight. The offset is remembered at the
// start, so a slow answer can be matched with the day it was asked for.
void FitScreen::load() {
    QPointer<FitScreen> self(this);
    const int offset = m_offset;
    const QDateTime from = dayStart();
    const QDateTime to(from.date().addDays(1), QTime(0, 0));
    common::launch(
        this,
        [](platform::ProviderContainer* c, QPointer<FitScreen> self, int offset, QDateTime from,
           QDateTime to) -> QCoro::Task<> {
            std::vector<schedule::BusySpan> spans;
            try {
                spans = co_await c->read(schedule::calendarReaderProvider)->busyBetween(from, to);
            } catch (...) {
                // A failed read is stored as an empty list, so the day card still appears, built
                // from the remaining sources.
                spans.clear();
            }
            // With day 1 requested and day 2 picked before the answer comes, the offsets differ
            // and the answer is dropped; otherwise it would replace the events of day 2.
            if (!self || self->m_offset != offset) co_return;
            self->m_events = std::move(spans);
            self->m_eventsDay = offset;
            self->rebuild();
        }(&m_container, self, offset, from, to));
}

void FitScreen::pickDay(int offset) {
    // Matches the seven day pills, where 0 is today and 6 the last one.
    m_offset = std::clamp(offset, 0, 6);
    // Cleared before loading, so no suggestions are made from the previous day's events while the
    // new ones are on their way.
    m_events.reset();
    if (m_access == true) load();
    // Watches the new day's cloud busy times (and rebuilds).
    if (m_consumer)
        m_consumer->rebuild();
    else
        rebuild();
}

// Needs no new calendar read, as the same gaps are only filled with another number of sessions.
void FitScreen::setCount(int count) {
    m_count = std::clamp(count, 1, 4);
    rebuild();
}

void FitScreen::pickPreset() {
    // The sheet gets its own copy, because m_presets is replaced whenever the consumer runs while
    // the sheet is open.
    const auto presets = m_presets;
    QPointer<FitScreen> self(this);
    ui::showFocusSheet<state::StoredPreset>(
        this,
        [presets, texts = m_texts](const ui::SheetHandle& handle) -> QWidget* {
            return common::presetPickerSheet(
                handle, presets,
                {.title = texts->fitWhichPreset(),
                 .caption = [texts](const state::StoredPreset& preset) {
                     return common::totalLabel(*texts, preset.timeline());
                 }});
        },
        [self](std::optional<state::StoredPreset> picked) {
            // Closing the sheet without a choice leaves the current preset as it is.
            if (!self || !picked) return;
            self->m_presetId = picked->id();
            self->rebuild();
        });
}

// Saves one schedule for each suggested start, in order, and opens the plan after the last save.
void FitScreen::add() {
    const state::StoredPreset* preset = nullptr;
    for (const auto& p : m_presets)
        if (m_presetId && p.id() == *m_presetId) preset = &p;
    // The same fallback as in rebuild(): without a matching id the first preset is used, so what
    // is saved is the preset shown in the row. The two selections must stay alike.
    if (!preset && !m_presets.empty()) preset = &m_presets.front();
    if (!preset || m_suggestions.empty()) return;
    QPointer<FitScreen> self(this);
    // The id and the starts are copied into the coroutine. A save that changes the watched
    // schedules reruns rebuild(), which clears m_suggestions and would pull the list from under
    // the loop.
    common::launch(this,
                   [](platform::ProviderContainer* c, std::string presetId,
                      std::vector<QDateTime> starts, QPointer<FitScreen> self) -> QCoro::Task<> {
                       for (const QDateTime& start : starts) {
                           const std::optional<QDate> date = start.date();
                           // Minutes since midnight: 14:30 becomes 14 × 60 + 30 = 870.
                           const int64_t minute = start.time().hour() * 60 + start.time().minute();
                           const std::optional<int64_t> remind = 15;
                           co_await c->read(schedule::scheduleActionsProvider)
                               .save(date, 0, minute, presetId, remind, schedule::StartMode::ask);
                       }
                       // The loop itself uses only the container; the screen is needed just for
                       // the navigation, which is skipped once it is gone.
                       if (self) self->m_navigation.goTo(QStringLiteral("/plan"));
                   }(&m_container, preset->id(), m_suggestions, self));
}

// Recomputes busy times and suggestions, then builds new widgets for the whole screen. State that
// must survive, such as the day, the count and the preset id, therefore lives in members and not
// in the widgets.
void FitScreen::rebuild() {
    const auto texts = m_texts;
    const auto& t = *texts;
    const QDateTime current = now();
    const QDateTime day = dayStart();
    const state::StoredPreset* preset = nullptr;
    for (const auto& p : m_presets)
        if (m_presetId && p.id() == *m_presetId) preset = &p;
    if (!preset && !m_presets.empty()) preset = &m_presets.front();
    const int64_t length = preset ? lengthOf(*preset) : 0;

    schedule::DaySources sources;
    // Device events are used only if they were read for the day on show. The cloud spans are then
    // added to the same list, so both count as events.
    if (m_events && m_eventsDay == m_offset) sources.events = *m_events;
    sources.events.insert(sources.events.end(), m_cloudBusy.begin(), m_cloudBusy.end());
    sources.schedules = m_rows;
    for (const auto& p : m_presets)
        sources.presets[p.id()] = {lengthOf(p), QString::fromStdString(p.name())};
    // The provider's value is a function from a day to its prayer spans and may be empty, hence
    // the check before the call.
    if (const auto planBusy = m_container.read(quill::prayer::planBusyProvider))
        sources.prayers = planBusy(day);
    sources.prayerLabel = t.fitPrayer();
    m_busy = schedule::busyOfDay(day, sources);
    // Suggestions need a finished device calendar read for this day; with cloud times alone none
    // are made, since device events could still take up the gaps.
    const bool hasData = m_access == true && m_events && m_eventsDay == m_offset;
    m_suggestions.clear();
    if (hasData && preset && length > 0)
        m_suggestions = schedule::fitSessions(schedule::freeGaps(day, m_busy, 480, current, 1320),
                                              length, m_count);

    QList<QWidget*> children;
    children << new ui::KitLabel(t.fitIntro(), theme::FocusType::caption(), &Palette::inkSoft);
    const QString presetName = preset ? QString::fromStdString(preset->name()) : QString();
    auto* presetRow = new ui::NavRow(
        std::nullopt, t.fitPreset(),
        preset ? presetName + QStringLiteral(" · ") + util::fmtShort(static_cast<double>(length))
               : t.fitSaveFirst(),
        std::nullopt, m_presets.empty() ? std::function<void()>() : std::function<void()>([this] {
            pickPreset();
        }));
    children << new ui::ListGroup({presetRow});
    QStringList days{t.dayToday(), t.dayTomorrow()};
    // Today and tomorrow have names of their own; offsets 2 to 6 show the weekday. A pill's index
    // is the day offset itself, so the order may not change.
    for (int i = 2; i < 7; ++i) days << util::weekdayShort(current.addDays(i));
    children << common::labelledField(
        t.fitDay(), new ui::PillGroup(days, m_offset, [this](int i) { pickDay(i); }));
    children << common::labelledField(
        t.fitSessionsHeading(), new ui::PillGroup({QStringLiteral("1"), QStringLiteral("2"),
                                                   QStringLiteral("3"), QStringLiteral("4")},
                                                  m_count - 1, [this](int i) { setCount(i + 1); }));
    // Without access the card offers to ask for it. With access the day card waits for load(), so
    // in between neither is shown.
    if (m_access == false) {
        auto* card = new ui::FocusCard();
        card->setObjectName(QStringLiteral("calendarCard"));
        card->addChild(
            new ui::KitLabel(t.fitYourCalendar(), theme::FocusType::bodyStrong(), &Palette::ink));
        card->addChild(new ui::KitLabel(m_asked ? t.fitNoAccess() : t.fitWhy(),
                                        theme::FocusType::body(), &Palette::inkSoft));
        card->addChild(new ui::SecondaryButton(
            t.fitReadCalendar(), [this] { ask(); }, ui::FocusIcons::calendar));
        children << card;
    } else if (hasData) {
        auto* card = new ui::FocusCard();
        card->setObjectName(QStringLiteral("dayCard"));
        card->addChild(
            new ui::KitLabel(util::fmtDate(day), theme::FocusType::bodyStrong(), &Palette::ink));
        card->addChild(new DayView(texts, day.date(), m_busy, m_suggestions, length, presetName));
        if (preset && m_suggestions.empty())
            card->addChild(
                new ui::EmptyNote(ui::FocusIcons::calendar, std::nullopt, t.fitNoTime(presetName)));
        children << card;
    }
    // Counts the times actually found, which can differ from the number picked above.
    auto* addButton = new ui::PrimaryButton(t.fitAdd(static_cast<int64_t>(m_suggestions.size())),
                                            {}, ui::FocusIcons::add);
    addButton->setObjectName(QStringLiteral("add"));
    // The button gets an action only when add() would have something to save.
    if (preset && !m_suggestions.empty()) addButton->setOnTap([this] { add(); });
    auto* bar = new ui::TopBar(t.fitTitle(), {}, [this] {
        if (m_back) m_back();
    });
    auto* frame = new common::ScreenWithFooter(bar, {common::pageColumn(children, 12)},
                                               new ui::Footer({addButton}));
    common::replaceFrame(m_root, m_frame, frame);
}

// A missing or empty "preset" query value both mean no choice, and the screen then falls back to
// the first preset.
QWidget* fitScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    const auto preset = ctx.match.query(QStringLiteral("preset"));
    return new FitScreen(ctx.container,
                         preset && !preset->isEmpty()
                             ? std::optional<std::string>(preset->toStdString())
                             : std::nullopt,
                         common::routerNavigation(*router, nullptr), [router] { router->pop(); });
}

}  // namespace quill::features::plan
