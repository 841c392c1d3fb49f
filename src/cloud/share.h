#pragma once

#include "engine/json.h"

#include <QString>

#include <optional>

// Share payloads: a whole preset document carried inside a link, so that no
// server stores it. The payload of a value is its compact JSON text as UTF-8,
// compressed with raw DEFLATE (level 9, 15-bit window, memory level 8, default
// strategy), written as base64url without "=" padding. A shared preset is the
// site address + "/p#" + payload; a shared session start is the site address +
// "/t#" + start second + "." + payload.
//
// Decoding takes outside text: it is bounded (kMaxLinkText characters of link
// text, kMaxInflated bytes once inflated), never throws, and answers a document
// only when the plan engine expands it. Pure functions: any thread.
namespace quill::cloud {

// The longest link or payload text that is read at all (64 KiB).
inline constexpr qsizetype kMaxLinkText = 64 * 1024;
// The most bytes a payload may inflate to (1 MiB).
inline constexpr qsizetype kMaxInflated = 1024 * 1024;

// The payload text of any JSON value.
QString encodeShare(const Json& value);

// The shared-preset address of a document on `site` (the maker's web site; a
// trailing "/" is dropped).
QString shareLink(const Json& document, const QString& site);
// The same on the site address of this build.
QString shareLink(const Json& document);

// The shared-session address: `start` is the session's start in seconds since
// the epoch, rounded to the nearest whole second (halves away from zero).
QString togetherLink(const Json& document, double start, const QString& site);
QString togetherLink(const Json& document, double start);

// The preset document inside a payload, or none: for text over the bound, bad
// base64url, a compressed stream that is broken, cut short, followed by more
// bytes or inflating past the bound, text that is not UTF-8, JSON that is not an
// object, or an object the engine refuses.
std::optional<Json> decodeShare(const QString& payload);

// The document of a pasted or opened shared-preset address, or of a bare
// payload (what follows the first "#", when there is one), or none.
std::optional<Json> presetFromLink(const QString& text);

// A shared session start: its document and its start in whole seconds.
struct SharedStart {
    Json document;
    double start = 0;
};
// The shared start of a shared-session address or of its bare fragment
// ("<start>.<payload>", the start a whole number above 0), or none.
std::optional<SharedStart> togetherFromLink(const QString& text);

// The sign-in token of a pasted e-mail sign-in link (the first "token=" followed
// by letters A-Z a-z, digits, "_" and "-") or of a bare token of at least 20
// such characters, or none.
std::optional<QString> tokenFromSignInLink(const QString& text);

}  // namespace quill::cloud
