#pragma once

#include "engine/json.h"
#include "state/preset_actions.h"

#include <QCoroTask>
#include <QDateTime>

#include <string>
#include <variant>
#include <vector>

// The versions of a preset that the server keeps for the signed-in account: what
// the versions screen lists, and restoring one of them over the local preset.
namespace quill::cloud {

// One kept version: its number, the preset's name then, its document and when
// the server kept it (local time).
struct PresetVersion {
    int64_t version = 0;
    std::string name;
    Json definition;
    QDateTime createdAt;

    bool operator==(const PresetVersion&) const = default;
};

// The history of a preset: the kept versions in the server's order, or that
// nobody is signed in, or that the server keeps no version of it.
struct VersionList {
    std::vector<PresetVersion> versions;
    bool operator==(const VersionList&) const = default;
};
struct VersionsNeedAccount {
    bool operator==(const VersionsNeedAccount&) const = default;
};
struct VersionsNotBackedUp {
    bool operator==(const VersionsNotBackedUp&) const = default;
};
using Versions = std::variant<VersionList, VersionsNeedAccount, VersionsNotBackedUp>;

// Whether two JSON values are the same document apart from "id" members at any
// depth: objects by their members whatever their order (a member present on one
// side only, even null, makes them differ), lists element by element in order,
// numbers by value (2 equals 2.0), anything else by plain equality. Pure.
bool sameDefinition(const Json& a, const Json& b);

// Saves the version's document and name as the current content of the local
// preset `presetId`, which keeps its id, colour, icon and source; the next sync
// uploads the change. A failure of the save reaches the caller. UI thread only.
QCoro::Task<> restoreVersion(state::PresetActions actions, std::string presetId,
                             PresetVersion version);

}  // namespace quill::cloud
