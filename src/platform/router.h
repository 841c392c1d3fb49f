#pragma once

#include "platform/location.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <optional>
#include <vector>

// The router: maps locations to routes and keeps the stacks of pages the user moves
// through. This is the model only (Qt Core); RouterView (router_view.h) shows it.
//
// Pages live in two places:
//  - the shell: one stack per tab ("branch"). A branch's stack is made the first
//    time its tab is shown and then kept (hidden) while another tab is current;
//  - the overlay: pages above the shell, covering it and its tab bar. Every route
//    that is not a branch's own route opens here.
//
// Navigation verbs:
//  - go(location): the location becomes current. A branch path selects that tab and
//    drops every page above the shell; any other path replaces the overlay with its
//    one page (the shell and its tabs stay alive below it).
//  - push(location): puts the page on top of the overlay; pop() takes it off again.
//    Pushing a branch path behaves like go().
//  - goBranch(i): selects a tab (the shell's tab bar), dropping the overlay; with
//    `initialLocation` the tab's stack returns to its root page.
//
// Every navigation (and the first location) runs the global redirect, then the
// route's own redirect; a redirect's target is not redirected again. A location that
// matches no route, lacks a required query value or extra, or cannot be parsed opens
// the standard not-found page (route index -1).
//
// UI thread only. The router never logs or exposes a location with its query except
// through RouteMatch::location, which screens read values from.
namespace quill::platform {

// One route of the table.
struct RouteSpec {
    // The path pattern: literal segments and ":name" parameters, each matching
    // exactly one non-empty segment ("/preset/:id/tasks").
    QString path;
    // For the shell's routes: the tab index (0 for the first tab). -1 otherwise.
    int branch = -1;
    // The page can only be built with an extra value given to go()/push().
    bool needsExtra = false;
    // Query values the page cannot be built without.
    QStringList requiredQuery;
    // A route without a page: every location matching it goes to this path instead.
    QString redirectTo;
};

// What a page is built from: the matched route and the values of the location.
struct RouteMatch {
    // The index of the route in the table, or -1 for the not-found page.
    int route = -1;
    // The location after redirects (query included: read values, never show it).
    Location location;
    // The decoded path parameters by name (":id" gives "id").
    QHash<QString, QString> params;
    // The value passed along with the navigation (an editor's draft), or empty.
    std::any extra;

    // A path parameter; an empty text when the route has no such parameter.
    QString param(const QString& name) const { return params.value(name); }
    // A query value by name, or nothing.
    std::optional<QString> query(const QString& name) const { return location.queryValue(name); }
    bool notFound() const { return route < 0; }
};

// One page in a stack. `key` is unique for the router's life, so a view can keep
// the page's widget while the page stays in its stack.
struct PageEntry {
    quint64 key = 0;
    RouteMatch match;
};

class Router : public QObject {
    Q_OBJECT
public:
    // Answers the location a navigation should go to instead, or nothing to stay.
    // Called with the parsed location on every navigation.
    using Redirect = std::function<std::optional<Location>(const Location&)>;

    // `routes` is the route table in order (the first match wins); the branch routes
    // give the tabs, in tab order (one route per branch index 0..n-1). `initial` is
    // the first location, navigated with go() at once.
    Router(std::vector<RouteSpec> routes, Redirect redirect, const QString& initial,
           QObject* parent = nullptr);

    void go(const QString& location, std::any extra = {});
    void go(const Location& location, std::any extra = {});
    void push(const QString& location, std::any extra = {});
    void push(const Location& location, std::any extra = {});
    // Takes the top page off the overlay, or else off the current tab's stack above
    // its root. Returns false (and changes nothing) when there is nothing to take.
    bool pop();
    bool canPop() const;

    // Called once with the value a page closes with: what popWith() gives, or an
    // empty value when the page leaves its stack any other way (back, a tab switch,
    // a go() that replaces it).
    using ResultHandler = std::function<void(std::any)>;
    // Pushes like push() and calls `onResult` when the pushed page is gone. A push
    // that does not open a page above the current one (a tab path, a location that
    // redirects to a tab) answers an empty value at once.
    void pushForResult(const Location& location, std::any extra, ResultHandler onResult);
    // Pops the top page like pop(), handing `result` to whoever pushed it for a result.
    bool popWith(std::any result);
    // Selects tab `index` (0..branchCount()-1), dropping the overlay. With
    // `initialLocation`, the tab's stack is cut back to its root page.
    void goBranch(int index, bool initialLocation = false);

    // Matches a location against the table after the redirects, without navigating.
    RouteMatch resolve(const Location& location, std::any extra = {}) const;

    const std::vector<RouteSpec>& routes() const { return m_routes; }
    int branchCount() const { return static_cast<int>(m_branchRoutes.size()); }
    int currentBranch() const { return m_currentBranch; }
    // The stack of tab `index`; empty until the tab was first shown.
    const std::vector<PageEntry>& branchStack(int index) const { return m_branches.at(index); }
    const std::vector<PageEntry>& overlay() const { return m_overlay; }
    // Whether the shell is what the user sees (nothing is above it).
    bool shellShown() const { return m_overlay.empty(); }
    // The page the user sees.
    const PageEntry& top() const;
    // The current location (of the page the user sees). Holds the query: see
    // Location::toString().
    const Location& currentLocation() const { return top().match.location; }
    // The branch paths, in tab order ("/focus", ...).
    QStringList branchPaths() const;

Q_SIGNALS:
    // The stacks or the current page changed. Emitted once per navigation, after
    // the model is consistent.
    void changed();

private:
    enum class Verb { go, push };
    void navigate(const std::optional<Location>& location, std::any extra, Verb verb);
    PageEntry makePage(RouteMatch match);
    void ensureBranch(int index);
    std::optional<RouteMatch> matchRoute(const Location& location, const std::any& extra) const;

    std::vector<RouteSpec> m_routes;
    std::vector<int> m_branchRoutes;  // route index of each tab
    Redirect m_redirect;
    std::vector<std::vector<PageEntry>> m_branches;
    std::vector<PageEntry> m_overlay;
    int m_currentBranch = 0;
    quint64 m_nextKey = 1;
    // The pages pushed for a result, by page key.
    QHash<quint64, ResultHandler> m_results;
    // Answers an empty value to the handlers of pages no longer in any stack.
    void settleResults();
};

}  // namespace quill::platform
