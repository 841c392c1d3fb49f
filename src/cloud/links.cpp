/*
 * Turns text into a link the program accepts, and a link into the one thing it asks for.
 * incomingLink filters by length, form and scheme; linkAction then tries the two start-link
 * readers and, failing those, routeForLink, which picks appRoute or webRoute by scheme. A link
 * that no step recognises ends as an action of kind nothing, not as an error. No state passes
 * between calls; the static patterns are compiled once and reused.
 */
#include "cloud/links.h"

#include "cloud/room_code.h"
#include "cloud/share.h"
#include "surfaces/start_links.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace quill::cloud {

namespace {

using platform::Location;

bool isWebLink(const QUrl& link) {
    return link.scheme() == QLatin1String("https") || link.scheme() == QLatin1String("http");
}

std::optional<Location> appRoute(const QUrl& link) {
    const QString host = link.host();
    if (host == QLatin1String("run")) return Location::of({QStringLiteral("run")});
    if (host == QLatin1String("focus-setup"))
        return Location::of({QStringLiteral("setup"), QStringLiteral("focus")});
    return std::nullopt;
}

std::optional<Location> webRoute(const QUrl& link) {
    // The encoded path: an escaped "/" or any character outside the forms below
    // then fails to match instead of turning into a separator.
    const QString path = link.path(QUrl::FullyEncoded);
    const QString fragment = link.hasFragment() ? link.fragment(QUrl::FullyDecoded) : QString();

    if (path == QLatin1String("/p") && !fragment.isEmpty())
        return Location::of({QStringLiteral("p"), fragment});
    if (path == QLatin1String("/t") && !fragment.isEmpty())
        return Location::of({QStringLiteral("t"), fragment});
    if (path == QLatin1String("/r") || path == QLatin1String("/g")) {
        // The value readRoomCode returns goes into the location, not the raw fragment; a fragment
        // it cannot read opens nothing.
        const std::optional<QString> code = readRoomCode(fragment);
        if (!code) return std::nullopt;
        return Location::of(
            {path == QLatin1String("/r") ? QStringLiteral("room") : QStringLiteral("join"), *code});
    }
    // The closing slash is outside the second group, so "/u/ann/" gives the handle "ann". A "%" is
    // not in the set, which is what makes an escaped character fail.
    static const QRegularExpression publicPage(
        QStringLiteral("^/(presets|u)/([A-Za-z0-9_-]{1,80})/?$"));
    if (const auto match = publicPage.match(path); match.hasMatch()) {
        const bool preset = match.captured(1) == QLatin1String("presets");
        return Location::of(
            {preset ? QStringLiteral("published") : QStringLiteral("creator"), match.captured(2)});
    }
    if (path == QLatin1String("/account/calendar")) {
        const QUrlQuery query(link);
        const QString code = QStringLiteral("code");
        const QString state = QStringLiteral("state");
        // An item with an empty value still counts as present. With only one of the two, the
        // screen opens without either.
        if (query.hasQueryItem(code) && query.hasQueryItem(state)) {
            return Location::of({QStringLiteral("settings"), QStringLiteral("calendar")},
                                {{code, query.queryItemValue(code, QUrl::FullyDecoded)},
                                 {state, query.queryItemValue(state, QUrl::FullyDecoded)}});
        }
        return Location::of({QStringLiteral("settings"), QStringLiteral("calendar")});
    }
    if (path == QLatin1String("/signin/verify")) {
        // Not anchored: "a=1&token=xY_9" gives "xY_9", and the capture stops at the first
        // character outside the set.
        static const QRegularExpression token(QStringLiteral("token=([A-Za-z0-9_-]+)"));
        if (const auto match = token.match(fragment); match.hasMatch()) {
            return Location::of({QStringLiteral("signin")},
                                {{QStringLiteral("token"), match.captured(1)}});
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QUrl> incomingLink(const QString& text) {
    // Measured before trimming, so spaces around the link count towards the limit, and an overlong
    // text is never parsed.
    if (text.size() > kMaxLinkText) return std::nullopt;
    const QUrl link(text.trimmed(), QUrl::StrictMode);
    if (!link.isValid() || link.isRelative()) return std::nullopt;
    if (link.scheme() != QLatin1String("quillmere") && !isWebLink(link)) return std::nullopt;
    return link;
}

std::optional<Location> routeForLink(const QUrl& link) {
    if (!link.isValid()) return std::nullopt;
    if (link.scheme() == QLatin1String("quillmere")) return appRoute(link);
    if (isWebLink(link)) return webRoute(link);
    return std::nullopt;
}

LinkAction linkAction(const QUrl& link) {
    LinkAction action;
    if (auto id = surfaces::presetOfStartLink(link)) {
        action.kind = LinkAction::Kind::startPreset;
        action.presetId = std::move(*id);
    } else if (auto words = surfaces::nameOfStartLink(link)) {
        action.kind = LinkAction::Kind::startNamed;
        action.words = std::move(*words);
    } else if (auto location = routeForLink(link)) {
        action.kind = LinkAction::Kind::route;
        action.location = std::move(*location);
        action.replacesSamePage =
            isWebLink(link) && link.path() == QLatin1String("/account/calendar");
    }
    return action;
}

}  // namespace quill::cloud
