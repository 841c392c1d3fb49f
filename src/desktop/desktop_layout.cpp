/*
 * Places the app's pages between a sidebar and a session panel, and decides from window width,
 * route, full screen, running session and onboarding which of the two show. Route changes, resizes
 * and two provider consumers store what they learned in the layout's fields and end in relayout(),
 * which sets visibility and geometry by hand. The panel runs its own consumer while active and
 * reports back through a queued callback when its need for width may have changed. relayout()
 * works in a fixed order: it updates the wide flag and the panel's activity first, because the
 * later questions about what shows read them. Everything runs on the UI thread.
 */
#include "desktop/desktop_layout.h"

#include "desktop/desktop.h"
#include "desktop/hotkeys.h"
#include "desktop/key_cap.h"
#include "desktop/tray_menu.h"
#include "features/common/desktop_sidebar.h"
#include "features/presets/presets_screen.h"
#include "features/tasks/run_tasks.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/consumer.h"
#include "platform/select.h"
#include "run/full_screen.h"
#include "run/run_controller.h"
#include "state/settings_notifier.h"
#include "tasks/task_lists.h"
#include "tasks/task_providers.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "ui/brand.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/pressable.h"
#include "ui/rhythm_strip.h"
#include "ui/scroll_area.h"
#include "ui/strip_model.h"
#include "ui/text_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace quill::desktop {

namespace {

// Matches whole path segments, not bare characters. With prefix "/p", the paths "/p" and "/p/abc"
// match, but "/plan" does not, since the character after the prefix is "l" and not a slash.
bool underPrefix(const QString& path, const QString& prefix) {
    return path == prefix || (path.startsWith(prefix) && path.size() > prefix.size() &&
                              path.at(prefix.size()) == u'/');
}

// One tab of the sidebar: icon and text, the selected one filled.
class TabRow final : public ui::Pressable {
public:
    TabRow(ui::FocusIcons icon, QWidget* parent) : ui::Pressable(parent), m_icon(icon) {
        setButtonFlag(true);
        setFixedHeight(40);
    }
    // Returns early when nothing changed, so callers may set all rows after a route or language
    // change and just the rows that differ repaint.
    void set(const QString& text, bool selected) {
        if (text == m_text && selected == m_selected) return;
        m_text = text;
        m_selected = selected;
        setSemanticLabel(text);
        // The filled background is purely visual, so the selection is also given in words to
        // assistive technology. The empty string clears it again when the row loses the selection.
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }
    bool selected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override {
        const theme::Palette& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.sunken);
            // The fill is inset by 8 pixels at the sides and 2 above and below, so it is 36 pixels
            // high in the 40 pixel row and neighbouring rows do not touch.
            p.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 10, 10);
        }
        const QColor color = m_selected ? c.ink : c.inkSoft;
        ui::paintIcon(p, m_icon, QPointF(20, (height() - 20) / 2.0), 20, color);
        const auto& style = theme::FocusType::bodyStrong();
        // The text starts 12 pixels after the icon, which covers 20 to 40. In the 219 pixels the
        // sidebar's layout leaves a row, the text may take 219 - 52 - 16 = 151 pixels before it is
        // cut with an ellipsis.
        const double x = 52;
        const QString text = ui::elideText(style, m_text, width() - x - 16);
        ui::drawTextLine(p, style, text, QPointF(x, (height() - style.lineHeight) / 2), color);
    }

private:
    ui::FocusIcons m_icon;
    QString m_text;
    bool m_selected = false;
};

// The "Keyboard shortcuts" row with its "?" key cap.
class ShortcutsRow final : public ui::Pressable {
public:
    explicit ShortcutsRow(QWidget* parent) : ui::Pressable(parent) {
        setButtonFlag(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 6, 16, 6);
        m_label = new ui::KitLabel(QString(), theme::FocusType::caption(), &theme::Palette::inkSoft,
                                   this);
        m_label->setMaxLines(1);
        row->addWidget(m_label, 1);
        row->addWidget(new KeyCap(QStringLiteral("?"), this));
    }
    void setText(const QString& text) {
        m_label->setText(text);
        setSemanticLabel(text);
    }

private:
    ui::KitLabel* m_label;
};

// The left column: brand, five tabs, the hot-key hint, the shortcuts row and the bubble button. It
// reads no provider itself; the layout pushes texts, selection, hint and running state into it, in
// whatever order they arrive.
class Sidebar final : public QWidget {
public:
    Sidebar(std::function<void(int)> onTab, std::function<void()> onShortcuts,
            std::function<void()> onBubble, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("DesktopSidebar"));
        setFixedWidth(kSidebarWidth);
        auto* column = new QVBoxLayout(this);
        // The right margin of 1 keeps the children off the dividing line that paintEvent draws in
        // the last pixel column.
        column->setContentsMargins(0, 16, 1, 16);
        column->setSpacing(2);
        auto* brand = new QHBoxLayout();
        brand->setContentsMargins(20, 0, 16, 12);
        brand->setSpacing(10);
        brand->addWidget(new ui::BrandMark(28, this));
        m_appName =
            new ui::KitLabel(QString(), theme::FocusType::title(), &theme::Palette::ink, this);
        m_appName->setMaxLines(1);
        brand->addWidget(m_appName, 1);
        column->addLayout(brand);
        // The order must match tabPaths(), tabFor() and the names in retext(), because the index
        // alone links a row to its icon, text and destination.
        constexpr std::array<ui::FocusIcons, 5> icons = {
            ui::FocusIcons::timer, ui::FocusIcons::calendar, ui::FocusIcons::people,
            ui::FocusIcons::bars, ui::FocusIcons::account};
        for (int i = 0; i < 5; ++i) {
            auto* row = new TabRow(icons[static_cast<size_t>(i)], this);
            // Captures the index by value, so the row keeps its own tab number after the loop has
            // moved on.
            row->setOnTap([onTab, i] { onTab(i); });
            m_tabs[static_cast<size_t>(i)] = row;
            column->addWidget(row);
        }
        column->addStretch(1);
        m_hint = new ui::KitLabel(QString(), theme::FocusType::caption(), &theme::Palette::inkSoft,
                                  this);
        auto* hintRow = new QHBoxLayout();
        hintRow->setContentsMargins(20, 0, 16, 4);
        hintRow->addWidget(m_hint);
        column->addLayout(hintRow);
        m_shortcuts = new ShortcutsRow(this);
        // The callback may be empty, and calling an empty std::function throws, hence the check on
        // tap.
        m_shortcuts->setOnTap([onShortcuts] {
            if (onShortcuts) onShortcuts();
        });
        column->addWidget(m_shortcuts);
        m_bubble = new ui::QuietButton(QString(), std::move(onBubble), this);
        m_bubble->setContentColor(&theme::Palette::focusInk);
        auto* bubbleRow = new QHBoxLayout();
        bubbleRow->setContentsMargins(12, 4, 12, 0);
        bubbleRow->addWidget(m_bubble);
        bubbleRow->addStretch(1);
        column->addLayout(bubbleRow);
    }

    // The texts of the catalogue on screen; the sidebar keeps them for later
    // changes of the selected tab.
    void setTexts(std::shared_ptr<const l10n::AppLocalizations> texts) {
        m_texts = std::move(texts);
        retext();
    }

    // Writes every text again from the stored catalogue. Before the first setTexts there is no
    // catalogue and it does nothing; a tab selected by then is kept in m_selected and applied once
    // the texts arrive.
    void retext() {
        if (!m_texts) return;
        const auto& texts = m_texts;
        m_appName->setText(texts->appName());
        const QString names[5] = {texts->homeTitle(), texts->scheduleTitle(),
                                  texts->homeTabTogether(), texts->historyTitle(),
                                  texts->settingsTitle()};
        for (int i = 0; i < 5; ++i) m_tabs[static_cast<size_t>(i)]->set(names[i], i == m_selected);
        m_shortcuts->setText(texts->desktopShortcuts());
        m_bubble->setLabel(texts->runShowMiniWindow());
    }

    // Goes through retext() because a row takes its text and selection together. The rows that
    // were and are now selected repaint, the others return early.
    void select(int tab) {
        m_selected = tab;
        retext();
    }
    int selected() const { return m_selected; }
    // Without a hint the label is hidden and keeps its old text, which is replaced before a later
    // hint is seen.
    void setHint(const std::optional<QString>& hint) {
        m_hint->setVisible(hint.has_value());
        if (hint) m_hint->setText(*hint);
    }
    void setRunning(bool running) { m_bubble->setVisible(running); }

protected:
    void paintEvent(QPaintEvent*) override {
        const theme::Palette& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRect(width() - 1, 0, 1, height()), c.line);
    }

private:
    ui::KitLabel* m_appName;
    std::array<TabRow*, 5> m_tabs{};
    ui::KitLabel* m_hint;
    ShortcutsRow* m_shortcuts;
    ui::QuietButton* m_bubble;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    int m_selected = 0;
};

// The running session beside the pages: name, period and clock, the session's
// strip, the way to the run screen and the period's task checklist. Texts and the
// strip's marker are set in place on every tick. On the run screen it keeps only
// the name and the checklist, and asks for no width while the period has no tasks.
// What the session panel shows of a state: the status, the period and the whole
// seconds its clock and marker show (counted up or down), so two states with one key
// show the same panel.
struct PanelKey {
    // Tells "no session state" apart from a real state whose other fields happen to equal the
    // defaults.
    bool hasState = false;
    engine::Status status = engine::Status::pending;
    std::optional<int> periodIndex;
    // In the order panelKey() fills it: elapsed rounded down and up, then remaining rounded down
    // and up.
    std::array<int64_t, 4> seconds{};
    bool operator==(const PanelKey&) const = default;
};

// `value` in whole seconds, down or up; not-a-number and the infinities have their own.
int64_t wholeSeconds(double value, bool up) {
    // Handled first because NaN fails every ordinary comparison and cannot be converted to an
    // integer. As a fixed integer it also compares equal to itself, so a NaN clock does not make
    // two otherwise equal keys differ.
    if (std::isnan(value)) return INT64_MIN;
    if (!std::isfinite(value)) return value > 0 ? INT64_MAX : INT64_MIN + 1;
    const double whole = up ? std::ceil(value) : std::floor(value);
    // Converting a double outside the int64_t range is undefined, so values from 9.0e18 on are
    // clamped before the cast. The clamped results stay distinct from those for NaN and the
    // infinities: INT64_MAX - 1 here, INT64_MAX for plus infinity.
    if (whole >= 9.0e18) return INT64_MAX - 1;
    if (whole <= -9.0e18) return INT64_MIN + 2;
    return static_cast<int64_t>(whole);
}

// With elapsed 61.4 and remaining 238.6 the seconds are 61, 62, 238 and 239. A tick to 61.9 and
// 238.1 gives the same four numbers, so the watcher that selects this key is not run again.
PanelKey panelKey(const std::optional<engine::RunState>& state) {
    if (!state) return {};
    return {true,
            state->status,
            state->periodIndex,
            {wholeSeconds(state->elapsed, false), wholeSeconds(state->elapsed, true),
             wholeSeconds(state->remaining, false), wholeSeconds(state->remaining, true)}};
}

// Shows the running session and tells the layout whether it needs room. setActive() starts and
// ends the consumer, the consumer calls show(), and show() records the task state that wanted()
// reads. The container is kept as a plain pointer and must outlive the panel.
class SessionPanel final : public QWidget {
public:
    SessionPanel(platform::ProviderContainer& container, std::function<void()> onOpen,
                 std::function<void()> onNeedChanged, QWidget* parent)
        : QWidget(parent), m_container(&container), m_onNeedChanged(std::move(onNeedChanged)) {
        setObjectName(QStringLiteral("DesktopSessionPanel"));
        setFixedWidth(kPanelWidth);
        auto* outer = new QVBoxLayout(this);
        // The left margin of 1 keeps the scroll area off the dividing line that paintEvent draws
        // at the panel's left edge.
        outer->setContentsMargins(1, 0, 0, 0);
        auto* scroll = new ui::ScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Neither the viewport nor the inner widget fills its background, so the surface colour
        // painted by the panel shows through.
        scroll->viewport()->setAutoFillBackground(false);
        auto* inner = new QWidget();
        inner->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(20, 24, 20, 24);
        column->setSpacing(8);
        m_name = new ui::KitLabel(QString(), theme::FocusType::title(), &theme::Palette::ink);
        m_period =
            new ui::KitLabel(QString(), theme::FocusType::kindLabel(), &theme::Palette::focusInk);
        m_period->setObjectName(QStringLiteral("panelPeriodLine"));
        m_clock = new ui::KitLabel(QString(), theme::FocusType::numeralMd(), &theme::Palette::ink);
        m_clock->setObjectName(QStringLiteral("panelClockLine"));
        m_strip = new ui::RhythmStrip();
        m_strip->setOptions({.size = ui::StripSize::micro});
        m_open = new ui::SecondaryButton(QString(), std::move(onOpen), ui::FocusIcons::expand);
        m_open->setExpand(true);
        m_tasks = new features::tasks::RunTasks(container);
        // The widgets created without a parent get one here: the layout belongs to `inner`, which
        // becomes their parent and owner.
        column->addWidget(m_name);
        column->addWidget(m_period);
        column->addWidget(m_clock);
        column->addWidget(m_strip);
        column->addSpacing(8);
        column->addWidget(m_open);
        column->addSpacing(8);
        column->addWidget(m_tasks);
        column->addStretch(1);
        scroll->setWidget(inner);
        outer->addWidget(scroll);
        // The strip holds a concrete colour and not a palette role, so it has to be given the new
        // one on a theme change. The line after the connection sets the starting colour.
        connect(&theme::FocusContext::instance(), &theme::FocusContext::themeChanged, this,
                [this] { m_strip->setBackground(theme::FocusContext::c(this).surface); });
        m_strip->setBackground(theme::FocusContext::c(this).surface);
        // A new language: the button and the session's lines take its words at once.
        platform::Consumer::attach(container, this, [this](platform::Ref& ref) {
            m_open->setLabel(ref.watch(l10n::textsProvider)->roomsOpenTimer());
            // An inactive panel has no lines to keep up, and on the run screen they are hidden;
            // setActive() writes them when the user leaves that screen.
            if (!m_active || m_onRun) return;
            // Read, not watched: this consumer is to run again for a new language and not for the
            // ticks of the session.
            const run::RunPtr run = m_container->read(run::runProvider);
            const std::optional<engine::RunState> state = m_container->read(run::runStateProvider);
            const engine::Period* period = run && state ? currentPeriod(*run, *state) : nullptr;
            if (period) setLines(*run, *state, *period);
        });
    }

    // The panel follows the session only while it may show.
    void setActive(bool active, bool onRun) {
        // The lines of the session are hidden on its run screen and not kept up to
        // date there: leaving it brings them up to date.
        const bool leftRun = m_onRun && !onRun && active && m_active;
        m_onRun = onRun;
        // On the run screen show() records the new key without writing the lines. Without this
        // step the old clock could stay until the key next changes, because show() would find the
        // key already recorded.
        if (leftRun) {
            const run::RunPtr run = m_container->read(run::runProvider);
            const std::optional<engine::RunState> state = m_container->read(run::runStateProvider);
            const engine::Period* period = run && state ? currentPeriod(*run, *state) : nullptr;
            if (period) setLines(*run, *state, *period);
        }
        if (active != m_active) {
            m_active = active;
            // Forgetting the key makes the first show() after activation write the name and lines,
            // even if the session looks the same as before.
            m_shown.reset();
            if (active) {
                m_follow.emplace(*m_container, [this](platform::Ref& ref) {
                    const run::RunPtr run = ref.watch(run::runProvider);
                    // What the panel shows changes at most once a second: the ticks
                    // in between do not rebuild it.
                    (void)ref.watch(run::runStateProvider.select(&panelKey));
                    // The watch above triggers the update through the reduced key; the full state
                    // is then read without adding a subscription that would fire on each tick.
                    const std::optional<engine::RunState> state =
                        m_container->read(run::runStateProvider);
                    show(ref, run, state);
                });
            } else {
                // Ends the consumer before the run is dropped, so no update arrives for an
                // inactive panel. Clearing m_run also makes the next activation build the strip's
                // model afresh. No callback is needed for the cleared task flag, as relayout()
                // asks wanted() right after setActive().
                m_follow.reset();
                m_run.reset();
                m_hasTasks = false;
            }
        }
        applyOnRun();
    }

    // Whether the panel has anything to show on the current route.
    bool wanted() const { return m_active && (!m_onRun || m_hasTasks); }
    bool hasTasks() const { return m_hasTasks; }
    ui::RhythmStrip* strip() const { return m_strip; }
    QColor periodColor() const { return m_period->color(); }

private:
    // The one place that sets the visibility of the parts, called after both route and session
    // changes. The period, clock and strip need a current period and are hidden on the run screen;
    // the checklist stays there, but goes once the session is done or ended.
    void applyOnRun() {
        const bool details = !m_onRun && m_current;
        m_period->setVisible(details);
        m_clock->setVisible(details);
        m_strip->setVisible(details);
        m_open->setVisible(!m_onRun);
        m_tasks->setVisible(m_current && !m_done);
    }

    void show(platform::Ref& ref, const run::RunPtr& run,
              const std::optional<engine::RunState>& state) {
        // Kept for the comparison at the end, since m_hasTasks is worked out anew on each call.
        const bool hadTasks = m_hasTasks;
        const engine::Period* period = run && state ? currentPeriod(*run, *state) : nullptr;
        m_current = period != nullptr;
        m_done = state &&
                 (state->status == engine::Status::done || state->status == engine::Status::ended);
        m_hasTasks = false;
        // The lines change once a second: the ticks in between build no texts.
        SessionLinesKey key = sessionLinesKey(run, state);
        // No recorded key counts as a change, which covers the first call after activation.
        const bool linesChanged = !m_shown || !(*m_shown == key);
        m_shown = std::move(key);
        if (run && linesChanged) {
            m_name->setText(QString::fromStdString(run->name()));
            // The model depends on the run's timeline and not on the clock, so it is rebuilt for a
            // different run object and not for each new second.
            if (run != m_run) {
                m_strip->setModel(std::make_shared<const ui::StripModel>(
                    ui::StripModel::fromTimeline(run->timeline())));
            }
            m_run = run;
        }
        if (run && period) {
            // Skipped on the run screen although the key was recorded above; setActive() makes up
            // for it.
            if (linesChanged && !m_onRun) setLines(*run, *state, *period);
            if (!m_done) m_tasks->follow(run->id(), run->presetId(), *period);
            // The checklist comes from the run's preset. A run without one leaves m_hasTasks
            // false.
            if (run->presetId()) {
                // Watching both providers runs show() again when a task is ticked or the list is
                // edited, so the panel's need for width follows.
                const auto& ticks = ref.watch(tasks::sessionTicksProvider(run->id()));
                const auto& list = ref.watch(tasks::tasksProvider(*run->presetId()));
                const tasks::TaskTicks* t = ticks.valueOrNull();
                const std::vector<data::TaskRow>* l = list.valueOrNull();
                // A list that has no value yet counts as no tasks, while missing ticks are
                // replaced by an empty set so that the list alone can decide.
                m_hasTasks =
                    l && !tasks::tasksFor(*l, *period, t ? *t : tasks::TaskTicks{}).empty();
            }
        }
        applyOnRun();
        // Reported on a flip and not on each update. On the run screen a flip changes the panel
        // between no width and 320 pixels, so the layout has to be computed again.
        if (hadTasks != m_hasTasks && m_onNeedChanged) m_onNeedChanged();
    }

    // Changes the existing labels and marker in place, without rebuilding a widget. Callers must
    // have found a current period, whose kind gives the line its accent colour.
    void setLines(const run::ActiveRun& run, const engine::RunState& state,
                  const engine::Period& period) {
        m_period->setText(periodLine(run, state));
        m_period->setColorRole(theme::PaletteKinds::accentRole(period.kind));
        m_clock->setText(clockLine(run, state));
        m_strip->setNow(features::presets::runningMarker(run.timeline(), state));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const theme::Palette& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRect(0, 0, 1, height()), c.line);
    }

private:
    platform::ProviderContainer* m_container = nullptr;
    std::function<void()> m_onNeedChanged;
    ui::KitLabel* m_name;
    ui::KitLabel* m_period;
    ui::KitLabel* m_clock;
    ui::RhythmStrip* m_strip;
    ui::SecondaryButton* m_open;
    features::tasks::RunTasks* m_tasks;
    // The run the strip's model was built from, compared by pointer.
    run::RunPtr m_run;
    bool m_active = false;
    bool m_onRun = false;
    // The key of the last update; empty means that the next one must write everything.
    std::optional<SessionLinesKey> m_shown;
    bool m_current = false;
    bool m_done = false;
    bool m_hasTasks = false;
    std::optional<platform::Consumer> m_follow;  // last: ends first
};

}  // namespace

// A failing lookup of the location becomes an empty path. The rest of the code copes with that:
// tabFor() answers tab 0 and isFirstRunPath() answers false.
QString topPath(const platform::Router* router) {
    if (!router) return {};
    try {
        return router->currentLocation().path();
    } catch (...) {
        return {};
    }
}

const QStringList& tabPaths() {
    static const QStringList paths = {QStringLiteral("/focus"), QStringLiteral("/plan"),
                                      QStringLiteral("/together"), QStringLiteral("/insights"),
                                      QStringLiteral("/you")};
    return paths;
}

// The focus tab has no list of its own and is the fallback, so "/run" and "/edit" give 0. The
// lists start at tab 1, hence the + 1: "/exams/5" is found in list 0 and gives tab 1.
int tabFor(const QString& path) {
    static const std::array<QStringList, 4> prefixes = {
        QStringList{"/plan", "/exams", "/fit", "/tasks", "/ready"},
        QStringList{"/together", "/groups", "/rooms", "/room", "/t", "/following", "/creator", "/p",
                    "/published"},
        QStringList{"/insights", "/history", "/session", "/done"},
        QStringList{"/you", "/settings", "/signin", "/setup-checklist"},
    };
    for (int tab = 0; tab < 4; ++tab) {
        for (const QString& prefix : prefixes[static_cast<size_t>(tab)]) {
            if (underPrefix(path, prefix)) return tab + 1;
        }
    }
    return 0;
}

// Exact comparison: a path below one of these pages does not count as the first run.
bool isFirstRunPath(const QString& path) {
    return path == u"/intro" || path == u"/welcome" || path == u"/setup/permissions";
}

int pageWidthFor(const QString& path, bool sidebarShowing) {
    if (!sidebarShowing) return 0;
    // The wide pages are matched exactly, so "/plan" gets 1200 while a path below it, such as
    // "/plan/x", gets 720.
    if (path == u"/plan" || path == u"/insights" || path == u"/edit") return 1200;
    return 720;
}

DesktopLayout::DesktopLayout(platform::ProviderContainer& container,
                             std::shared_ptr<platform::Router> router, QWidget* content,
                             std::function<void()> showShortcuts, QWidget* parent)
    : QWidget(parent), m_container(container), m_router(std::move(router)), m_content(content) {
    setObjectName(QStringLiteral("DesktopLayout"));
    platform::ProviderContainer* c = &container;
    // The callbacks hold the router weakly, so they do not prolong its life; a tap after it is
    // gone does nothing.
    std::weak_ptr<platform::Router> weakRouter = m_router;
    auto* sidebar = new Sidebar(
        [weakRouter](int i) {
            if (auto r = weakRouter.lock()) r->go(tabPaths().at(i));
        },
        std::move(showShortcuts),
        [c] { c->read(desktopModeProvider.notifier()).set(DesktopMode::mini); }, this);
    m_sidebar = sidebar;
    // Makes the layout the Qt parent of the pages, so they are destroyed with it.
    m_content->setParent(this);
    auto* panel = new SessionPanel(
        container,
        [weakRouter] {
            if (auto r = weakRouter.lock()) r->push(QStringLiteral("/run"));
        },
        // Later, not inside the panel's own update.
        [this] {
            // Posted to the event loop with the layout as context object, so the call is dropped
            // if the layout is destroyed first.
            QMetaObject::invokeMethod(
                this, [this] { relayout(); }, Qt::QueuedConnection);
        },
        this);
    m_panel = panel;
    // Both start hidden; relayout() shows them once route, width and session are known.
    m_sidebar->hide();
    m_panel->hide();
    if (m_router)
        connect(m_router.get(), &platform::Router::changed, this, &DesktopLayout::onRoute);
    platform::Consumer::attach(container, this, [this](platform::Ref& ref) {
        // Both values are stored before relayout() runs, so a change of either is laid out with
        // the current value of the other.
        m_fullScreen = ref.watch(run::fullScreenProvider);
        m_running = ref.watch(run::runProvider) != nullptr;
        relayout();
    });
    platform::Consumer::attach(container, this, [this, sidebar](platform::Ref& ref) {
        const state::AppSettingsPtr settings = ref.watch(state::settingsProvider);
        const auto texts = ref.watch(l10n::textsProvider);
        sidebar->setTexts(texts);
        // Settings that are not there yet count as not onboarded, which keeps the sidebar hidden
        // until they are.
        const bool onboarded = settings && settings->onboarded;
        // This consumer also runs for unrelated settings and for a new language; the layout is
        // recomputed just when the onboarding state flips.
        if (onboarded != m_onboarded) {
            m_onboarded = onboarded;
            relayout();
        }
        std::optional<QString> hint;
        if (settings && settings->hotkeys) {
            // The hint names the pause key, so it appears only if hot keys are on and the stored
            // combination can be parsed.
            if (auto key = Hotkey::parse(settings->hotkeyPause))
                hint = texts->desktopPausesAnywhere(key->label());
        }
        sidebar->setHint(hint);
    });
    // Router::changed reports later moves, so the starting location is taken over here.
    onRoute();
}

DesktopLayout::~DesktopLayout() = default;

// Reads m_wide, which relayout() must have updated for the current width before it asks.
bool DesktopLayout::sidebarShowing() const {
    return m_wide && !m_fullScreen && !firstRun();
}

bool DesktopLayout::firstRun() const {
    return !m_onboarded || isFirstRunPath(m_path);
}

bool DesktopLayout::panelShowing() const {
    // Asks whether the panel would show if the layout itself were shown, so the answer also holds
    // while the window is hidden.
    return m_panel->isVisibleTo(this);
}

void DesktopLayout::onRoute() {
    // The path comes first, since both the tab selection and relayout() work from it.
    m_path = topPath(m_router.get());
    static_cast<Sidebar*>(m_sidebar)->select(tabFor(m_path));
    relayout();
    // Entering or leaving the run screen changes the background colour even when no geometry
    // changes, so a repaint is requested here.
    update();
}

void DesktopLayout::resizeEvent(QResizeEvent*) {
    relayout();
}

void DesktopLayout::relayout() {
    const int w = width();
    const bool wasWide = m_wide;
    m_wide = w >= kWideFrom;
    // The provider is told when the width crosses 880 pixels, and once at the first layout
    // whatever the width. Without m_told a window that starts narrow would not be announced,
    // because m_wide begins as false.
    if (m_wide != wasWide || !m_told) {
        m_told = true;
        m_container.read(features::common::desktopSidebarProvider.notifier()).set(m_wide);
    }
    m_onRun = m_path == u"/run";
    // The first run leads through its own pages: no tabs to wander off to until it
    // is finished.
    const bool side = sidebarShowing();
    const bool panel = m_wide && m_running && w >= kPanelFrom && !m_fullScreen;
    auto* sessionPanel = static_cast<SessionPanel*>(m_panel);
    // Must come before wanted(), whose answer depends on the active and run-screen flags set here.
    sessionPanel->setActive(panel, m_onRun);
    // On the run screen the panel keeps only the name and the checklist; without
    // tasks it takes no width.
    const bool panelShown = sessionPanel->wanted();
    static_cast<Sidebar*>(m_sidebar)->setRunning(m_running);
    m_sidebar->setVisible(side);
    m_panel->setVisible(panelShown);
    int left = 0, right = w;
    if (side) {
        m_sidebar->setGeometry(0, 0, kSidebarWidth, height());
        left = kSidebarWidth;
    }
    if (panelShown) {
        m_panel->setGeometry(w - kPanelWidth, 0, kPanelWidth, height());
        right = w - kPanelWidth;
    }
    // The marker stays "wide" under full screen, so pages keep their width.
    m_pageWidth = pageWidthFor(m_path, m_wide);
    const int space = right - left;
    // At a width of 1280 with sidebar and panel, the space runs from 220 to 960, which is 740. A
    // 720 page is centred with its left edge at 220 + 10 = 230; a 1200 page is cut to 740. A limit
    // of 0 takes the whole space.
    const int pw = m_pageWidth > 0 ? std::min(space, m_pageWidth) : space;
    m_content->setGeometry(left + (space - pw) / 2, 0, pw, height());
}

void DesktopLayout::paintEvent(QPaintEvent*) {
    const theme::Palette& c = theme::FocusContext::c(this);
    QPainter p(this);
    // Fills the strips left and right of a page narrower than its space; the run screen has its
    // own background colour.
    p.fillRect(rect(), m_onRun ? c.stage : c.bg);
}

}  // namespace quill::desktop
