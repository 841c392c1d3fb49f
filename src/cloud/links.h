#pragma once

#include "platform/location.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

// Incoming links: the program's own "quillmere" links (start a preset, open the
// run, open the focus set-up guide) and addresses on the maker's web site (a
// shared preset or session start, a room, a group, a published preset, a
// creator, the end of a calendar connection, an e-mail sign-in).
//
// A link is outside input. Every value taken from it becomes one percent-encoded
// segment or query value of a location, so it can never change which route opens;
// the screens of those routes read the values again. Pure functions: any thread.
namespace quill::cloud {

// A text given to the program as a link (a command-line argument, a link that a
// later start handed over): the link it holds, or none. It must be at most
// kMaxLinkText characters and, once trimmed, an absolute address with the scheme
// "quillmere", "https" or "http".
std::optional<QUrl> incomingLink(const QString& text);

// The route a link opens, or none. Handles the "quillmere" hosts "run" and
// "focus-setup" and every form of the web site, whatever its host: "/p#payload",
// "/t#start.payload", "/r#room code", "/g#group code", "/presets/slug",
// "/u/handle", "/account/calendar?code&state" and "/signin/verify#token=...".
// Start links are not routes (see linkAction).
std::optional<platform::Location> routeForLink(const QUrl& link);

// What an incoming link asks for, in the order it is looked at: a start link
// naming a preset id, a start link naming a preset by words, a route, or nothing.
struct LinkAction {
    enum class Kind { nothing, startPreset, startNamed, route };
    Kind kind = Kind::nothing;
    std::string presetId;         // startPreset
    QString words;                // startNamed
    platform::Location location;  // route
    // The route takes the place of the page shown when that page has the same
    // path (a browser's return to the calendar screen), instead of stacking a copy.
    bool replacesSamePage = false;
};
LinkAction linkAction(const QUrl& link);

}  // namespace quill::cloud
