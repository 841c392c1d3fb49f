#pragma once

#include "platform/router_view.h"
#include "platform/state.h"
#include "ui/focus_icons.h"
#include "ui/pressable.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

// The frame of the five tabs: the current tab's stack above the bottom tab bar.
// UI thread only.
namespace quill::features::presets {

// One tab of the bar: a 56 by 30 pill holding the icon at 22, then the label in the
// smallest type, at most two lines. The current tab's pill is filled and outlined
// and uses the selected colour; the change between the two looks is animated.
class TabButton : public ui::Pressable {
    Q_OBJECT
public:
    TabButton(ui::FocusIcons icon, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::FocusIcons m_icon;
    QString m_label;
    bool m_current = false;
    double m_t = 0;  // 0 plain, 1 current
    QPointer<QVariantAnimation> m_animation;
};

// The frame of the tabs: the branch navigator above the bottom tab bar. The bar is
// hidden while the wide desktop layout shows its sidebar of the tabs
// (desktopSidebarProvider), so exactly one of the two offers them.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    HomeShell(platform::NavigationShell& shell, const platform::ScreenContext& ctx,
              QWidget* parent = nullptr);
    const std::vector<TabButton*>& tabs() const { return m_tabs; }
    QWidget* bar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void markCurrent(int index);

    QPointer<platform::NavigationShell> m_shell;
    QWidget* m_bar = nullptr;
    std::vector<TabButton*> m_tabs;
};

// The shell factory of the route table.
QWidget* homeShell(platform::NavigationShell& shell, const platform::ScreenContext& ctx);

}  // namespace quill::features::presets
