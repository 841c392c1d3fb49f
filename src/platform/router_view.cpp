/*
 * Turns the router's stacks into widgets. Each change of the router leads to one reconciling pass,
 * which builds widgets for pages that lack one, stacks them per tab or in the overlay area,
 * removes those whose key has left the stacks, and then picks what is in front. Widgets are
 * tracked by page key, so a page keeps its widget and state while it stays in its stack. A page
 * whose factory fails or is missing gets a not-found page instead.
 */
#include "platform/router_view.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace quill::platform {

// Forwards tab questions and switches to the router, so the shell's screen holds no tab state of
// its own that could drift from the model.
class RouterView::Shell final : public NavigationShell {
public:
    Shell(Router& router, QStackedWidget* area, QObject* parent)
        : NavigationShell(parent), m_router(router), m_area(area) {}
    int currentIndex() const override { return m_router.currentBranch(); }
    int branchCount() const override { return m_router.branchCount(); }
    void goBranch(int index, bool initialLocation) override {
        m_router.goBranch(index, initialLocation);
    }
    QWidget* branchArea() const override { return m_area; }
    // The pass calls this every time, also when only the overlay changed, so repeats are filtered.
    // With m_last starting at -1, the first pass on tab 0 emits 0, a push above it emits nothing,
    // and a switch to tab 2 emits 2.
    void notify(int index) {
        if (index == m_last) return;
        m_last = index;
        Q_EMIT currentIndexChanged(index);
    }

private:
    Router& m_router;
    QStackedWidget* m_area;
    int m_last = -1;
};

// The empty NotFoundFactory makes build() fall through to makeNotFoundPage().
RouterView::RouterView(ProviderContainer& container, Router& router,
                       std::vector<ScreenFactory> screens, ShellFactory shell, QWidget* parent)
    : RouterView(container, router, std::move(screens), std::move(shell), {}, parent) {}

RouterView::RouterView(ProviderContainer& container, Router& router,
                       std::vector<ScreenFactory> screens, ShellFactory shell,
                       NotFoundFactory notFound, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_router(router),
      m_screens(std::move(screens)),
      m_shellFactory(std::move(shell)),
      m_notFound(std::move(notFound)) {
    setObjectName(QStringLiteral("RouterView"));
    m_layers = new QStackedLayout(this);
    m_layers->setContentsMargins(0, 0, 0, 0);
    m_overlayArea = new QStackedWidget(this);
    m_overlayArea->setObjectName(QStringLiteral("RouterOverlay"));
    m_layers->addWidget(m_overlayArea);
    // One slot per tab, null until that tab's stack first holds a page.
    m_branchAreas.resize(m_router.branchCount(), nullptr);
    connect(&m_router, &Router::changed, this, &RouterView::sync);
    // The router navigated to its first location in its own constructor, before this connection
    // existed, so that state has to be drawn by hand.
    sync();
}

RouterView::~RouterView() = default;

QWidget* RouterView::currentPage() const {
    return pageWidget(m_router.top().key);
}

// An unknown key gives null. value() adds no entry, unlike operator[], which syncStack() uses on
// purpose.
QWidget* RouterView::pageWidget(quint64 key) const {
    return m_pages.value(key).data();
}

QWidget* RouterView::shellWidget() const {
    return m_shellWidget.data();
}

// Tries the route's factory, then the given not-found factory, then the standard page, so
// syncStack() gets a widget to add. Factory exceptions stop here: one that escaped would leave
// m_syncing set, and every later sync() would return at once.
QWidget* RouterView::build(const PageEntry& page) {
    const int route = page.match.route;
    const ScreenFactory* factory = nullptr;
    // Route -1 fails the first test and goes straight to the not-found page, as does an index past
    // the end of the factories.
    if (route >= 0 && route < static_cast<int>(m_screens.size()) && m_screens[route]) {
        factory = &m_screens[route];
    }
    if (factory != nullptr) {
        try {
            // The ScreenContext is a temporary and its match is a reference, so a screen has to
            // copy the values it wants to keep.
            if (QWidget* widget = (*factory)(ScreenContext{m_container, m_router, page.match})) {
                return widget;
            }
        } catch (const std::exception& error) {
            qWarning("A page could not be built for %s: %s",
                     qUtf8Printable(page.match.location.displayPath()), error.what());
        } catch (...) {
            qWarning("A page could not be built for %s",
                     qUtf8Printable(page.match.location.displayPath()));
        }
    }
    if (m_notFound) {
        try {
            if (QWidget* widget = m_notFound(m_router, page.match)) return widget;
        } catch (...) {
            qWarning("The not-found page could not be built");
        }
    }
    return makeNotFoundPage(m_router, page.match);
}

void RouterView::ensureShell() {
    if (m_shell != nullptr) return;
    auto* branchArea = new QStackedWidget;
    branchArea->setObjectName(QStringLiteral("RouterBranches"));
    m_shell = new Shell(m_router, branchArea, this);
    QWidget* shell = nullptr;
    if (m_shellFactory) {
        const PageEntry& root = m_router.branchStack(m_router.currentBranch()).front();
        try {
            shell = m_shellFactory(*m_shell, ScreenContext{m_container, m_router, root.match});
        } catch (const std::exception& error) {
            qWarning("The tab shell could not be built: %s", error.what());
        } catch (...) {
            qWarning("The tab shell could not be built");
        }
    }
    // The area was created without a parent, so having one now shows that the shell's layout took
    // it. A factory may also answer the area itself, which must not be deleted here.
    if (shell != nullptr && shell != branchArea && branchArea->parent() == nullptr) {
        // The shell did not take the branch area into its layout: show the area alone.
        delete shell;
        shell = nullptr;
    }
    if (shell == nullptr) shell = branchArea;
    m_shellWidget = shell;
    // Inserting does not bring the shell to the front; the end of sync() chooses the layer.
    m_layers->insertWidget(0, shell);
}

void RouterView::syncStack(QStackedWidget* area, const std::vector<PageEntry>& pages) {
    for (const PageEntry& page : pages) {
        QPointer<QWidget>& widget = m_pages[page.key];
        if (widget.isNull()) widget = build(page);
        // A page already in this area is not added again, which keeps its place and state.
        if (widget->parentWidget() != area) area->addWidget(widget);
    }
    if (!pages.empty()) area->setCurrentWidget(m_pages.value(pages.back().key));
}

void RouterView::sync() {
    // A screen built here may navigate at once; that navigation is shown after this
    // one has finished, not in the middle of it.
    if (m_syncing) {
        m_again = true;
        return;
    }
    m_syncing = true;
    do {
        // Cleared before the work starts, so a navigation made during the pass sets it again and
        // causes another round. A screen that calls go() while being built thus gets a second
        // pass.
        m_again = false;
        QSet<quint64> live;
        for (int i = 0; i < m_router.branchCount(); ++i) {
            const auto& stack = m_router.branchStack(i);
            if (stack.empty()) continue;
            ensureShell();
            // The cast holds because Shell is only ever constructed with a QStackedWidget.
            auto* branches = static_cast<QStackedWidget*>(m_shell->branchArea());
            if (m_branchAreas[i] == nullptr) {
                m_branchAreas[i] = new QStackedWidget;
                m_branchAreas[i]->setObjectName(QStringLiteral("RouterBranch%1").arg(i));
                branches->addWidget(m_branchAreas[i]);
            }
            syncStack(m_branchAreas[i], stack);
            for (const PageEntry& page : stack) live.insert(page.key);
        }
        syncStack(m_overlayArea, m_router.overlay());
        for (const PageEntry& page : m_router.overlay()) live.insert(page.key);

        // Sweeps out widgets whose key is in no stack. With overlay keys 5 and 6, a pop leaves 5
        // in `live`, and the widget of 6 goes. Tabs in the background count as live, so their
        // pages survive.
        for (auto it = m_pages.begin(); it != m_pages.end();) {
            if (live.contains(it.key())) {
                ++it;
                continue;
            }
            if (QWidget* widget = it.value().data()) {
                // The page may be the one whose button asked for this pop.
                widget->hide();
                widget->setParent(nullptr);
                widget->deleteLater();
            }
            it = m_pages.erase(it);
        }

        if (m_shell != nullptr) {
            const int current = m_router.currentBranch();
            if (QStackedWidget* area = m_branchAreas[current]) {
                static_cast<QStackedWidget*>(m_shell->branchArea())->setCurrentWidget(area);
            }
            m_shell->notify(current);
        }
        // The tab's area was selected above even if an overlay page covers it, so the right tab
        // appears once the overlay empties.
        if (m_router.shellShown() && m_shellWidget) {
            m_layers->setCurrentWidget(m_shellWidget);
        } else {
            m_layers->setCurrentWidget(m_overlayArea);
        }
    } while (m_again);
    m_syncing = false;
}

QWidget* makeNotFoundPage(Router& router, const RouteMatch& match) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("NotFoundPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addStretch(1);

    auto* title = new QLabel(QStringLiteral("Page not found"), page);
    title->setObjectName(QStringLiteral("NotFoundTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    // The path only: a query may carry a token.
    QString path = match.location.displayPath();
    // 120 characters stay whole; 121 become 119 plus the ellipsis, 120 again.
    if (path.size() > 120) path = path.left(119) + QChar(0x2026);
    // Plain text is forced because QLabel by default guesses, and would render a path that looks
    // like markup as rich text.
    auto* where = new QLabel(path, page);
    where->setObjectName(QStringLiteral("NotFoundPath"));
    where->setTextFormat(Qt::PlainText);
    where->setAlignment(Qt::AlignCenter);
    where->setWordWrap(true);
    layout->addWidget(where);

    auto* back = new QPushButton(page);
    back->setObjectName(QStringLiteral("NotFoundBack"));
    // The page may outlive the router, so the button holds a guarded pointer and then does
    // nothing.
    QPointer<Router> guard(&router);
    QObject::connect(back, &QPushButton::clicked, page, [guard] {
        if (!guard) return;
        if (guard->canPop()) {
            guard->pop();
        } else {
            // With nothing to pop, the first tab opens at its root page, so the button still leads
            // somewhere.
            guard->goBranch(0, true);
        }
    });
    back->setText(QStringLiteral("Back"));
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return page;
}

}  // namespace quill::platform
