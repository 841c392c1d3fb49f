/*
 * Decides whether a period's music link should open and guards the opener itself. Both paths use
 * isOpenableLink, so a link that did not come from musicToOpen is checked too.
 */
#include "run/music_link.h"

#include <set>

namespace quill::run {
namespace {

// Period instances whose link was answered, for the life of the process.
std::set<std::string>& opened() {
    static std::set<std::string> keys;
    return keys;
}

constexpr double kOpenWithin = 15;

}  // namespace

bool isOpenableLink(const QUrl& url) {
    return url.isValid() && !url.isRelative() && url.scheme() == QStringLiteral("https") &&
           !url.host().isEmpty();
}

OpenLink checkedLinkOpener(platform::OpenUrl open) {
    return [open = std::move(open)](QUrl url) -> QCoro::Task<bool> {
        if (!isOpenableLink(url)) co_return false;
        co_return open(url);
    };
}

std::optional<QUrl> musicToOpen(const std::string& runId, const engine::Period& period,
                                bool openMusic, double elapsed) {
    if (!openMusic || !period.music || elapsed > kOpenWithin) return std::nullopt;
    const std::string key = runId + ":" + std::to_string(period.index);
    // Marked only after the tests above: with openMusic off at 5 seconds and on at 10, the link
    // can still open. Exactly 15 seconds is still in time.
    if (!opened().insert(key).second) return std::nullopt;
    const QUrl url(QString::fromStdString(*period.music), QUrl::StrictMode);
    if (!isOpenableLink(url)) return std::nullopt;
    return url;
}

}  // namespace quill::run
