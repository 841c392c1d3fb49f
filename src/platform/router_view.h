#pragma once

#include "platform/router.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QStackedWidget;
class QStackedLayout;

// Shows a Router: builds each page's widget once, when the page enters a stack, keeps
// it while the page stays (hidden when another tab or an overlay page covers it), and
// destroys it when the page leaves its stack. Widgets are made by the screen factory
// that the route table gives each route.
namespace quill::platform {

class ProviderContainer;

// What a screen factory is given. `match` holds the route's values: path
// parameters (`match.param("id")`, decoded), query values (`match.query("tab")`)
// and the extra (`std::any_cast<Draft>(&match.extra)`).
struct ScreenContext {
    ProviderContainer& container;
    Router& router;
    const RouteMatch& match;
};

// Builds one page's widget; the view takes ownership. Must not return null.
using ScreenFactory = std::function<QWidget*(const ScreenContext&)>;

// The shell's view of its tabs, given to the shell's screen: which tab is current,
// a way to switch, and the area that shows the current tab's stack (the shell puts
// it into its layout; the view fills it).
class NavigationShell : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int currentIndex() const = 0;
    virtual int branchCount() const = 0;
    // Switches to tab `index`; with `initialLocation` its stack returns to its root.
    virtual void goBranch(int index, bool initialLocation = false) = 0;
    // The widget that shows the current tab's stack. Owned by the shell's screen
    // once it is put into a layout.
    virtual QWidget* branchArea() const = 0;

Q_SIGNALS:
    // The current tab changed.
    void currentIndexChanged(int index);
};

// Builds the page shown for a location that matches no route; the view takes
// ownership. Must not return null.
using NotFoundFactory = std::function<QWidget*(Router&, const RouteMatch&)>;

// Builds the shell's screen around the navigation shell (a tab bar around
// branchArea()). The view takes ownership.
using ShellFactory = std::function<QWidget*(NavigationShell&, const ScreenContext&)>;

class RouterView : public QWidget {
    Q_OBJECT
public:
    // `screens[i]` builds the page of route i (a missing or empty factory, or one that
    // answers null, gives the not-found page); `shell` builds the shell's screen (empty: the branch
    // area alone). The container and the router must outlive the view.
    RouterView(ProviderContainer& container, Router& router, std::vector<ScreenFactory> screens,
               ShellFactory shell, QWidget* parent = nullptr);
    // The same, with `notFound` building the page of a location that matches no
    // route instead of the standard one (makeNotFoundPage).
    RouterView(ProviderContainer& container, Router& router, std::vector<ScreenFactory> screens,
               ShellFactory shell, NotFoundFactory notFound, QWidget* parent = nullptr);
    ~RouterView() override;

    // The widget of the page the user sees (for tests and the gallery).
    QWidget* currentPage() const;
    // The widget of a page by its key, or null when it is not built.
    QWidget* pageWidget(quint64 key) const;
    // The shell's screen, or null before the shell was first shown.
    QWidget* shellWidget() const;

private:
    class Shell;
    void sync();
    QWidget* build(const PageEntry& page);
    void syncStack(QStackedWidget* area, const std::vector<PageEntry>& pages);
    void ensureShell();

    ProviderContainer& m_container;
    Router& m_router;
    std::vector<ScreenFactory> m_screens;
    ShellFactory m_shellFactory;
    NotFoundFactory m_notFound;
    QStackedLayout* m_layers = nullptr;
    QStackedWidget* m_overlayArea = nullptr;
    QPointer<QWidget> m_shellWidget;
    Shell* m_shell = nullptr;
    std::vector<QStackedWidget*> m_branchAreas;
    QHash<quint64, QPointer<QWidget>> m_pages;
    bool m_syncing = false;
    bool m_again = false;
};

// The router's standard page for a location that matches no route: a plain message
// with the path (never the query) and a way back to the first tab. Texts are the
// toolkit's own, in English.
QWidget* makeNotFoundPage(Router& router, const RouteMatch& match);

}  // namespace quill::platform
