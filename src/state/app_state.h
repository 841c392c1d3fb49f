#pragma once

#include "platform/state.h"
#include "state/core_providers.h"
#include "state/session_record.h"
#include "state/session_summary.h"
#include "state/settings_notifier.h"
#include "state/stored_preset.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The entries of the local store that almost every screen and service uses: the
// saved presets, the session history, one preset and one session by id. Each
// follows its database watch for the life of the container; a row that cannot be
// decoded makes the entry report that error instead of a value. UI thread only.
namespace quill::state {

// Shared immutable lists: every change of the table gives a new list.
using StoredPresets = std::shared_ptr<const std::vector<StoredPreset>>;
using SessionRecords = std::shared_ptr<const std::vector<SessionRecord>>;
using SessionSummaries = std::shared_ptr<const std::vector<SessionSummary>>;

// Presets that are not deleted, most recently updated first.
extern const platform::StreamProvider<StoredPresets> presetsProvider;

// Sessions that are not deleted and not running, latest start first, as
// summaries: their logs are not kept (sessionRecordProvider reads one session
// whole). After a write only the rows whose stored values changed are read again.
extern const platform::StreamProvider<SessionSummaries> historyProvider;

// The preset with that id; none when there is none or it is deleted.
extern const platform::Family<std::string, platform::StreamProvider<std::optional<StoredPreset>>>
    presetProvider;

// The session with that id, deleted or not; none when there is none.
extern const platform::Family<std::string, platform::StreamProvider<std::optional<SessionRecord>>>
    sessionRecordProvider;

}  // namespace quill::state
