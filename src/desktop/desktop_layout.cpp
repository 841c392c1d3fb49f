#include "desktop/desktop_layout.h"

#include "desktop/desktop.h"
#include "desktop/hotkeys.h"
#include "desktop/key_cap.h"
#include "desktop/tray_menu.h"
#include "l10n/l10n.h"
#include "platform/consumer.h"
#include "run/full_screen.h"
#include "run/run_controller.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "ui/brand.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/pressable.h"
#include "ui/text_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace quill::desktop {

namespace {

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
    void set(const QString& text, bool selected) {
        if (text == m_text && selected == m_selected) return;
        m_text = text;
        m_selected = selected;
        setSemanticLabel(text);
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
            p.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 10, 10);
        }
        const QColor color = m_selected ? c.ink : c.inkSoft;
        ui::paintIcon(p, m_icon, QPointF(20, (height() - 20) / 2.0), 20, color);
        const auto& style = theme::FocusType::bodyStrong();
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
        m_label = new ui::KitLabel(QString(), theme::FocusType::caption(), &theme::Palette::inkSoft, this);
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

class Sidebar final : public QWidget {
public:
    Sidebar(std::function<void(int)> onTab, std::function<void()> onShortcuts,
            std::function<void()> onBubble, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("DesktopSidebar"));
        setFixedWidth(kSidebarWidth);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 16, 1, 16);
        column->setSpacing(2);
        auto* brand = new QHBoxLayout();
        brand->setContentsMargins(20, 0, 16, 12);
        brand->setSpacing(10);
        brand->addWidget(new ui::BrandMark(28, this));
        m_appName = new ui::KitLabel(QString(), theme::FocusType::title(), &theme::Palette::ink, this);
        m_appName->setMaxLines(1);
        brand->addWidget(m_appName, 1);
        column->addLayout(brand);
        constexpr std::array<ui::FocusIcons, 5> icons = {ui::FocusIcons::timer, ui::FocusIcons::calendar,
                                                         ui::FocusIcons::people, ui::FocusIcons::bars,
                                                         ui::FocusIcons::account};
        for (int i = 0; i < 5; ++i) {
            auto* row = new TabRow(icons[static_cast<size_t>(i)], this);
            row->setOnTap([onTab, i] { onTab(i); });
            m_tabs[static_cast<size_t>(i)] = row;
            column->addWidget(row);
        }
        column->addStretch(1);
        m_hint = new ui::KitLabel(QString(), theme::FocusType::caption(), &theme::Palette::inkSoft, this);
        auto* hintRow = new QHBoxLayout();
        hintRow->setContentsMargins(20, 0, 16, 4);
        hintRow->addWidget(m_hint);
        column->addLayout(hintRow);
        m_shortcuts = new ShortcutsRow(this);
        m_shortcuts->setOnTap([onShortcuts] {
            if (onShortcuts) onShortcuts();
        });
        column->addWidget(m_shortcuts);
        m_bubble = new ui::QuietButton(l10n::current()->runShowMiniWindow(), std::move(onBubble), this);
        m_bubble->setContentColor(&theme::Palette::focusInk);
        auto* bubbleRow = new QHBoxLayout();
        bubbleRow->setContentsMargins(12, 4, 12, 0);
        bubbleRow->addWidget(m_bubble);
        bubbleRow->addStretch(1);
        column->addLayout(bubbleRow);
        retext();
    }

    void retext() {
        const auto texts = l10n::current();
        m_appName->setText(texts->appName());
        const QString names[5] = {texts->homeTitle(), texts->scheduleTitle(), texts->homeTabTogether(),
                                  texts->historyTitle(), texts->settingsTitle()};
        for (int i = 0; i < 5; ++i) m_tabs[static_cast<size_t>(i)]->set(names[i], i == m_selected);
        m_shortcuts->setText(texts->desktopShortcuts());
    }

    void select(int tab) {
        m_selected = tab;
        retext();
    }
    int selected() const { return m_selected; }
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
    int m_selected = 0;
};

// The running session beside the pages: name, period and clock, and the way to
// the run screen. Texts are set in place on every tick.
class SessionPanel final : public QWidget {
public:
    SessionPanel(platform::ProviderContainer& container, std::function<void()> onOpen, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("DesktopSessionPanel"));
        setFixedWidth(kPanelWidth);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(21, 24, 20, 24);
        column->setSpacing(8);
        m_name = new ui::KitLabel(QString(), theme::FocusType::title(), &theme::Palette::ink, this);
        m_period = new ui::KitLabel(QString(), theme::FocusType::kindLabel(), &theme::Palette::focusInk, this);
        m_clock = new ui::KitLabel(QString(), theme::FocusType::numeralMd(), &theme::Palette::ink, this);
        m_open = new ui::SecondaryButton(l10n::current()->roomsOpenTimer(), std::move(onOpen),
                                         ui::FocusIcons::expand, this);
        m_open->setExpand(true);
        column->addWidget(m_name);
        column->addWidget(m_period);
        column->addWidget(m_clock);
        column->addSpacing(8);
        column->addWidget(m_open);
        column->addStretch(1);
        m_container = &container;
    }

    // The panel follows the session only while it is shown.
    void setActive(bool active, bool onRun) {
        m_onRun = onRun;
        if (active == m_active) {
            applyOnRun();
            return;
        }
        m_active = active;
        m_shown.reset();
        if (active) {
            m_follow.emplace(*m_container, [this](platform::Ref& ref) {
                show(ref.watch(run::runProvider), ref.watch(run::runStateProvider));
            });
        } else {
            m_follow.reset();
        }
        applyOnRun();
    }

private:
    void applyOnRun() {
        m_period->setVisible(!m_onRun);
        m_clock->setVisible(!m_onRun);
        m_open->setVisible(!m_onRun);
    }
    void show(const run::RunPtr& run, const std::optional<engine::RunState>& state) {
        if (!run) return;
        // The lines change once a second: the ticks in between build no texts.
        SessionLinesKey key = sessionLinesKey(run, state);
        if (m_shown && *m_shown == key) return;
        m_shown = std::move(key);
        m_name->setText(QString::fromStdString(run->name()));
        if (state && currentPeriod(*run, *state)) {
            const engine::Period& period = *currentPeriod(*run, *state);
            m_period->setText(periodLine(*run, *state));
            (void)period;
            m_clock->setText(clockLine(*run, *state));
        }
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
    ui::KitLabel* m_name;
    ui::KitLabel* m_period;
    ui::KitLabel* m_clock;
    ui::SecondaryButton* m_open;
    bool m_active = false;
    bool m_onRun = false;
    std::optional<SessionLinesKey> m_shown;
    std::optional<platform::Consumer> m_follow;  // last: ends first
};

}  // namespace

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

bool isFirstRunPath(const QString& path) {
    return path == u"/intro" || path == u"/welcome" || path == u"/setup/permissions";
}

int pageWidthFor(const QString& path, bool sidebarShowing) {
    if (!sidebarShowing) return 0;
    if (path == u"/plan" || path == u"/insights" || path == u"/edit") return 1200;
    return 720;
}

DesktopLayout::DesktopLayout(platform::ProviderContainer& container,
                             std::shared_ptr<platform::Router> router, QWidget* content,
                             std::function<void()> showShortcuts, QWidget* parent)
    : QWidget(parent), m_container(container), m_router(std::move(router)), m_content(content) {
    setObjectName(QStringLiteral("DesktopLayout"));
    platform::ProviderContainer* c = &container;
    std::weak_ptr<platform::Router> weakRouter = m_router;
    auto* sidebar = new Sidebar(
        [weakRouter](int i) {
            if (auto r = weakRouter.lock()) r->go(tabPaths().at(i));
        },
        std::move(showShortcuts),
        [c] { c->read(desktopModeProvider.notifier()).set(DesktopMode::mini); }, this);
    m_sidebar = sidebar;
    m_content->setParent(this);
    auto* panel = new SessionPanel(
        container,
        [weakRouter] {
            if (auto r = weakRouter.lock()) r->push(QStringLiteral("/run"));
        },
        this);
    m_panel = panel;
    m_sidebar->hide();
    m_panel->hide();
    if (m_router) connect(m_router.get(), &platform::Router::changed, this, &DesktopLayout::onRoute);
    platform::Consumer::attach(container, this, [this](platform::Ref& ref) {
        m_fullScreen = ref.watch(run::fullScreenProvider);
        m_running = ref.watch(run::runProvider) != nullptr;
        relayout();
    });
    platform::Consumer::attach(container, this, [this, sidebar](platform::Ref& ref) {
        const state::AppSettingsPtr settings = ref.watch(state::settingsProvider);
        const bool onboarded = settings && settings->onboarded;
        if (onboarded != m_onboarded) {
            m_onboarded = onboarded;
            relayout();
        }
        std::optional<QString> hint;
        if (settings && settings->hotkeys) {
            if (auto key = Hotkey::parse(settings->hotkeyPause))
                hint = l10n::current()->desktopPausesAnywhere(key->label());
        }
        sidebar->setHint(hint);
    });
    onRoute();
}

DesktopLayout::~DesktopLayout() = default;

bool DesktopLayout::sidebarShowing() const { return m_wide && !m_fullScreen && !firstRun(); }

bool DesktopLayout::firstRun() const { return !m_onboarded || isFirstRunPath(m_path); }

bool DesktopLayout::panelShowing() const { return m_panel->isVisibleTo(this); }

void DesktopLayout::onRoute() {
    m_path = topPath(m_router.get());
    static_cast<Sidebar*>(m_sidebar)->select(tabFor(m_path));
    relayout();
    update();
}

void DesktopLayout::resizeEvent(QResizeEvent*) { relayout(); }

void DesktopLayout::relayout() {
    const int w = width();
    const bool wasWide = m_wide;
    m_wide = w >= kWideFrom;
    if (m_wide != wasWide || !m_told) {
        m_told = true;
        m_container.read(desktopSidebarProvider.notifier()).set(m_wide);
    }
    m_onRun = m_path == u"/run";
    // The first run leads through its own pages: no tabs to wander off to until it
    // is finished.
    const bool side = sidebarShowing();
    const bool panel = m_wide && m_running && w >= kPanelFrom && !m_fullScreen;
    auto* sessionPanel = static_cast<SessionPanel*>(m_panel);
    sessionPanel->setActive(panel, m_onRun);
    // On the run screen the panel keeps only the name; without tasks or a room
    // it takes no width.
    const bool panelShown = panel && !m_onRun;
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
    const int pw = m_pageWidth > 0 ? std::min(space, m_pageWidth) : space;
    m_content->setGeometry(left + (space - pw) / 2, 0, pw, height());
}

void DesktopLayout::paintEvent(QPaintEvent*) {
    const theme::Palette& c = theme::FocusContext::c(this);
    QPainter p(this);
    p.fillRect(rect(), m_onRun ? c.stage : c.bg);
}

}  // namespace quill::desktop
