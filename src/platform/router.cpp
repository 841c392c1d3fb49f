/*
 * Turns locations into pages and keeps them in two layers: one page stack per branch (tab) and an
 * overlay above them for other pages. Both go() and push() lead to navigate(), which follows
 * redirects, matches a route, changes the stacks and emits changed(). The visible page is top():
 * the last overlay page or, when the overlay is empty, the last page of the current branch, whose
 * stack must then not be empty. Handlers given to pushForResult() wait under their page's key;
 * popWith() answers them with a value, settleResults() with an empty one when the page went some
 * other way.
 */
#include "platform/router.h"

#include "platform/router_depth.h"

#include <QSet>

namespace quill::platform {

namespace {

// The parsed pattern of a route: its segments, ":name" marking a parameter.
bool matchPattern(const QString& pattern, const QStringList& segments,
                  QHash<QString, QString>* params) {
    // The root is a special case because splitting an empty string gives one empty part, not none.
    // Otherwise "/presets/:id" becomes "presets" and ":id", and the segments "presets" and "7"
    // give id = "7".
    const QStringList parts =
        pattern == QLatin1String("/") ? QStringList() : pattern.mid(1).split(QLatin1Char('/'));
    if (parts.size() != segments.size()) return false;
    // Collected aside so that a failed match leaves the caller's params untouched.
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString& segment = segments[i];
        if (part.startsWith(QLatin1Char(':'))) {
            if (segment.isEmpty()) return false;
            found.insert(part.mid(1), segment);
        } else if (part != segment) {
            return false;
        }
    }
    *params = std::move(found);
    return true;
}

}  // namespace

Router::Router(std::vector<RouteSpec> routes, Redirect redirect, const QString& initial,
               QObject* parent)
    : QObject(parent), m_routes(std::move(routes)), m_redirect(std::move(redirect)) {
    for (int i = 0; i < static_cast<int>(m_routes.size()); ++i) {
        const int branch = m_routes[i].branch;
        if (branch < 0) continue;
        if (static_cast<int>(m_branchRoutes.size()) <= branch) {
            // Fills gaps with -1: routes for branches 0 and 2 alone leave slot 1 at -1, which the
            // assertion below catches in debug builds. Branch numbers must therefore run from 0
            // without holes.
            m_branchRoutes.resize(branch + 1, -1);
        }
        m_branchRoutes[branch] = i;
    }
    for ([[maybe_unused]] int route : m_branchRoutes) Q_ASSERT(route >= 0);
    m_branches.resize(m_branchRoutes.size());
    navigate(Location::parse(initial), {}, Verb::go);
    connect(this, &Router::changed, this, &Router::settleResults);
}

std::optional<RouteMatch> Router::matchRoute(const Location& location,
                                             const std::any& extra) const {
    for (int i = 0; i < static_cast<int>(m_routes.size()); ++i) {
        const RouteSpec& spec = m_routes[i];
        QHash<QString, QString> params;
        if (!matchPattern(spec.path, location.segments(), &params)) continue;
        // The first route whose path fits settles the search, even when it then fails for a
        // missing extra or query value; later routes are not tried. So "/presets/new" has to be
        // listed before "/presets/:id".
        if (spec.needsExtra && !extra.has_value()) return std::nullopt;
        for (const QString& name : spec.requiredQuery) {
            if (!location.queryValue(name)) return std::nullopt;
        }
        return RouteMatch{i, location, std::move(params), extra};
    }
    return std::nullopt;
}

RouteMatch Router::resolve(const Location& original, std::any extra) const {
    Location location = original;
    if (m_redirect) {
        // Asked once per navigation; the location it returns is not passed through m_redirect
        // again.
        if (auto target = m_redirect(location)) location = *target;
    }
    auto match = matchRoute(location, extra);
    if (match && !m_routes[match->route].redirectTo.isEmpty()) {
        // The route's own redirect; its target is matched as it is.
        if (auto target = Location::parse(m_routes[match->route].redirectTo)) {
            location = *target;
            match = matchRoute(location, extra);
        } else {
            match.reset();
        }
    }
    // Route -1 marks a location without a usable route; navigate() still gives it a page, in the
    // overlay.
    if (!match) return RouteMatch{-1, location, {}, std::move(extra)};
    return *match;
}

PageEntry Router::makePage(RouteMatch match) {
    // Keys count up and are not reused, so a waiting result handler cannot be taken for that of a
    // later page.
    return PageEntry{m_nextKey++, std::move(match)};
}

void Router::ensureBranch(int index) {
    auto& stack = m_branches.at(index);
    if (!stack.empty()) return;
    const int route = m_branchRoutes.at(index);
    // Built directly from the route's path, without redirects, parameters or extra. The path must
    // parse, since the result is dereferenced unchecked.
    stack.push_back(makePage(RouteMatch{route, *Location::parse(m_routes[route].path), {}, {}}));
}

void Router::navigate(const std::optional<Location>& location, std::any extra, Verb verb) {
    RouteMatch match = location ? resolve(*location, std::move(extra))
                                : RouteMatch{-1, Location(), {}, std::move(extra)};
    const int branch = match.route >= 0 ? m_routes[match.route].branch : -1;
    if (branch >= 0) {
        // A branch route shows its tab whichever verb was used, so a push() to it also closes the
        // overlay.
        m_overlay.clear();
        m_currentBranch = branch;
        auto& stack = m_branches.at(branch);
        if (stack.empty()) {
            stack.push_back(makePage(std::move(match)));
        } else {
            // The tab's root page stays (with its state); only its values change.
            stack.resize(1);
            // The page keeps its key, which is how pushForResult() can tell that no new page was
            // opened.
            stack.front().match.location = match.location;
        }
    } else if (verb == Verb::go) {
        // The branch stacks are left alone, so popping this page returns to the current tab as it
        // was.
        m_overlay.clear();
        m_overlay.push_back(makePage(std::move(match)));
    } else {
        m_overlay.push_back(makePage(std::move(match)));
        // Bounded: the oldest page above the shell goes first.
        if (m_overlay.size() > kMaxPageDepth) m_overlay.erase(m_overlay.begin());
    }
    if (m_overlay.empty()) ensureBranch(m_currentBranch);
    Q_EMIT changed();
}

void Router::go(const QString& location, std::any extra) {
    navigate(Location::parse(location), std::move(extra), Verb::go);
}

void Router::go(const Location& location, std::any extra) {
    navigate(location, std::move(extra), Verb::go);
}

void Router::push(const QString& location, std::any extra) {
    navigate(Location::parse(location), std::move(extra), Verb::push);
}

void Router::push(const Location& location, std::any extra) {
    navigate(location, std::move(extra), Verb::push);
}

bool Router::canPop() const {
    return !m_overlay.empty() || m_branches.at(m_currentBranch).size() > 1;
}

bool Router::pop() {
    if (!m_overlay.empty()) {
        m_overlay.pop_back();
        // The tab below may never have been shown, for example when the first location opened an
        // overlay page; top() needs a root page there.
        if (m_overlay.empty()) ensureBranch(m_currentBranch);
    } else if (m_branches.at(m_currentBranch).size() > 1) {
        m_branches.at(m_currentBranch).pop_back();
    } else {
        return false;
    }
    Q_EMIT changed();
    return true;
}

void Router::pushForResult(const Location& location, std::any extra, ResultHandler onResult) {
    const quint64 before = top().key;
    navigate(location, std::move(extra), Verb::push);
    const PageEntry& opened = top();
    // Landing on a tab opens no overlay page that could return a result: the key is unchanged or
    // the overlay is empty. The caller is then answered at once with an empty value.
    if (opened.key == before || m_overlay.empty() || m_overlay.back().key != opened.key) {
        if (onResult) onResult(std::any());
        return;
    }
    if (onResult) m_results.insert(opened.key, std::move(onResult));
}

bool Router::popWith(std::any result) {
    const quint64 key = top().key;
    // Taken out before pop(), whose changed() signal runs settleResults(); that would otherwise
    // answer this handler with an empty value and lose the result.
    ResultHandler handler = m_results.take(key);
    if (!pop()) {
        if (handler) m_results.insert(key, std::move(handler));
        return false;
    }
    if (handler) handler(std::move(result));
    return true;
}

void Router::settleResults() {
    if (m_results.isEmpty()) return;
    QSet<quint64> alive;
    for (const PageEntry& page : m_overlay) alive.insert(page.key);
    // Pages in hidden tabs count as alive too, so switching tabs does not settle their results.
    for (const auto& stack : m_branches)
        for (const PageEntry& page : stack) alive.insert(page.key);
    // Handlers run only after the loop, because one that navigates re-enters this method and
    // changes m_results.
    std::vector<ResultHandler> dropped;
    for (auto it = m_results.begin(); it != m_results.end();) {
        if (alive.contains(it.key())) {
            ++it;
        } else {
            dropped.push_back(std::move(it.value()));
            it = m_results.erase(it);
        }
    }
    for (auto& handler : dropped) handler(std::any());
}

void Router::goBranch(int index, bool initialLocation) {
    if (index < 0 || index >= branchCount()) return;
    m_overlay.clear();
    m_currentBranch = index;
    ensureBranch(index);
    // Must follow ensureBranch(), as resize(1) on an empty stack would add a blank page. Without
    // initialLocation the tab reappears with the pages it had.
    if (initialLocation) m_branches.at(index).resize(1);
    Q_EMIT changed();
}

const PageEntry& Router::top() const {
    if (!m_overlay.empty()) return m_overlay.back();
    return m_branches.at(m_currentBranch).back();
}

QStringList Router::branchPaths() const {
    QStringList paths;
    for (int route : m_branchRoutes) paths.append(m_routes[route].path);
    return paths;
}

}  // namespace quill::platform
