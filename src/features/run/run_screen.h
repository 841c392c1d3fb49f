#pragma once

#include "engine/run.h"
#include "features/common/screen_actions.h"
#include "features/run/period_follower.h"
#include "features/run/run_listener.h"
#include "l10n/app_localizations.h"
#include "run/active_run.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace quill::platform {
class ProviderContainer;
class Consumer;
class Router;
class Subscription;
struct ScreenContext;
}  // namespace quill::platform

namespace quill::run {
class FullScreenNotifier;
}

namespace quill::ui {
class EmptyState;
class IconAction;
class KitLabel;
class PeriodBar;
class PrimaryButton;
class QuietButton;
class RhythmStrip;
class StartButton;
}  // namespace quill::ui

namespace quill::features::run {

namespace parts {
class Glow;
class Countdown;
class OpenBar;
class CueCard;
class PausedCard;
class WaitingView;
class WaitingActions;
class Snooze;
class TimeRow;
class SkipControl;
class HoldToEnd;
}  // namespace parts

// What the run screen offers that other areas build: each control or view is shown
// only once its area binds it.
struct RunScreenHooks {
    // Opens the ambient sound sheet over the screen.
    std::function<void(QWidget* context)> ambientSheet;
    // Opens the together sheet for the running session.
    std::function<void(QWidget* context, const quill::run::ActiveRun& run)> togetherSheet;
    // Turns the window into the bubble (only shown with a desktop host).
    std::function<void()> showBubble;
    // Offers the round review of a finished focus period.
    std::function<void(QWidget* context, const engine::Period& period, const std::string& presetId,
                       const std::string& runId)>
        roundReview;
    // The view under the period that follows it (the run checklist).
    std::function<PeriodFollower*()> checklist;
};

// The screen of the running session, "/run". Everything it shows is computed on
// each tick from the running session and its state; a tick changes texts, values
// and visibility in place and never rebuilds the widget tree. Its listener speaks,
// keeps the display awake, opens playlists, offers reviews and moves to the done
// screen when the session finishes. Leaving the screen releases the keep-awake lock
// and leaves full screen. Every action is guarded: a failure shows a toast and the
// screen stays as the state entries say. UI thread only.
class RunScreen : public QWidget {
    Q_OBJECT
public:
    RunScreen(platform::ProviderContainer& container, common::Navigation navigation,
              RunScreenHooks hooks = {}, QWidget* parent = nullptr);
    ~RunScreen() override;

    // What is on screen, for tests and the gallery.
    enum class View { nothing, running, paused, waiting };
    View view() const { return m_view; }
    QString headline() const;
    QColor headlineColor() const;
    QColor ambientColor() const;
    QString countdownText() const;
    bool countdownLong() const;
    bool countdownDimmed() const;
    QString skipText() const;
    QString timeLeftText() const;
    QString endsAtText() const;
    QString nextText() const;
    QString startLabel() const;
    bool startQuiet() const;
    bool snoozeShown() const;
    bool musicShown() const;
    bool bubbleShown() const;
    bool fullScreenBar() const;
    // Which controls are shown: "waiting", "row" or "open".
    QString controls() const;
    QString openPrimaryLabel() const;
    std::optional<double> stripNow() const;
    // The parts.
    parts::CueCard* cueCard() const { return m_cue; }
    parts::OpenBar* openBar() const { return m_openBar; }
    parts::Snooze* snooze() const { return m_snooze; }
    ui::StartButton* startButton() const;
    ui::PrimaryButton* openPrimary() const { return m_openPrimary; }
    ui::QuietButton* openEnd() const { return m_openEnd; }
    ui::RhythmStrip* strip() const { return m_strip; }
    // How many widgets the screen holds (a tick never changes it).
    int widgetCount() const;
    // How many times the screen's watch of the session has run (for tests).
    int evaluations() const { return m_evaluations; }

    // The actions, as the controls call them.
    void pause();
    void resume();
    void advance();
    void keepGoing();
    // Asks, then ends.
    void askEnd();
    // Ends now (the hold's completion).
    void endNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the texts of the screen depend on: the run, its status and period, and the
    // state's times in whole seconds. Two ticks with one key show the same texts.
    struct FrameKey {
        const void* run = nullptr;
        const void* settings = nullptr;
        engine::Status status = engine::Status::pending;
        std::optional<int> index;
        int64_t elapsed = 0, remaining = 0, session = 0, overtime = 0, autoAdvance = -1;
        std::optional<int> cue;
        int64_t cueLeft = 0;
        int64_t clock = 0;
        bool fullScreen = false;
        bool longClock = false;
        bool operator==(const FrameKey&) const = default;
    };

    void buildNothing();
    void buildRunning();
    // Sets the words of the parts built once in m_texts (after a change of language).
    void retext();
    void present(const quill::run::RunPtr& run, const std::optional<engine::RunState>& state,
                 bool fullScreen, double now);
    // Moves the bar and the strip to `state` in place, over the period shown.
    void moveBars(const engine::RunState& state);
    void presentTopBar(const quill::run::ActiveRun& run, const engine::Period& period,
                       bool fullScreen);
    void onStateChange(const std::optional<engine::RunState>* previous,
                       const std::optional<engine::RunState>& next);
    void carryOut(const RunEffect& effect, const std::optional<engine::RunState>* previous,
                  const engine::RunState& next);
    void announce(const std::optional<engine::RunState>* previous, const engine::RunState& next);
    void finish();
    void keepScreen(int index);
    void music(const engine::RunState& state);
    void review(int index);
    double now() const;
    QCoro::Task<> endTask();
    QCoro::Task<> askEndTask();
    QCoro::Task<> finishTask();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    RunScreenHooks m_hooks;
    quill::run::FullScreenNotifier* m_fullScreen;
    std::weak_ptr<void> m_alive;
    RunListener m_listener;
    View m_view = View::nothing;
    bool m_hasHost = false;
    bool m_ending = false;
    int m_evaluations = 0;
    std::shared_ptr<const engine::Timeline> m_stripTimeline;
    std::optional<int> m_shownPeriod;
    std::optional<double> m_stripNow;
    std::optional<FrameKey> m_lastFrame;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    // The run whose period the texts show (the bar and the strip follow its ticks).
    quill::run::RunPtr m_shownRun;

    parts::Glow* m_glow = nullptr;
    QWidget* m_nothing = nullptr;
    // "End session" under the nothing-running view: shown only while a session that
    // has not begun yet is there to end.
    ui::QuietButton* m_nothingEnd = nullptr;
    QWidget* m_running = nullptr;
    // Top bar.
    QWidget* m_topBar = nullptr;
    QWidget* m_leaveBar = nullptr;
    ui::IconAction* m_back = nullptr;
    ui::KitLabel* m_name = nullptr;
    ui::IconAction* m_ambient = nullptr;
    ui::IconAction* m_music = nullptr;
    ui::IconAction* m_share = nullptr;
    ui::IconAction* m_bubble = nullptr;
    ui::IconAction* m_expand = nullptr;
    ui::IconAction* m_leave = nullptr;
    // Middle.
    QScrollArea* m_scroll = nullptr;
    QWidget* m_periodColumn = nullptr;
    ui::KitLabel* m_headline = nullptr;
    parts::Countdown* m_countdown = nullptr;
    ui::PeriodBar* m_periodBar = nullptr;
    parts::OpenBar* m_openBar = nullptr;
    parts::CueCard* m_cue = nullptr;
    parts::PausedCard* m_paused = nullptr;
    ui::KitLabel* m_next = nullptr;
    parts::WaitingView* m_waiting = nullptr;
    // Bottom.
    ui::RhythmStrip* m_strip = nullptr;
    parts::TimeRow* m_timeRow = nullptr;
    parts::Snooze* m_snooze = nullptr;
    parts::WaitingActions* m_waitingActions = nullptr;
    QWidget* m_row = nullptr;
    parts::SkipControl* m_skip = nullptr;
    ui::StartButton* m_startFilled = nullptr;
    ui::StartButton* m_startQuiet = nullptr;
    parts::HoldToEnd* m_hold = nullptr;
    PeriodFollower* m_checklist = nullptr;
    QWidget* m_openControls = nullptr;
    ui::PrimaryButton* m_openPrimary = nullptr;
    ui::QuietButton* m_openPause = nullptr;
    ui::QuietButton* m_openEnd = nullptr;

    // Last members: stopped first when the screen goes.
    std::unique_ptr<platform::Subscription> m_listen;
    std::unique_ptr<platform::Consumer> m_consumer;
};

// The route table's factory for "/run".
QWidget* runScreen(const platform::ScreenContext& context);

}  // namespace quill::features::run
