/*
 * Ties the running session, the settings and the desktop host together and decides whether the
 * window is normal, a bubble or a break screen. Listeners on the providers feed refresh(), which
 * updates the tray and picks the mode; setMode() stores the mode, and its listener rebuilds the
 * overlay and has apply() change the window through the host. apply() ends in refresh(), so a
 * change that came in during the wait is still seen. Host calls are coroutines, so code that goes
 * on after a wait first checks the weak `alive` token before it touches the shell. Without a host
 * the shell is a plain frame around its content.
 */
#include "desktop/desktop_shell.h"

#include "desktop/break_screen.h"
#include "desktop/bubble.h"
#include "desktop/bubble_types.h"
#include "desktop/desktop_layout.h"
#include "desktop/hotkeys.h"
#include "desktop/tray_menu.h"
#include "desktop/update_check.h"
#include "features/common/screen_actions.h"
#include "l10n/texts_entry.h"
#include "run/full_screen.h"
#include "run/run_controller.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"
#include "surfaces/shortcuts.h"
#include "ui/pressable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QStackedLayout>

namespace quill::desktop {

namespace {

// Failures caught in run() and eventFilter() are logged under this category.
Q_LOGGING_CATEGORY(lcShell, "quill.desktop.shell")

}  // namespace

DesktopShell::DesktopShell(platform::ProviderContainer& container, QWidget* content,
                           DesktopShellHooks hooks, QWidget* parent)
    : QWidget(parent), m_container(container), m_hooks(std::move(hooks)), m_content(content) {
    setObjectName(QStringLiteral("DesktopShell"));
    m_host = container.read(desktopHostProvider);
    if (!m_host) {
        // Off the desktop the shell only shows its content.
        m_content->setParent(this);
        // Leaves before any listener or event filter is set up, so without a host nothing here
        // reacts to the session, the settings or the keyboard.
        return;
    }
    // The host keeps the callbacks below and may call them late. Each tests this token first,
    // because `this` may no longer exist by then.
    std::weak_ptr<bool> alive = m_alive;
    m_layout = new DesktopLayout(container, m_hooks.router, content, m_hooks.showShortcuts, this);
    // Started ahead of the subscriptions, since two of those fire at once and already send the
    // tray, the shortcuts and the bubble to the host.
    run(m_host->init(
        [this, alive](BubbleCorner c) {
            if (!alive.expired()) onBubbleMoved(c);
        },
        [this, alive] {
            if (!alive.expired()) onClose();
        },
        [this, alive] {
            if (!alive.expired()) onMinimise();
        },
        [this, alive](TrayAction a) {
            if (!alive.expired()) command(onTray(a));
        }));
    // Key presses go to the focus widget, not to the shell, so the filter sits on the application
    // and eventFilter() picks out those of this window.
    qApp->installEventFilter(this);
    m_subs.push_back(container.listen(run::runStateProvider,
                                      [this](const std::optional<engine::RunState>&) { refresh(); },
                                      {.fireImmediately = true}));
    // The overlay is rebuilt before the refresh, because it depends on whether a session exists:
    // refresh() then passes its values to an overlay that belongs to the new session.
    m_subs.push_back(container.listen(run::runProvider, [this](const run::RunPtr&) {
        rebuildOverlay();
        refresh();
    }));
    m_subs.push_back(container.listen(state::presetsProvider, [this](const auto&) { refresh(); }));
    m_subs.push_back(container.listen(state::historyProvider, [this](const auto&) { refresh(); }));
    m_subs.push_back(container.listen(updateProvider, [this](const auto&) { refresh(); }));
    m_subs.push_back(
        container.listen(l10n::textsProvider, [this](const auto&) { updateOverlay(); }));
    m_subs.push_back(container.listen(
        desktopModeProvider, [this](const DesktopMode* previous, const DesktopMode& next) {
            // The bubble shows nothing finer than a second: it needs a tick only then.
            m_container.read(run::fineTicksProvider.notifier()).set(next != DesktopMode::mini);
            // The overlay changes first and the window after it, so the right content is already
            // in place when the host alters the window. Without a previous mode the step counts as
            // coming from normal.
            rebuildOverlay();
            run(apply(previous ? *previous : DesktopMode::normal, next));
        }));
    // Fires at once without a previous value, which onSettings() takes as the first load and
    // applies in full.
    m_subs.push_back(
        container.listen(state::settingsProvider,
                         [this](const state::AppSettingsPtr* previous,
                                const state::AppSettingsPtr& next) { onSettings(previous, next); },
                         {.fireImmediately = true}));
}

DesktopShell::~DesktopShell() {
    // The subscriptions go first, so that no listener runs into a shell that is being taken apart.
    // The filter was installed only with a host and is removed on the same condition.
    m_subs.clear();
    if (m_host) qApp->removeEventFilter(this);
}

void DesktopShell::run(QCoro::Task<> task) {
    // Failures of the host surface here; they never leave a slot.
    auto drive = [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qCWarning(lcShell) << "desktop step failed:" << e.what();
        } catch (...) {
            qCWarning(lcShell) << "desktop step failed";
        }
    };
    drive(std::move(task));
}

void DesktopShell::command(QCoro::Task<> task) {
    // A command the person gave (a hot key, the tray, a window key, the bubble)
    // that fails says so, so that a change that could not be stored is not taken
    // for done.
    features::common::launch(this, std::move(task));
}

DesktopMode DesktopShell::mode() const {
    return m_container.read(desktopModeProvider);
}

// Only stores the mode. The listener from the constructor does the rest, so callers need not touch
// the overlay or the host themselves.
void DesktopShell::setMode(DesktopMode mode) {
    m_container.read(desktopModeProvider.notifier()).set(mode);
}

void DesktopShell::resizeEvent(QResizeEvent*) {
    if (!m_host) {
        m_content->setGeometry(rect());
        return;
    }
    // The layout and both overlays are placed by hand over the full area, so a new overlay has to
    // be added here as well. rebuildOverlay() sets the same geometry when it creates one, as no
    // resize may follow.
    m_layout->setGeometry(rect());
    if (m_bubble) m_bubble->setGeometry(rect());
    if (m_break) m_break->setGeometry(rect());
}

void DesktopShell::onSettings(const state::AppSettingsPtr* previous,
                              const state::AppSettingsPtr& next) {
    if (!next) return;
    // Null both when there is no previous value and when the previous value was itself null, so
    // the first settings that really load count as new in every field.
    const state::AppSettings* before = previous && *previous ? previous->get() : nullptr;
    if (!before || before->hotkeys != next->hotkeys || before->hotkeyStart != next->hotkeyStart ||
        before->hotkeyPause != next->hotkeyPause)
        run(registerHotkeys());
    if (!before) {
        // On the first load only a true value is sent to the host; false leaves the system's entry
        // alone. Later changes are sent in both directions.
        if (next->startAtLogin) run(m_host->setStartAtLogin(true));
    } else if (before->startAtLogin != next->startAtLogin) {
        run(m_host->setStartAtLogin(next->startAtLogin));
    }
    // Corner and size travel in one call, so a change of either sends both.
    if (!before || before->bubbleSize != next->bubbleSize ||
        before->bubbleCorner != next->bubbleCorner)
        run(m_host->setBubble(next->bubbleCorner, diameterOf(next->bubbleSize)));
    refresh();
}

QCoro::Task<> DesktopShell::registerHotkeys() {
    const state::AppSettingsPtr settings = m_container.read(state::settingsProvider);
    if (!settings) co_return;
    std::weak_ptr<bool> alive = m_alive;
    // The on/off switch is an argument here rather than a reason to return, so setHotkeys() is
    // also called when the shortcuts have just been switched off.
    auto keys = hotkeysToRegister(settings->hotkeys, settings->hotkeyPause, settings->hotkeyStart);
    // Made before the wait: this compiler destroys a temporary inside a co_await
    // expression twice.
    std::function<void(HotkeyAction)> pressed = [this, alive](HotkeyAction a) {
        if (!alive.expired()) command(onHotkey(a));
    };
    auto failed = co_await m_host->setHotkeys(std::move(keys), std::move(pressed));
    // The shell may have gone during the wait, and the container is reached through it.
    if (alive.expired()) co_return;
    // Kept so that the shortcut rows can say which combination could not be had.
    m_container.read(failedHotkeysProvider.notifier()).set(std::move(failed));
}

QCoro::Task<> DesktopShell::onHotkey(HotkeyAction action) {
    if (action == HotkeyAction::pause)
        co_await pauseResume();
    else
        co_await startLast();
}

std::optional<std::pair<std::string, QString>> DesktopShell::lastPreset() const {
    const auto& presets = m_container.read(state::presetsProvider);
    const auto& history = m_container.read(state::historyProvider);
    // Both lists have to be loaded, because the history helps to decide which preset comes first.
    // While either is missing the answer is the same as for no presets at all.
    if (!presets.hasValue() || !history.hasValue() || !presets.value() || !history.value())
        return std::nullopt;
    // Asks for one entry only, from the same function that orders the shortcut presets, so the
    // tray's name and the preset that startLast() starts are picked by one rule.
    auto first = surfaces::shortcutPresets(*presets.value(), *history.value(), std::nullopt, 1);
    if (first.empty()) return std::nullopt;
    return std::make_pair(first.front().id(), QString::fromStdString(first.front().name()));
}

void DesktopShell::refresh() {
    if (!m_host) return;
    const run::RunPtr active = m_container.read(run::runProvider);
    const std::optional<engine::RunState> state = m_container.read(run::runStateProvider);
    const DesktopMode current = mode();
    std::optional<QString> last;
    // The preset's name is looked up only without a session; during one, `last` stays empty.
    if (!active) {
        if (auto preset = lastPreset()) last = preset->second;
    }
    std::optional<QString> update;
    const auto& available = m_container.read(updateProvider);
    if (available.hasValue() && available.value()) update = available.value()->label();
    TrayKey trayKey{sessionLinesKey(active, state), last, current == DesktopMode::mini, update};
    // Two filters keep the host from being called on every tick. The key is compared first, and an
    // unchanged key skips building the view. A changed key can still lead to an equal view, and
    // that is not sent either.
    if (!m_trayKey || !(*m_trayKey == trayKey)) {
        m_trayKey = std::move(trayKey);
        TrayView tray = trayView(active.get(), state, last, current == DesktopMode::mini, update);
        if (!m_lastTray || !(*m_lastTray == tray)) {
            // The copy is stored before `tray` is moved into the host call; the other way round an
            // emptied view would be remembered.
            m_lastTray = tray;
            run(m_host->setTray(std::move(tray)));
        }
    }
    updateOverlay();
    const state::AppSettingsPtr settings = m_container.read(state::settingsProvider);
    const double now = m_container.read(state::clockProvider)();
    // The gate decides from session, state, setting and clock whether the break screen is due.
    // Settings that have not loaded count as break screen off.
    const bool shows = m_gate.shows(active.get(), state, settings && settings->breakScreen, now);
    // At most one of these branches is taken per call. When it changes the mode, apply() calls
    // refresh() again, and whatever is left to do follows from there.
    if (shows && current != DesktopMode::breakScreen) {
        run(enterBreak());
    } else if (!shows && current == DesktopMode::breakScreen) {
        leaveBreak();
    } else if (current == DesktopMode::mini && !active) {
        // The bubble goes with the session. The window it stood for comes back
        // minimised: a session that ended by itself is told by its notification,
        // and the window does not take the focus from what the person is doing.
        m_quietReturn = true;
        setMode(DesktopMode::normal);
    }
}

QCoro::Task<> DesktopShell::apply(DesktopMode previous, DesktopMode next) {
    std::weak_ptr<bool> alive = m_alive;
    auto host = m_host;
    // The flag is cleared whatever the next mode is, so a quiet return that was overtaken by
    // another mode cannot minimise the window at some later time.
    const bool quiet = std::exchange(m_quietReturn, false) && next == DesktopMode::normal;
    if (quiet) {
        co_await host->setNormalMinimised();
    } else {
        co_await host->setMode(next);
    }
    if (alive.expired()) co_return;
    // The window had been hidden when the break came, so it is hidden again now. The flag is
    // cleared before the wait, so a second mode change in the meantime does not hide the window
    // twice.
    if (previous == DesktopMode::breakScreen && m_hideAfterBreak) {
        m_hideAfterBreak = false;
        co_await host->hide();
        if (alive.expired()) co_return;
    }
    // Values may have moved on while the host was working, so the tray and the mode are judged
    // once more.
    refresh();
}

QCoro::Task<> DesktopShell::enterBreak() {
    // refresh() can ask for the break again while the host is still answering. This flag lets one
    // request through at a time, so the mode and visibility noted below are recorded once.
    if (m_breakCheck) co_return;
    m_breakCheck = true;
    std::weak_ptr<bool> alive = m_alive;
    auto host = m_host;
    bool visible = true;
    try {
        visible = co_await host->isVisible();
    } catch (...) {
        // Without this reset a single failed query would block the break screen from then on. The
        // error goes on to run(), which logs it.
        if (!alive.expired()) m_breakCheck = false;
        throw;
    }
    if (alive.expired()) co_return;
    m_breakCheck = false;
    // The mode may have changed during the wait. Going on when it is already the break screen
    // would record that as the mode to return to.
    if (mode() == DesktopMode::breakScreen) co_return;
    m_hideAfterBreak = !visible;
    // Noted before setMode() overwrites it. For a session shown as a bubble this holds mini, and
    // leaveBreak() brings the bubble back.
    m_modeBeforeBreak = mode();
    setMode(DesktopMode::breakScreen);
}

void DesktopShell::leaveBreak() {
    const bool running = m_container.read(run::runProvider) != nullptr;
    // The bubble returns only if the break started from it and a session still exists, as it has
    // nothing to show without one. In all other cases the normal window comes back.
    setMode(m_modeBeforeBreak == DesktopMode::mini && running ? DesktopMode::mini
                                                              : DesktopMode::normal);
}

void DesktopShell::skipBreak() {
    const run::RunPtr active = m_container.read(run::runProvider);
    // The gate is closed with the session and state of the break being skipped, which must be read
    // before advance() moves the session on.
    m_gate.close(active.get(), m_container.read(run::runStateProvider));
    run(m_container.read(run::runProvider.notifier()).advance());
}

void DesktopShell::onMinimise() {
    const state::AppSettingsPtr settings = m_container.read(state::settingsProvider);
    // All three conditions are needed for the bubble; if one is missing the mode stays as it is.
    if (m_container.read(run::runProvider) && settings && settings->bubbleOnMinimize)
        setMode(DesktopMode::mini);
}

void DesktopShell::onClose() {
    // Closing the window during a session only hides it, so the session goes on; without a session
    // the program quits.
    if (m_container.read(run::runProvider))
        run(m_host->hide());
    else
        run(m_host->quit());
}

void DesktopShell::onBubbleMoved(BubbleCorner corner) {
    const state::AppSettingsPtr settings = m_container.read(state::settingsProvider);
    // A report of the corner already stored ends here. That matters because a stored corner comes
    // back through onSettings(), which sends it to the host again.
    if (!settings || settings->bubbleCorner == corner) return;
    run(m_container.read(state::settingsProvider.notifier())
            .update([corner](const state::AppSettings& s) {
                state::AppSettings next = s;
                next.bubbleCorner = corner;
                return next;
            }));
}

QCoro::Task<> DesktopShell::onTray(TrayAction action) {
    std::weak_ptr<bool> alive = m_alive;
    switch (action) {
        case TrayAction::pauseResume:
            co_await pauseResume();
            break;
        case TrayAction::skip:
            co_await m_container.read(run::runProvider.notifier()).advance();
            break;
        case TrayAction::end: {
            // Ended by the person from the bubble's menu: the window comes back
            // for the done screen.
            if (mode() == DesktopMode::mini) {
                co_await open(false);
                // The wait may have outlived the shell, and the next line goes through its
                // container.
                if (alive.expired()) break;
            }
            auto id = co_await m_container.read(run::runProvider.notifier()).end();
            if (alive.expired() || !id || !m_hooks.router) break;
            // Only when the run page is on top is it replaced by the done page. It is popped
            // first, so going back from the done page does not lead to a session that is over. On
            // another page the person stays where they are.
            if (topPath(m_hooks.router.get()) == u"/run") {
                m_hooks.router->pop();
                m_hooks.router->push(
                    platform::Location::of({QStringLiteral("done"), QString::fromStdString(*id)}));
            }
            break;
        }
        case TrayAction::startLast:
            co_await startLast();
            break;
        case TrayAction::mini:
            setMode(mode() == DesktopMode::mini ? DesktopMode::normal : DesktopMode::mini);
            break;
        case TrayAction::open:
            co_await open(true);
            break;
        case TrayAction::update: {
            const auto& available = m_container.read(updateProvider);
            if (available.hasValue() && available.value() && m_hooks.openUrl)
                m_hooks.openUrl(available.value()->url);
            break;
        }
        case TrayAction::quit:
            co_await m_host->quit();
            break;
    }
}

QCoro::Task<> DesktopShell::open(bool showRun) {
    std::weak_ptr<bool> alive = m_alive;
    // Leaves the bubble before the window is shown, so that it comes up as the full window. The
    // break screen is left alone.
    if (mode() == DesktopMode::mini) setMode(DesktopMode::normal);
    auto host = m_host;
    co_await host->show();
    if (alive.expired()) co_return;
    // The run page is pushed only if it is not on top already, so opening from the tray twice does
    // not stack it.
    if (showRun && m_container.read(run::runProvider) && m_hooks.router &&
        topPath(m_hooks.router.get()) != u"/run")
        m_hooks.router->push(QStringLiteral("/run"));
}

QCoro::Task<> DesktopShell::startLast() {
    std::optional<std::string> id;
    // Picked before the wait, so it is the preset that was on offer when the command came. Without
    // one the window still opens, but nothing is started.
    if (auto preset = lastPreset()) id = preset->first;
    std::weak_ptr<bool> alive = m_alive;
    co_await open(false);
    if (alive.expired() || !id || !m_hooks.startPreset) co_return;
    co_await m_hooks.startPreset(*id);
}

QCoro::Task<> DesktopShell::pauseResume() {
    const std::optional<engine::RunState> state = m_container.read(run::runStateProvider);
    if (!state) co_return;
    auto& controller = m_container.read(run::runProvider.notifier());
    // One command with three meanings: a running session pauses, a paused one resumes, a waiting
    // one moves on to its next period. In the remaining states, and without a state, it does
    // nothing.
    switch (state->status) {
        case engine::Status::running:
            co_await controller.pause();
            break;
        case engine::Status::paused:
            co_await controller.resume();
            break;
        case engine::Status::waiting:
            co_await controller.advance();
            break;
        case engine::Status::pending:
        case engine::Status::done:
        case engine::Status::ended:
            break;
    }
}

bool DesktopShell::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && m_host) {
        // Only keys meant for this window.
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // Qt offers an ignored key press to one parent after the other, and each attempt passes
        // this filter. Only the first receiver counts, the focus widget or else the window itself,
        // so one press is handled once.
        const bool target = focus ? widget == focus : widget == window();
        if (widget && target && widget->window() == window()) {
            try {
                // True stops the event here, so the focus widget does not see a key the shell has
                // used. Exceptions are caught because they must not travel through Qt's event
                // delivery.
                if (onKey(static_cast<QKeyEvent*>(event))) return true;
            } catch (...) {
                qCWarning(lcShell) << "window key failed";
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool DesktopShell::onKey(QKeyEvent* event) {
    // Under the bubble or the break screen the window keys are off, and a key press goes on to its
    // widget.
    if (mode() != DesktopMode::normal) return false;
    if (event->type() != QEvent::KeyPress) return false;
    // Escape leaves full screen, but with a popup open it is left for the popup to deal with.
    if (event->key() == Qt::Key_Escape && m_container.read(run::fullScreenProvider) && !inPopup()) {
        run(m_container.read(run::fullScreenProvider.notifier()).set(false));
        return true;
    }
    // A kit control that the keyboard moved the focus to (it shows its ring) takes
    // Space itself.
    auto* control = qobject_cast<ui::Pressable*>(QApplication::focusWidget());
    if (control && control->isTapEnabled() && control->showsFocusRing() &&
        event->key() == Qt::Key_Space)
        return false;
    const bool onRun = topPath(m_hooks.router.get()) == u"/run";
    const auto key = windowKeyFor(*event, modifierHeld(), onRun, inPopup(), typingInText());
    if (!key) return false;
    if (*key == WindowKey::pauseResume) {
        const std::optional<engine::RunState> state = m_container.read(run::runStateProvider);
        // Stricter than pauseResume(), which would also advance a waiting session. Here the key is
        // passed on in that state, so pressing it does not start the next period.
        if (!state ||
            (state->status != engine::Status::running && state->status != engine::Status::paused))
            return false;
        command(pauseResume());
        return true;
    }
    if (!m_hooks.showShortcuts) return false;
    m_hooks.showShortcuts();
    return true;
}

void DesktopShell::rebuildOverlay() {
    if (!m_host) return;
    const DesktopMode current = mode();
    const run::RunPtr active = m_container.read(run::runProvider);
    // Both need a session as well as their mode, and as there is a single mode at a time, at most
    // one of them is wanted.
    const bool wantBubble = current == DesktopMode::mini && active;
    const bool wantBreak = current == DesktopMode::breakScreen && active;
    if (!wantBubble && m_bubble) {
        // The call can come from a button of the overlay itself, for example the bubble's open
        // action through setMode(). So the widget is hidden now and deleted later, and the member
        // is cleared at once to keep updateOverlay() away from it.
        m_bubble->deleteLater();
        m_bubble->hide();
        m_bubble = nullptr;
    }
    if (!wantBreak && m_break) {
        m_break->deleteLater();
        m_break->hide();
        m_break = nullptr;
    }
    std::weak_ptr<bool> alive = m_alive;
    // An overlay that is still wanted is kept as it is, so later calls do not replace it.
    if (wantBubble && !m_bubble) {
        Bubble::Actions actions;
        actions.pauseResume = [this, alive] {
            if (!alive.expired()) command(pauseResume());
        };
        actions.open = [this, alive] {
            if (!alive.expired()) setMode(DesktopMode::normal);
        };
        actions.drag = [this, alive] {
            if (!alive.expired()) run(m_host->startDragging());
        };
        actions.menu = [this, alive] {
            if (!alive.expired()) run(m_host->showMenu());
        };
        m_bubble = new Bubble(std::move(actions), m_container.read(l10n::textsProvider), this);
        m_bubble->setGeometry(rect());
        m_bubble->show();
    }
    if (wantBreak && !m_break) {
        BreakScreen::Actions actions;
        actions.skip = [this, alive] {
            if (!alive.expired()) skipBreak();
        };
        actions.later = [this, alive] {
            if (alive.expired()) return;
            // later() changes only the gate. The refresh() after it asks the gate again and leaves
            // the break mode if the screen is no longer due; close below works the same way. The
            // clock provider yields a function, hence the second pair of brackets.
            m_gate.later(m_container.read(run::runProvider).get(),
                         m_container.read(run::runStateProvider),
                         m_container.read(state::clockProvider)());
            refresh();
        };
        actions.close = [this, alive] {
            if (alive.expired()) return;
            m_gate.close(m_container.read(run::runProvider).get(),
                         m_container.read(run::runStateProvider));
            refresh();
        };
        // The break screen gets the clock function itself, not one reading of it, so it can ask
        // for the time on its own.
        m_break = new BreakScreen(std::move(actions), m_container.read(state::clockProvider),
                                  m_container.read(l10n::textsProvider), this);
        m_break->setGeometry(rect());
        m_break->show();
        m_break->raise();
    }
    // The normal layout stays alive under an overlay, but neither paints nor takes input.
    const bool overlay = m_bubble || m_break;
    m_layout->setVisible(!overlay);
    updateOverlay();
    // Comes last because hiding the layout makes Qt move the focus away from a widget inside it;
    // the break screen takes it once that is over.
    if (m_break) m_break->takeFocus();
}

void DesktopShell::updateOverlay() {
    if (!m_bubble && !m_break) return;
    // A new language reaches the overlay before its next values.
    const auto texts = m_container.read(l10n::textsProvider);
    if (m_bubble) m_bubble->setTexts(texts);
    if (m_break) m_break->setTexts(texts);
    const run::RunPtr active = m_container.read(run::runProvider);
    const std::optional<engine::RunState> state = m_container.read(run::runStateProvider);
    // Without a session, a state or a current period there is nothing to show, so the overlay
    // keeps its last values and takes only the new texts.
    if (!active || !state || !state->periodIndex) return;
    if (m_bubble) m_bubble->setValues(active, *state, std::nullopt);
    if (m_break) m_break->setValues(active, *state);
}

}  // namespace quill::desktop
