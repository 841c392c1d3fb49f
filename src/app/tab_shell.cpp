/*
 * Builds the navigation shell as one widget tree: the branch area takes the free height and a row
 * of painted buttons sits below it. A tap only asks the NavigationShell to change branch; its
 * currentIndexChanged signal then moves the highlight, so a change that starts elsewhere marks the
 * right button too. Two consumers keep the bar's visibility and the labels in step with their
 * providers. The buttons belong to the bar and the bar to root, while the lambdas hold plain
 * pointers to them.
 */
#include "app/tab_shell.h"

#include "app/app_providers.h"
#include "desktop/desktop_layout.h"
#include "platform/consumer.h"
#include "theme/focus_context.h"
#include "ui/focus_icons.h"
#include "ui/kit_paint.h"
#include "ui/pressable.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <array>

namespace quill::app {

namespace {

// Indexed by branch number, so the order has to match both the shell's branches and the labels
// array in makeTabShell.
constexpr std::array<ui::FocusIcons, 5> kTabIcons = {
    ui::FocusIcons::timer, ui::FocusIcons::calendar, ui::FocusIcons::people,
    ui::FocusIcons::bars, ui::FocusIcons::account};

// One tab: a pill with the icon above the label; filled when current.
class TabButton final : public ui::Pressable {
public:
    TabButton(ui::FocusIcons icon, QWidget* parent) : ui::Pressable(parent), m_icon(icon) {
        setButtonFlag(true);
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setLabel(const QString& label) {
        m_label = label;
        // The text is only painted, with no child label widget, so it is handed over as the
        // semantic label as well.
        setSemanticLabel(label);
        update();
    }
    void setCurrent(bool current) {
        // The shell marks all buttons on every change, and this check limits the repaint to the
        // two whose state differs.
        if (current == m_current) return;
        m_current = current;
        update();
    }
    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent*) override {
        const theme::Palette& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred across the button: at width 100 the pill spans x 22 to 78, and always y 8 to 38.
        // The radius of 15 below is half its height, which makes the ends half circles.
        const QRectF pill(width() / 2.0 - 28, 8, 56, 30);
        if (m_current) ui::paintBox(p, pill, 15, c.raised, c.line, 1);
        const QColor ink = m_current ? c.ink : c.inkFaint;
        ui::paintIcon(p, m_icon, QPointF(pill.center().x() - 11, pill.center().y() - 11), 22, ink);
        const auto& style = theme::FocusType::micro();
        p.setFont(style.font());
        p.setPen(ink);
        // Starts at y 42, 4 below the pill. At the minimum height of 64 this leaves 64 - 38 - 6 =
        // 20 pixels for the label and 2 free beneath it.
        const QRectF text(2, pill.bottom() + 4, width() - 4, height() - pill.bottom() - 6);
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(m_label, Qt::ElideRight, int(text.width())));
    }

private:
    ui::FocusIcons m_icon;
    QString m_label;
    bool m_current = false;
};

// The bar under the tabs' stack: a top border on the surface colour.
class TabBar final : public QWidget {
public:
    explicit TabBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("TabBar"));
        setMinimumHeight(72);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const theme::Palette& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRectF(0, 0, width(), 1), c.line);
    }
};

}  // namespace

QWidget* makeTabShell(platform::NavigationShell& shell, const platform::ScreenContext& ctx) {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("TabShell"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(shell.branchArea(), 1);

    auto* bar = new TabBar(root);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 4);
    row->setSpacing(0);
    std::vector<TabButton*> tabs;
    QPointer<platform::NavigationShell> nav(&shell);
    // Stops at the shorter of the branch count and the icon table, so neither kTabIcons nor the
    // five labels below are read past their end.
    for (int i = 0; i < shell.branchCount() && i < int(kTabIcons.size()); ++i) {
        auto* tab = new TabButton(kTabIcons[i], bar);
        tab->setObjectName(QStringLiteral("Tab%1").arg(i));
        tab->setOnTap([nav, i] {
            if (!nav) return;
            // Pressing the current tab takes it back to its root page.
            nav->goBranch(i, nav->currentIndex() == i);
        });
        row->addWidget(tab);
        tabs.push_back(tab);
    }
    layout->addWidget(bar);

    // The vector is captured by value because the lambda outlives this function. An index without
    // a button clears every highlight.
    auto mark = [tabs](int current) {
        for (int i = 0; i < int(tabs.size()); ++i) tabs[i]->setCurrent(i == current);
    };
    // The signal reports only later changes, so the starting tab is marked by hand.
    mark(shell.currentIndex());
    // With root as the context object, Qt drops the connection when root is destroyed, so a
    // longer-lived shell does not reach deleted buttons.
    QObject::connect(&shell, &platform::NavigationShell::currentIndexChanged, root, mark);

    // The desktop sidebar shows the tabs on a wide window.
    platform::Consumer::attach(ctx.container, bar, [bar](platform::Ref& ref) {
        bar->setVisible(!ref.watch(desktop::desktopSidebarProvider));
    });
    platform::Consumer::attach(ctx.container, root, [tabs](platform::Ref& ref) {
        const auto texts = ref.watch(textsProvider);
        const QString labels[] = {texts->homeTabFocus(), texts->homeTabPlan(),
                                  texts->homeTabTogether(), texts->homeTabInsights(),
                                  texts->homeTabYou()};
        for (int i = 0; i < int(tabs.size()); ++i) tabs[i]->setLabel(labels[i]);
    });
    return root;
}

}  // namespace quill::app
