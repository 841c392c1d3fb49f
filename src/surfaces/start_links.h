#pragma once

#include "state/stored_preset.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

// Start links ("quillmere://start/<preset id>" and "quillmere://start?name=...")
// and the matching of a spoken or written name to a stored preset. A link is
// only data here: the id is compared with the stored presets in memory and the
// name is scored against their names; nothing of it reaches a path, a query or
// a command. Pure functions: any thread.
namespace quill::surfaces {

// The preset id of a start link: its one non-empty path segment, decoded. None
// for any other count of segments, another scheme or host, or an invalid link.
std::optional<std::string> presetOfStartLink(const QUrl& link);

// The preset name of a start link without path segments: its "name" query
// parameter, decoded and trimmed; none when absent or blank, and for any other link.
std::optional<QString> nameOfStartLink(const QUrl& link);

// The words of a name: lower-cased, split at every run of characters that are
// neither letters nor digits (any script), without the stop words "the", "my",
// "a", "an", "session", "preset", "timer" and "please"; order and repeats kept.
QStringList nameWords(const QString& text);

// How well a preset name answers the asked name: 3 for the same words, 2 when
// one name's words stand together and in order inside the other's, 1 + share
// when at least half the words are shared, else 0.
double nameScore(const QStringList& asked, const QString& presetName);

// The preset with a timeline whose name answers `name` best (score above 0);
// equal scores go to the later updated one, then to the one met first. None for
// a name of stop words only or when nothing scores.
std::optional<state::StoredPreset> presetNamed(const QString& name,
                                               const std::vector<state::StoredPreset>& presets);

}  // namespace quill::surfaces
