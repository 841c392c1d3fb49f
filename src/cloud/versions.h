#pragma once

#include "cloud/api.h"
#include "engine/json.h"
#include "platform/state.h"
#include "state/preset_actions.h"

#include <QCoroTask>
#include <QDateTime>

#include <cstdint>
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

    // From one entry of the server's list: "version" (written as a JSON integer;
    // 3.0 is refused), "name" (text), "definition" (an object) and "createdAt" (an
    // ISO date-time), all required. Throws BadReplyError for anything else.
    static PresetVersion fromJson(const Json& json);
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

// Asks the server for the kept versions of the preset `presetId` (sent as one path
// segment). An empty list or a 404 is VersionsNotBackedUp; a 401 (no tokens, or
// tokens the server no longer takes) is VersionsNeedAccount. Any other failure, or
// an entry that does not read, reaches the caller as the client's exception. UI
// thread only.
QCoro::Task<Versions> fetchVersions(ApiClientPtr api, std::string presetId);

// The versions of a local preset, by its id: VersionsNeedAccount without a request
// while this build has no server or nobody is signed in, else what fetchVersions
// answers. Asked again after a sign-in or a sign-out and when invalidated; dropped
// when nothing watches it; a failure stays the entry's error (no retry by itself).
extern const platform::Family<std::string, platform::FutureProvider<Versions>>
    presetVersionsProvider;

// Whether two JSON values are the same document apart from "id" members at any
// depth: objects by their members whatever their order (a member present on one
// side only, even null, makes them differ), lists element by element in order,
// numbers by value (2 equals 2.0), anything else by plain equality. Pure.
bool sameDefinition(const Json& a, const Json& b);

// Saves the version's document and name as the current content of the local
// preset `presetId`, which keeps its id, colour, icon and source; the next sync
// uploads the change. A document the plan engine refuses is not saved: SeqError.
// A failure of the save reaches the caller. UI thread only.
QCoro::Task<> restoreVersion(state::PresetActions actions, std::string presetId,
                             PresetVersion version);

}  // namespace quill::cloud
