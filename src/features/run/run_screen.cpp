/*
 * Builds the run screen's widgets once and afterwards only changes their contents, colours and
 * visibility. Two paths feed them: a subscription to the run state carries out the effects of a
 * change and moves the bars, while a consumer watches the same state in whole seconds and calls
 * present() for texts and controls. present() stores the run and period it has shown, and the
 * subscription moves the bars only over that same pair. Actions such as pause and advance start a
 * controller call and touch no widget themselves; their outcome comes back along the same two
 * paths.
 */
#include "features/run/run_screen.h"

#include "engine/patterns.h"
#include "engine/period_kind.h"
#include "features/common/router_navigation.h"
#include "features/run/run_frame.h"
#include "features/run/run_parts.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "platform/router.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "run/announcement.h"
#include "run/desktop_host.h"
#include "run/full_screen.h"
#include "run/keep_awake.h"
#include "run/music_link.h"
#include "run/run_controller.h"
#include "run/sound.h"
#include "run/voice.h"
#include "state/settings_notifier.h"
#include "surfaces/scenes.h"
#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/period_bar.h"
#include "ui/rhythm_strip.h"
#include "ui/scroll_area.h"
#include "ui/sheet.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quill::features::run {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

namespace {

// Compares first, so an equal text leaves the label untouched. present() comes here for each new
// frame, though a headline can stay the same over many seconds.
void setText(ui::KitLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// Asks for visibility relative to the parent, because isVisible() is false for everything under a
// hidden ancestor. The answer therefore holds while m_running itself is hidden, and setVisible()
// runs only on a real change.
void setShown(QWidget* w, bool shown) {
    if (w->isVisibleTo(w->parentWidget()) != shown) w->setVisible(shown);
}

QWidget* column(const QList<QWidget*>& children, int spacing, QMargins margins = {}) {
    return ui::column(children, {.spacing = spacing, .margins = margins});
}

// The ambient control's tooltip for the chosen sound.
QString ambientTip(const l10n::AppLocalizations& texts, const std::optional<state::Sound>& sound) {
    if (!sound) return texts.runAmbientOff();
    const QString label = quill::run::labelOf(*sound, texts).toLower();
    return quill::run::noiseOf(*sound) ? texts.runAmbientOn(label) : texts.runAmbientPlaying(label);
}

// `value` moved down to a whole step of `seconds / pixels` (one pixel of a bar or strip
// `pixels` wide that stands for `seconds`), so a tick that moves nothing on screen
// changes nothing.
double toPixel(double value, double seconds, int pixels) {
    // A bar that has no width yet, or stands for no time, gives no step to round to, so the value
    // passes through and the division below never meets a zero.
    if (pixels <= 0 || seconds <= 0) return value;
    // For 1500 s on 300 pixels a step is 5 s: 1234 s is 246.8 steps, rounded down to 246, which
    // gives 1230 s. Ticks up to 1235 s then yield the same number.
    const double step = seconds / pixels;
    return std::floor(value / step) * step;
}

// The state as the screen's texts and controls show it: its times in whole seconds,
// counted the way the frame key counts them, and which numerals the countdown takes.
// Ticks within one second leave it as it was; the bar and the strip follow those on
// their own.
struct ShownState {
    std::optional<engine::RunState> state;
    // These flags come from the exact times because rounding up hides one change: 3600.0 s and
    // 3599.9 s left both round to 3600, yet only the first takes the long numerals. Without
    // longRemaining the two states would compare equal and the consumer would not run for the
    // switch.
    bool longElapsed = false;
    bool longRemaining = false;
    bool operator==(const ShownState&) const = default;
};

// Elapsed times round down and remaining times round up, so both move at the same instant in a
// period of whole seconds: 12.3 s into 60 s reads as 12 elapsed and 48 remaining, which still add
// up to 60.
ShownState inWholeSeconds(const std::optional<engine::RunState>& state) {
    if (!state) return {};
    engine::RunState shown = *state;
    shown.elapsed = std::floor(shown.elapsed);
    shown.remaining = std::ceil(shown.remaining);
    shown.overtime = std::floor(shown.overtime);
    if (shown.autoAdvanceIn) shown.autoAdvanceIn = std::ceil(*shown.autoAdvanceIn);
    if (shown.cue) shown.cue->remaining = std::ceil(shown.cue->remaining);
    shown.sessionElapsed = std::floor(shown.sessionElapsed);
    shown.sessionRemaining = std::ceil(shown.sessionRemaining);
    return {shown, parts::longClock(state->elapsed), parts::longClock(state->remaining)};
}

// The tick's time in whole seconds (-1 before the first tick).
double tickSecond(const platform::AsyncValue<double>& tick) {
    return tick.hasValue() ? std::floor(tick.value()) : -1;
}

}  // namespace

// The order matters here: host flag and texts come first because the build methods read them, then
// the widgets, and last the subscription and the consumer, whose callbacks use those widgets.
RunScreen::RunScreen(platform::ProviderContainer& container, common::Navigation navigation,
                     RunScreenHooks hooks, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_hooks(std::move(hooks)),
      m_fullScreen(&container.read(quill::run::fullScreenProvider.notifier())),
      m_alive(container.aliveToken()) {
    m_hasHost = container.read(quill::run::desktopHostProvider) != nullptr;
    // The screen fills itself with the stage colour, opaque in every theme: a repaint of
    // a second's texts does not paint the window behind it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Built in the language on screen; the watch below re-texts the screen in another.
    m_texts = container.read(l10n::textsProvider);
    // Made before its siblings, so it starts at the bottom of the stacking order, and before
    // buildRunning(), which hands it to the countdown and the time row as their ground.
    m_glow = new parts::Glow(this);
    buildNothing();
    buildRunning();
    connect(&FocusContext::instance(), &theme::FocusContext::themeChanged, this, [this] {
        // Without a stored key the next present() counts every part of the look as changed and
        // takes the glow, headline and bar backgrounds from the new theme. The update() call
        // repaints the stage colour without waiting for that.
        m_lastFrame.reset();
        update();
    });

    // The keep-awake rule of the current period, once, when the screen opens.
    common::guarded(this, [this] {
        const quill::run::RunPtr run = m_container.read(quill::run::runProvider);
        if (!run) return;
        const engine::RunState state = run->stateAt(now());
        if (state.periodIndex) keepScreen(*state.periodIndex);
    });

    // Every tick: the listener's effects, and the bar and the strip moved in place.
    m_listen = std::make_unique<platform::Subscription>(
        m_container.listen(quill::run::runStateProvider,
                           [this](const std::optional<engine::RunState>* previous,
                                  const std::optional<engine::RunState>& next) {
                               // The effects and the bars are guarded separately, so a failure in
                               // the first does not keep the bars from moving. The immediate first
                               // call comes before anything was presented, and moveBars() then
                               // returns at its check of m_shownRun.
                               common::guarded(this, [&] { onStateChange(previous, next); });
                               if (next) common::guarded(this, [&] { moveBars(*next); });
                           },
                           {.fireImmediately = true}));
    // What the texts and controls show runs again only when it changes: the state in
    // whole seconds, not on each tick.
    m_consumer = std::make_unique<platform::Consumer>(m_container, [this](platform::Ref& ref) {
        ++m_evaluations;
        const auto& texts = ref.watch(l10n::textsProvider);
        if (texts != m_texts) {
            // Stored before retext() runs, since retext() and buildNothing() take their words from
            // m_texts.
            m_texts = texts;
            common::guarded(this, [this] { retext(); });
            // Every text is presented again in the new language.
            m_lastFrame.reset();
        }
        const quill::run::RunPtr run = ref.watch(quill::run::runProvider);
        // The selection makes this callback run again only when the ShownState compares different.
        // Only its state is used here; the two long-clock flags have done their work in that
        // comparison.
        const std::optional<engine::RunState> shown =
            ref.watch(quill::run::runStateProvider.select(&inWholeSeconds)).state;
        // A paused or waiting run's state stands still while the wall time it
        // shows ("Paused for") goes on: those follow the tick's seconds.
        if (shown &&
            (shown->status == engine::Status::paused || shown->status == engine::Status::waiting))
            (void)ref.watch(quill::run::tickProvider.select(&tickSecond));
        // The value is passed on to present(). The settings watch after it serves only to run this
        // callback again, as present() and presentTopBar() read the settings themselves.
        const bool fullScreen = ref.watch(quill::run::fullScreenProvider);
        (void)ref.watch(state::settingsProvider);
        // The exact state is read rather than watched: present() needs the fractions to place the
        // bars, but watching it would run this callback on every tick.
        const std::optional<engine::RunState> state =
            m_container.read(quill::run::runStateProvider);
        common::guarded(this, [&] { present(run, state, fullScreen, now()); });
    });
}

RunScreen::~RunScreen() {
    // The consumer and the subscription go first, so no callback can reach a screen that is
    // already being taken apart.
    m_consumer.reset();
    m_listen.reset();
    // At the program's end the container may be gone before the window: then there is
    // no lock and no full-screen flag left to release.
    if (m_alive.expired()) return;
    // An exception that leaves a destructor ends the program, so a failure to release the lock is
    // swallowed here.
    try {
        m_container.read(quill::run::keepAwakeProvider)->set(false);
    } catch (...) {
    }
    // Leaving the run screen by any road leaves full screen, through the handle read
    // when the screen was made. It is started here rather than queued: a queued call
    // could outlive the container that owns the handle.
    auto leave = [](quill::run::FullScreenNotifier* n) -> QCoro::Task<> {
        // The notifier arrives as a parameter because parameters are kept in the coroutine's
        // frame. A capture would belong to the lambda object, which is gone once the destructor
        // returns, while the task may still be suspended.
        try {
            co_await n->set(false);
        } catch (...) {
            // Nothing is left to show the failure on.
        }
    };
    // A QCoro task starts running when it is called and goes on after its Task object is dropped,
    // so the returned value need not be kept.
    leave(m_fullScreen);
}

double RunScreen::now() const {
    // Wall time in seconds from the container's clock. stateAt(), the presented frame and the hold
    // control all take their time from here, so a replaced clock moves them together.
    return m_container.read(state::clockProvider)();
}

// ---------------------------------------------------------------------------
// Building (once)

void RunScreen::buildNothing() {
    // Points m_nothing and m_nothingEnd at new widgets and leaves earlier ones alone. retext()
    // depends on that: it still holds the old view while it copies geometry and visibility to the
    // new one.
    const auto& texts = m_texts;
    auto* back = new ui::PrimaryButton(texts->runBackToPresets(),
                                       [this] { m_navigation.goTo(QStringLiteral("/focus")); });
    // A session whose start lies ahead shows this view too, while the presets tab
    // shows it as running: it can be ended from here (after the confirmation).
    m_nothingEnd = new ui::QuietButton(texts->runEndSession(), [this] { askEnd(); });
    // Stays hidden until present() finds a run without a current period to show; with no run at
    // all there is nothing to end.
    m_nothingEnd->hide();
    auto* empty = new ui::EmptyState(ui::FocusIcons::timer, std::nullopt, texts->runNothingTitle(),
                                     texts->runNothingBody(), {back, m_nothingEnd});
    m_nothing = empty;
    m_nothing->setParent(this);
}

// Stacks three bands in m_running: a top bar, a scrolling middle and the controls. The
// alternatives for each status are all created here, and present() picks the ones to show; a
// hidden widget takes no room in a Qt layout. Texts that depend on the period start empty.
void RunScreen::buildRunning() {
    const auto& texts = m_texts;
    m_running = new QWidget(this);
    auto* outer = ui::columnLayout(m_running);

    // Top bar.
    m_topBar = new QWidget();
    m_topBar->setFixedHeight(56);
    auto* top = new QHBoxLayout(m_topBar);
    top->setContentsMargins(4, 0, 4, 0);
    top->setSpacing(0);
    m_back = new ui::IconAction(ui::FocusIcons::back, texts->runBackToPresets(),
                                [this] { m_navigation.goTo(QStringLiteral("/focus")); });
    top->addWidget(m_back);
    top->addSpacing(4);
    m_name = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    m_name->setMaxLines(1);
    // With the Ignored policy the label's own width asks for nothing, so a long session name is
    // fitted into the space between the buttons instead of widening the bar and with it the
    // column.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_name, 1);
    m_ambient = new ui::IconAction(ui::FocusIcons::ambient, texts->runAmbientOff(), [this] {
        if (m_hooks.ambientSheet) m_hooks.ambientSheet(this);
    });
    m_music = new ui::IconAction(ui::FocusIcons::music, texts->runOpenPlaylist(), [this] {
        // The run and its period are looked up at the moment of the tap, so the button follows the
        // current period without being wired again when it changes.
        const quill::run::RunPtr run = m_container.read(quill::run::runProvider);
        if (!run) return;
        const engine::RunState state = run->stateAt(now());
        if (!state.periodIndex) return;
        const engine::Period& p = run->timeline().periods.at(*state.periodIndex);
        // The link has to match the link pattern, parse under strict URL rules and pass
        // isOpenableLink(); failing one of these, the tap does nothing.
        if (!p.music || !engine::patterns::isMusicLink(*p.music)) return;
        const QUrl url(QString::fromStdString(*p.music), QUrl::StrictMode);
        if (!quill::run::isOpenableLink(url)) return;
        // The lambda captures nothing and gets the opener and the URL as arguments, which are
        // copied into the coroutine's frame and so outlast this tap handler.
        common::launch(this, [](quill::run::OpenLink open, QUrl u) -> QCoro::Task<> {
            co_await open(u);
        }(m_container.read(quill::run::openLinkProvider), url));
    });
    m_share = new ui::IconAction(ui::FocusIcons::share, texts->runStudyTogether(), [this] {
        const quill::run::RunPtr run = m_container.read(quill::run::runProvider);
        if (run && m_hooks.togetherSheet) m_hooks.togetherSheet(this, *run);
    });
    m_bubble = new ui::IconAction(ui::FocusIcons::pip, texts->runShowMiniWindow(), [this] {
        if (m_hooks.showBubble) m_hooks.showBubble();
    });
    m_expand = new ui::IconAction(ui::FocusIcons::expand, texts->runFullScreen(),
                                  [this] { common::launch(this, m_fullScreen->set(true)); });
    for (QWidget* w : {static_cast<QWidget*>(m_ambient), static_cast<QWidget*>(m_music),
                       static_cast<QWidget*>(m_share), static_cast<QWidget*>(m_bubble),
                       static_cast<QWidget*>(m_expand)})
        top->addWidget(w);
    m_ambient->setVisible(static_cast<bool>(m_hooks.ambientSheet));
    m_share->setVisible(static_cast<bool>(m_hooks.togetherSheet));
    // Needs both a desktop host and a hook to call. This is settled once here, as neither changes
    // during the screen's life.
    m_bubble->setVisible(m_hasHost && m_hooks.showBubble);
    outer->addWidget(m_topBar);

    m_leaveBar = new QWidget();
    // As high as the top bar, so swapping the two when full screen changes does not shift the
    // middle band.
    m_leaveBar->setFixedHeight(56);
    auto* leave = new QHBoxLayout(m_leaveBar);
    leave->setContentsMargins(4, 0, 4, 0);
    leave->addStretch(1);
    m_leave = new ui::IconAction(ui::FocusIcons::close, texts->runLeaveFullScreen(),
                                 [this] { common::launch(this, m_fullScreen->set(false)); });
    leave->addWidget(m_leave);
    m_leaveBar->hide();
    outer->addWidget(m_leaveBar);

    // Middle band: the period column, or the waiting view.
    m_headline = new ui::KitLabel(QString(), type::kindLabel(), &Palette::focusInk);
    m_countdown = new parts::Countdown();
    m_periodBar = new ui::PeriodBar();
    m_openBar = new parts::OpenBar(m_texts);
    m_cue = new parts::CueCard();
    // The card reports a cleared reason as none, while the controller takes a plain string; an
    // empty string stands for no reason on that side.
    m_paused = new parts::PausedCard(*texts, [this](std::optional<std::string> reason) {
        common::launch(this, m_container.read(quill::run::runProvider.notifier())
                                 .setPauseReason(reason.value_or(std::string())));
    });
    m_next = new ui::KitLabel(QString(), type::bodyStrong(), &Palette::ink);
    QList<QWidget*> periodParts = {m_headline, m_countdown, m_periodBar, m_openBar,
                                   m_cue,      m_paused,    m_next};
    if (m_hooks.checklist) {
        // The hook may return null. Then the column is built without a checklist, and present()
        // skips it by the same pointer check.
        m_checklist = m_hooks.checklist();
        if (m_checklist) periodParts << m_checklist;
    }
    m_periodColumn = column(periodParts, 16, QMargins(24, 16, 24, 16));
    m_waiting = new parts::WaitingView();
    auto* middle = column({m_periodColumn, m_waiting}, 0);
    m_waiting->setContentsMargins(24, 16, 24, 16);
    qobject_cast<QVBoxLayout*>(middle->layout())->addStretch(1);
    m_scroll = new ui::ScrollArea();
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A viewport that filled its own background would cover the glow, which lies behind m_running
    // as a sibling.
    m_scroll->viewport()->setAutoFillBackground(false);
    middle->setAutoFillBackground(false);
    m_scroll->setWidget(middle);
    // The only child with a stretch factor, so spare height goes to the scrolling middle and the
    // bars above and below keep their own heights.
    outer->addWidget(m_scroll, 1);

    // Bottom band.
    m_strip = new ui::RhythmStrip();
    m_strip->setOptions({.size = ui::StripSize::run});
    m_timeRow = new parts::TimeRow();
    // The two parts that change every second paint the glow under themselves, so a
    // second repaints them alone, not every widget from the window down to them.
    m_countdown->setGround(m_glow);
    m_timeRow->setGround(m_glow);
    m_snooze = new parts::Snooze(*texts, [this] { keepGoing(); });
    m_waitingActions = new parts::WaitingActions(
        *texts, [this] { advance(); }, [this] { askEnd(); });

    m_row = new QWidget();
    auto* row = ui::rowLayout(m_row, 8);
    m_skip = new parts::SkipControl([this] { advance(); });
    // Both start buttons are made with an empty tap action and a provisional icon and label.
    // present() sets all three on whichever button it shows, so neither does anything before the
    // first frame.
    m_startFilled = new ui::StartButton(ui::FocusIcons::pause, texts->runPause(), {}, false);
    m_startQuiet = new ui::StartButton(ui::FocusIcons::pause, texts->runPause(), {}, true);
    // A completed hold ends the session through endNow() with no question, since holding is itself
    // the confirmation. The plain end buttons go through askEnd() instead.
    m_hold = new parts::HoldToEnd(
        m_texts, m_container.timers(), [this] { return now(); }, [this] { endNow(); });
    row->addWidget(m_skip, 1);
    row->addWidget(m_startFilled, 0, Qt::AlignCenter);
    row->addWidget(m_startQuiet, 0, Qt::AlignCenter);
    row->addWidget(m_hold, 1);

    m_openPrimary = new ui::PrimaryButton(
        QString(), [this] { advance(); }, ui::FocusIcons::check);
    m_openPause = new ui::QuietButton(texts->runPause(), [this] { pause(); });
    m_openPause->setExpand(true);
    m_openEnd = new ui::QuietButton(texts->runEndSession(), [this] { askEnd(); });
    m_openEnd->setExpand(true);
    auto* quietRow = new QWidget();
    auto* qr = ui::rowLayout(quietRow, ui::kStyleSpacing);
    qr->addWidget(m_openPause, 1);
    qr->addWidget(m_openEnd, 1);
    m_openControls = column({m_openPrimary, quietRow}, 4);

    auto* bottom = column({m_strip, m_timeRow, m_snooze, m_waitingActions, m_row, m_openControls},
                          12, QMargins(24, 8, 24, 20));
    outer->addWidget(bottom);
    m_running->hide();
}

// Renews only the words that present() does not write, or that are set once at build time. The
// headline, the start button, the ambient tooltip and the like follow when the caller clears
// m_lastFrame and presents again.
void RunScreen::retext() {
    const auto& texts = m_texts;
    // The empty view is made again in the new words, shown as the old one was.
    QWidget* oldNothing = m_nothing;
    // Both flags have to be read before buildNothing(), which overwrites m_nothing and
    // m_nothingEnd and creates the new end button hidden.
    const bool nothingShown = oldNothing->isVisibleTo(this);
    const bool endShown = m_nothingEnd->isVisibleTo(oldNothing);
    buildNothing();
    m_nothing->setGeometry(oldNothing->geometry());
    // Puts the new view at the old one's place in the stacking order, so it does not land on top
    // of m_running as the newest child.
    m_nothing->stackUnder(oldNothing);
    setShown(m_nothingEnd, endShown);
    m_nothing->setVisible(nothingShown);
    oldNothing->hide();
    // Deletion waits for the event loop, so a handler of the old view that is still on the stack
    // can finish first.
    oldNothing->deleteLater();

    const auto name = [](ui::Pressable* control, const QString& label) {
        control->setSemanticLabel(label);
        control->setTooltipText(label);
    };
    name(m_back, texts->runBackToPresets());
    name(m_music, texts->runOpenPlaylist());
    name(m_share, texts->runStudyTogether());
    name(m_bubble, texts->runShowMiniWindow());
    name(m_expand, texts->runFullScreen());
    name(m_leave, texts->runLeaveFullScreen());
    m_openPause->setLabel(texts->runPause());
    m_openEnd->setLabel(texts->runEndSession());
    m_openBar->setTexts(texts);
    m_paused->setTexts(*texts);
    m_hold->setTexts(texts);
}

// ---------------------------------------------------------------------------
// Presenting (every tick, in place)

void RunScreen::present(const quill::run::RunPtr& run, const std::optional<engine::RunState>& state,
                        bool fullScreen, double now) {
    // Besides a missing run or state, this catches a run without a current period, such as one
    // that starts later, and an index past the last period. Below this point the period lookups
    // need no further check.
    if (!run || !state || !state->periodIndex ||
        *state->periodIndex >= static_cast<int>(run->timeline().periods.size())) {
        m_view = View::nothing;
        // With the key dropped, the first frame after this view is presented in full, including
        // the look that is otherwise set only on a change of shape.
        m_lastFrame.reset();
        setShown(m_nothingEnd, run != nullptr);
        setShown(m_running, false);
        setShown(m_nothing, true);
        m_glow->setColor(Qt::transparent);
        return;
    }
    const engine::Timeline& timeline = run->timeline();
    const int index = *state->periodIndex;
    const engine::Period& current = timeline.periods[static_cast<size_t>(index)];

    // The texts change at most once a second: a tick within the same second only
    // moves the bar and the strip.
    const state::AppSettingsPtr settingsNow = m_container.read(state::settingsProvider);
    // Holds what the texts depend on, rounded as they show it: 12.3 s and 12.8 s elapsed give the
    // same key. Run and settings are compared by address, so a new object counts as a change.
    // Without an automatic start its field is -1, which a countdown that has reached 0 cannot be
    // mistaken for.
    FrameKey key{run.get(), settingsNow.get(), state->status, state->periodIndex,
                 static_cast<int64_t>(std::floor(state->elapsed)),
                 static_cast<int64_t>(std::ceil(state->remaining)),
                 static_cast<int64_t>(std::ceil(state->sessionRemaining)),
                 static_cast<int64_t>(std::floor(state->overtime)),
                 state->autoAdvanceIn ? static_cast<int64_t>(std::ceil(*state->autoAdvanceIn)) : -1,
                 state->cue ? std::optional<int>(state->cue->index) : std::nullopt,
                 state->cue ? static_cast<int64_t>(std::ceil(state->cue->remaining)) : 0,
                 // Paused and waiting screens count wall time; the end time moves by minutes.
                 state->status == engine::Status::running
                     ? static_cast<int64_t>(std::floor(now / 60))
                     : static_cast<int64_t>(std::floor(now)),
                 fullScreen, parts::longClock(current.open ? state->elapsed : state->remaining)};
    if (m_lastFrame && *m_lastFrame == key && m_view != View::nothing) {
        moveBars(*state);
        return;
    }
    // The look of the screen (colours, controls, labels of the period) changes only
    // with the run, its status, period, cue or full screen.
    const bool shape = !m_lastFrame || m_lastFrame->run != key.run ||
                       m_lastFrame->settings != key.settings || m_lastFrame->status != key.status ||
                       m_lastFrame->index != key.index || m_lastFrame->cue != key.cue ||
                       m_lastFrame->fullScreen != key.fullScreen;
    // Stored only after `shape` has compared the old key with the new one; stored earlier, every
    // frame would look unchanged.
    m_lastFrame = key;
    const auto& texts = m_texts;
    const RunFrame frame = runFrame(*run, *state, *texts, now);
    const engine::Period& period = timeline.periods[static_cast<size_t>(index)];
    // Null in the last period. The waiting view and the buttons leading onward take null to mean
    // that no period follows.
    const engine::Period* next = index + 1 < static_cast<int>(timeline.periods.size())
                                     ? &timeline.periods[index + 1]
                                     : nullptr;
    const bool paused = frame.view == RunFrame::View::paused;
    const bool waiting = frame.view == RunFrame::View::waiting;
    const bool open = frame.open;
    m_view = waiting ? View::waiting : paused ? View::paused : View::running;
    if (m_checklist) m_checklist->follow(run->id(), run->presetId(), period);
    setShown(m_nothing, false);
    setShown(m_running, true);

    const Palette& c = FocusContext::c(this);
    const theme::KindStyle style = theme::PaletteKinds::period(c, period.kind, period.color);
    // While paused the glow fades to transparent, which leaves the plain stage colour; resuming
    // fades the period's tint back in.
    m_glow->setColor(paused ? QColor(Qt::transparent) : style.tint);

    if (shape) presentTopBar(*run, period, fullScreen);

    // Middle band.
    setShown(m_waiting, waiting);
    setShown(m_periodColumn, !waiting);
    if (waiting) {
        m_waiting->set(*texts, period, next, *state);
    } else {
        setText(m_headline, frame.headline);
        // The headline and the glow take the one kind style of the period.
        if (shape)
            m_headline->setColorRole(
                frame.headlineInk ? &Palette::ink : theme::PaletteKinds::accentRole(period.kind));
        // The accessible name doubles as the memory of what was last announced. A headline is
        // therefore announced once per change, not once per second, and only while it is on
        // screen.
        if (m_headline->accessibleName() != frame.headline) {
            m_headline->setAccessibleName(frame.headline);
            if (m_headline->isVisible()) ui::announce(m_headline);
        }
        m_countdown->set(frame.countdown, frame.countdownLong, frame.countdownBreakLike,
                         frame.countdownDimmed, frame.countdownSpoken);

        setShown(m_periodBar, !open);
        setShown(m_openBar, open);
        if (m_shownPeriod != index) {
            m_periodBar->setPeriod(period);
            m_openBar->setPeriod(period);
        }
        if (shape) m_periodBar->setBackground(c.stage);

        setShown(m_cue, state->cue.has_value());
        if (state->cue) m_cue->set(*texts, *state->cue, period);
        setShown(m_paused, paused);
        if (paused) m_paused->set(*run, now);

        setShown(m_next, frame.next.has_value());
        if (frame.next) setText(m_next, *frame.next);
    }
    m_shownPeriod = index;

    // Bottom band.
    if (m_stripTimeline != run->timelinePtr()) {
        // A strip model is built only when the run brings another timeline object; the seconds
        // within a run only move its marker through moveBars().
        m_stripTimeline = run->timelinePtr();
        m_strip->setModel(
            std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(timeline)));
    }
    if (shape) m_strip->setBackground(c.stage);
    // The run here and m_shownPeriod above have to be set before moveBars(), which compares
    // against both and would otherwise leave the new period's bars unmoved.
    m_shownRun = run;
    moveBars(*state);

    m_timeRow->set(frame.timeLeft, frame.endsAt);
    setShown(m_snooze, frame.snoozesLeft.has_value());
    if (frame.snoozesLeft) m_snooze->setLeft(*texts, *frame.snoozesLeft);

    // Controls. A pause or resume swaps the control that did it for the one that
    // undoes it (the quiet and the filled start button, the open period's column and
    // the row): the keyboard moves with it, never on to whatever follows in the Tab
    // order (the ending control).
    auto* focused = qobject_cast<ui::Pressable*>(QApplication::focusWidget());
    // Noted before the visibility changes below, because Qt passes the focus on as soon as the
    // focused widget is hidden, and then it could not be told who had it.
    const bool onStart = focused && (focused == m_startFilled || focused == m_startQuiet);
    const bool onOpenPause = focused && focused == m_openPause;
    // If the old control was showing a focus ring, the new one receives the focus as if by Tab;
    // otherwise a neutral reason is used.
    const Qt::FocusReason handOver =
        focused && focused->showsFocusRing() ? Qt::TabFocusReason : Qt::OtherFocusReason;
    setShown(m_waitingActions, waiting);
    setShown(m_row, frame.showRow);
    setShown(m_openControls, frame.showOpen);
    if (waiting && shape) m_waitingActions->setNext(*texts, next);
    if (frame.showRow && shape) {
        m_skip->setLabel(frame.skipLabel);
        // One of the two buttons is shown and the other hidden, and startButton() later tells them
        // apart by that visibility alone. The same button pauses or resumes, depending on the tap
        // action set below.
        ui::StartButton* shown = frame.startQuiet ? m_startQuiet : m_startFilled;
        setShown(shown, true);
        setShown(frame.startQuiet ? m_startFilled : m_startQuiet, false);
        ui::StartButton* start = shown;
        start->setIcon(frame.startResumes ? ui::FocusIcons::play : ui::FocusIcons::pause);
        start->setSemanticLabel(frame.startLabel);
        // The Space shortcut is named only with a desktop host; otherwise the tooltip is the bare
        // label.
        start->setTooltipText(
            m_hasHost ? texts->shortcutsWithKey(frame.startLabel, QStringLiteral("Space"))
                      : frame.startLabel);
        if (frame.startResumes)
            start->setOnTap([this] { resume(); });
        else
            start->setOnTap([this] { pause(); });
    }
    if (frame.showOpen && shape) {
        m_openPrimary->setLabel(frame.openPrimaryLabel);
        parts::styleForNext(m_openPrimary, next);
    }
    // Acts only when the swap really took the focus away. If pausing hides the quiet button and
    // shows the filled one, startButton() now returns the filled one and it gets the focus. When
    // neither the row nor the open controls are shown, Qt's own choice stands.
    if ((onStart || onOpenPause) && QApplication::focusWidget() != focused) {
        if (frame.showRow)
            startButton()->setFocus(handOver);
        else if (frame.showOpen)
            m_openPause->setFocus(handOver);
    }
}

void RunScreen::moveBars(const engine::RunState& state) {
    // Only over the period the texts show; a new period is presented first.
    if (!m_shownRun || m_view == View::nothing || !state.periodIndex ||
        state.periodIndex != m_shownPeriod)
        return;
    const engine::Timeline& timeline = m_shownRun->timeline();
    // The strip position is the period's start plus the elapsed time, capped at the period's
    // length. With a start of 1500 s, a length of 300 s and 340 s elapsed it stays at 1800 s, so
    // overtime does not run into the next period.
    const engine::Period& current = timeline.periods[static_cast<size_t>(*state.periodIndex)];
    // The bar and the strip move every tick, by whole pixels.
    const double stripNow = static_cast<double>(current.start) +
                            std::min(state.elapsed, static_cast<double>(current.duration));
    // An open period has no fixed end, so its bar stands for its maximum or for twice its length:
    // 1500 s without a maximum gives 3000 s, or 5 s per pixel on a 600 pixel bar.
    const double barSeconds = current.open ? parts::openBarScale(current) : state.duration;
    const int barWidth = current.open ? m_openBar->width() : m_periodBar->width();
    const double barElapsed = toPixel(state.elapsed, barSeconds, barWidth);
    if (current.open)
        m_openBar->setElapsed(barElapsed);
    else
        m_periodBar->setProgress(barElapsed, state.duration);
    // Keeps the position before it is rounded to a pixel, so stripNow() does not depend on the
    // strip's width.
    m_stripNow = stripNow;
    m_strip->setNow(toPixel(stripNow, static_cast<double>(timeline.total), m_strip->width()));
}

void RunScreen::presentTopBar(const quill::run::ActiveRun& run, const engine::Period& period,
                              bool fullScreen) {
    setShown(m_topBar, !fullScreen);
    setShown(m_leaveBar, fullScreen);
    // The hidden top bar is left as it was. Leaving full screen changes the frame key, which
    // brings present() back here to fill it in.
    if (fullScreen) return;
    setText(m_name, QString::fromStdString(run.name()));
    const state::AppSettingsPtr settings = m_container.read(state::settingsProvider);
    std::optional<state::Sound> sound;
    if (settings && settings->ambient) sound = *settings->ambient;
    const QString tip = ambientTip(*m_texts, sound);
    if (m_ambient->tooltipText() != tip) {
        m_ambient->setTooltipText(tip);
        m_ambient->setSemanticLabel(tip);
    }
    // The colour follows the period as well as the sound.
    m_ambient->setColor(sound ? theme::PaletteKinds::accentRole(period.kind) : &Palette::ink);
    setShown(m_music, period.music.has_value());
}

// ---------------------------------------------------------------------------
// The listener

void RunScreen::onStateChange(const std::optional<engine::RunState>* previous,
                              const std::optional<engine::RunState>& next) {
    // The pointer is null on the first call, and the value behind it may be empty when there was
    // no run; both become none for the listener.
    const std::optional<engine::RunState> prev = previous ? *previous : std::nullopt;
    for (const RunEffect& effect : m_listener.onChange(prev, next)) {
        // A failing effect does not stop the others.
        common::guarded(nullptr, [&] { carryOut(effect, previous, *next); });
    }
}

void RunScreen::carryOut(const RunEffect& effect, const std::optional<engine::RunState>* previous,
                         const engine::RunState& next) {
    using K = RunEffect::Kind;
    switch (effect.kind) {
        case K::announce:
            announce(previous, next);
            return;
        case K::finish:
            finish();
            return;
        case K::pulse:
            // No haptic feedback on the desktop.
            return;
        case K::keepScreen:
            // The index is optional in an effect, so one that carries none is dropped here, and
            // likewise for the review below.
            if (effect.index) keepScreen(*effect.index);
            return;
        case K::music:
            music(next);
            return;
        case K::review:
            if (effect.index) review(*effect.index);
            return;
    }
}

void RunScreen::announce(const std::optional<engine::RunState>* previous,
                         const engine::RunState& next) {
    const state::AppSettingsPtr settings = m_container.read(state::settingsProvider);
    const quill::run::RunPtr run = m_container.read(quill::run::runProvider);
    // Speech needs the setting switched on, library mode off and a run to describe. The checks
    // that follow also require the application to be active and this screen to be on top with no
    // sheet over it, so a covered screen stays silent.
    if (!settings || !settings->voiceAnnouncements || settings->libraryMode || !run) return;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
    if (!isVisible() || !m_navigation.isOnTop() || ui::sheetOpenOver(this)) return;
    const std::optional<engine::RunState> prev = previous ? *previous : std::nullopt;
    const std::shared_ptr<const engine::Timeline> timeline = run->timelinePtr();
    // Passed as a function, so the words are made from the catalogue given at the time of the
    // call. It captures the timeline and both states by value, because the references handed to
    // this method may be gone by then.
    quill::run::VoiceText text = [timeline, prev, next](const l10n::AppLocalizations& texts) {
        return quill::run::announcement(*timeline, prev, next, texts);
    };
    common::launch(nullptr, m_container.read(quill::run::voiceProvider)->announce(std::move(text)));
}

void RunScreen::finish() {
    common::launch(this, finishTask());
}

QCoro::Task<> RunScreen::finishTask() {
    // The screen can be destroyed while the controller is awaited. The guarded pointer becomes
    // null in that case and is checked before any member is used again.
    QPointer<RunScreen> self(this);
    quill::run::RunController& controller = m_container.read(quill::run::runProvider.notifier());
    const std::optional<std::string> id = co_await controller.completeIfDone();
    // No id means there is nothing to show as finished, and the run screen stays.
    if (!self || !id) co_return;
    m_navigation.replaceWith(
        platform::Location::of({QStringLiteral("done"), QString::fromStdString(*id)}).toString());
}

void RunScreen::keepScreen(int index) {
    const quill::run::RunPtr run = m_container.read(quill::run::runProvider);
    const state::AppSettingsPtr settings = m_container.read(state::settingsProvider);
    if (!run || index < 0 || index >= static_cast<int>(run->timeline().periods.size())) return;
    const engine::Period& period = run->timeline().periods[static_cast<size_t>(index)];
    // Without settings the screen is kept on and silence is off. These values only shape the
    // default scene, which sceneFor() receives together with the preset's own scenes.
    const bool keepOn = settings ? settings->keepScreenOn : true;
    const bool silence = settings ? settings->silenceDuringFocus : false;
    const surfaces::Scene scene =
        surfaces::sceneFor(surfaces::PresetScenes::of(run->plan()), period,
                           surfaces::defaultScene(period, keepOn, silence));
    // A scene that says nothing about the screen releases the lock, so an earlier period's choice
    // does not carry over.
    m_container.read(quill::run::keepAwakeProvider)->set(scene.keepScreenOn.value_or(false));
}

void RunScreen::music(const engine::RunState& state) {
    const quill::run::RunPtr run = m_container.read(quill::run::runProvider);
    const state::AppSettingsPtr settings = m_container.read(state::settingsProvider);
    // Only a running period opens music, so a change to paused or waiting passes without effect.
    if (!run || state.status != engine::Status::running || !state.periodIndex) return;
    const engine::Period& period =
        run->timeline().periods.at(static_cast<size_t>(*state.periodIndex));
    const std::optional<QUrl> url = quill::run::musicToOpen(
        run->id(), period, settings ? settings->openMusic : true, state.elapsed);
    // Opened only as an https link that passes the link pattern now, never through a shell.
    if (!url || !period.music || !engine::patterns::isMusicLink(*period.music)) return;
    // The opener and the URL are arguments rather than captures, for the same reason as in the
    // music button: the coroutine may outlast the lambda.
    common::launch(nullptr, [](quill::run::OpenLink open, QUrl u) -> QCoro::Task<> {
        co_await open(u);
    }(m_container.read(quill::run::openLinkProvider), *url));
}

void RunScreen::review(int index) {
    const quill::run::RunPtr run = m_container.read(quill::run::runProvider);
    if (!run || !run->presetId()) return;
    // The period is marked before its kind and the hook are looked at. A false result ends the
    // call, so each index gets past this line only as long as the listener accepts it.
    if (!m_listener.markReviewed(index)) return;
    if (index < 0 || index >= static_cast<int>(run->timeline().periods.size())) return;
    // A copy, not a reference: the review opens from a later turn of the event loop, when the run
    // and its timeline may have been replaced. The two ids below are copied for the same reason.
    const engine::Period period = run->timeline().periods[static_cast<size_t>(index)];
    if (!engine::worksLikeFocus(period.kind)) return;
    if (!m_hooks.roundReview) return;
    const std::string presetId = *run->presetId();
    const std::string runId = run->id();
    QPointer<RunScreen> self(this);
    // A zero timer lets the current state notification finish before the review opens. With the
    // screen as its context object, Qt drops the call if the screen is destroyed first.
    QTimer::singleShot(0, this, [self, period, presetId, runId] {
        if (!self) return;
        common::guarded(self, [&] { self->m_hooks.roundReview(self, period, presetId, runId); });
    });
}

// ---------------------------------------------------------------------------
// Actions

void RunScreen::pause() {
    common::launch(this, m_container.read(quill::run::runProvider.notifier()).pause());
}

void RunScreen::resume() {
    common::launch(this, m_container.read(quill::run::runProvider.notifier()).resume());
}

void RunScreen::advance() {
    common::launch(this, m_container.read(quill::run::runProvider.notifier()).advance());
}

void RunScreen::keepGoing() {
    // The small wrapper gives launch() a task without a result, whatever snooze() itself yields.
    common::launch(this, [](quill::run::RunController& c) -> QCoro::Task<> {
        co_await c.snooze();
    }(m_container.read(quill::run::runProvider.notifier())));
}

void RunScreen::askEnd() {
    common::launch(this, askEndTask());
}

QCoro::Task<> RunScreen::askEndTask() {
    QPointer<RunScreen> self(this);
    // Holds its own share of the catalogue, so the words stay valid across the wait even if
    // retext() has moved the screen to another language meanwhile.
    const auto texts = m_texts;
    const bool yes =
        co_await ui::awaitConfirmSheet(this, texts->runEndSession(), texts->runEndKeep(),
                                       texts->runEndTitle(), texts->runEndBody());
    // The pointer is tested first, since endTask() uses members. A declined question leaves the
    // session running.
    if (!self || !yes) co_return;
    co_await endTask();
}

void RunScreen::endNow() {
    common::launch(this, endTask());
}

QCoro::Task<> RunScreen::endTask() {
    QPointer<RunScreen> self(this);
    // Only one ending runs at a time. A finished hold while a confirmed end is still awaited
    // returns here, so the controller is called once and the screen navigates once.
    if (m_ending) co_return;
    m_ending = true;
    std::optional<std::string> id;
    try {
        id = co_await m_container.read(quill::run::runProvider.notifier()).end();
    } catch (...) {
        // Clears the flag so ending can be tried again, provided the screen still exists, and then
        // passes the failure on to the caller's task.
        if (self) m_ending = false;
        throw;
    }
    if (!self) co_return;
    // Reset before the id is checked, so an ending that yields no id also leaves the control
    // usable.
    m_ending = false;
    if (!id) co_return;
    m_navigation.replaceWith(
        platform::Location::of({QStringLiteral("done"), QString::fromStdString(*id)}).toString());
}

// ---------------------------------------------------------------------------
// Painting and geometry

void RunScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // WA_OpaquePaintEvent tells Qt that this widget covers its whole area, so the fill must reach
    // every pixel; a gap would show stale content. The glow and the bands are then painted over it
    // as children.
    p.fillRect(rect(), FocusContext::c(this).stage);
}

void RunScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_glow->setGeometry(rect());
    // Keeps the glow beneath its siblings, including an empty view that retext() has created
    // since.
    m_glow->lower();
    m_nothing->setGeometry(rect());
    // A readable column on wide windows.
    const int w = std::min(width(), 640);
    // In a window 1000 wide the column is 640 wide and starts at x = 180; at 640 or less it fills
    // the width. The glow and the empty view above span the whole window.
    m_running->setGeometry((width() - w) / 2, 0, w, height());
}

// ---------------------------------------------------------------------------
// What is shown (tests, gallery)

QString RunScreen::headline() const {
    return m_headline->text();
}

QColor RunScreen::headlineColor() const {
    return m_headline->color();
}

QColor RunScreen::ambientColor() const {
    // The button stores its colour as a pointer to a Palette member, so it is resolved here
    // against the palette in force now.
    return FocusContext::c(this).*(m_ambient->color());
}
QString RunScreen::countdownText() const {
    return m_countdown->text();
}
bool RunScreen::countdownLong() const {
    // Recognises the long form by its numeral size: 64 pixels from one hour on, 88 below that.
    return m_countdown->pixelSize() == 64;
}
bool RunScreen::countdownDimmed() const {
    return m_countdown->targetOpacity() < 1;
}
QString RunScreen::skipText() const {
    return m_skip->label();
}
QString RunScreen::timeLeftText() const {
    return m_timeRow->left()->text();
}
QString RunScreen::endsAtText() const {
    return m_timeRow->right()->text();
}
QString RunScreen::nextText() const {
    // A hidden label keeps its last text, so visibility decides whether that text counts as shown.
    return m_next->isVisibleTo(m_periodColumn) ? m_next->text() : QString();
}
ui::StartButton* RunScreen::startButton() const {
    // Falls back to the filled button when neither is shown. The visibility is taken relative to
    // the row, so the answer holds while the row itself is hidden.
    return m_startQuiet->isVisibleTo(m_row) ? m_startQuiet : m_startFilled;
}
QString RunScreen::startLabel() const {
    return startButton()->accessibleName();
}
bool RunScreen::startQuiet() const {
    return m_startQuiet->isVisibleTo(m_row);
}
bool RunScreen::snoozeShown() const {
    return m_snooze->isVisibleTo(m_running);
}
bool RunScreen::musicShown() const {
    return m_music->isVisibleTo(m_topBar);
}
bool RunScreen::bubbleShown() const {
    return m_bubble->isVisibleTo(m_topBar);
}
bool RunScreen::fullScreenBar() const {
    return m_leaveBar->isVisibleTo(m_running);
}
QString RunScreen::controls() const {
    // present() sets the three groups from one frame; the first one found visible names the set,
    // and an empty string means none is shown.
    if (m_waitingActions->isVisibleTo(m_running)) return QStringLiteral("waiting");
    if (m_row->isVisibleTo(m_running)) return QStringLiteral("row");
    if (m_openControls->isVisibleTo(m_running)) return QStringLiteral("open");
    return QString();
}
QString RunScreen::openPrimaryLabel() const {
    return m_openPrimary->label();
}
std::optional<double> RunScreen::stripNow() const {
    return m_stripNow;
}
int RunScreen::widgetCount() const {
    // Counts descendants at every depth, so an unchanged number across ticks shows that presenting
    // creates no widgets.
    return static_cast<int>(findChildren<QWidget*>().size());
}

// ---------------------------------------------------------------------------
// Wiring

QWidget* runScreen(const platform::ScreenContext& context) {
    // The screen checks by itself that it is visible with no sheet over it.
    return new RunScreen(context.container, common::routerNavigation(context.router, nullptr));
}

}  // namespace quill::features::run
