#pragma once

#include "engine/json.h"
#include "run/active_run.h"
#include "run/followers.h"

#include <QCoroTask>

// What a companion watch is sent about the running session: the whole session
// (periods with lengths, kinds, colours and cues, and the event log) rather than
// a state, so that the watch works out the state from its own clock. UI thread
// (names come from the current catalogue).
namespace quill::surfaces {

// {"v": 1, "run": null} without a run; otherwise "run" holds, in this order,
// "id", "name", "startedAt", "log", "warn" (true), "periods". Colours are the
// dark theme's, whatever theme is shown. Never fails.
Json watchPayload(const run::ActiveRun* run);

// The watch link of this platform: it builds the payload and sends it nowhere.
class NoWatchLink final : public run::WatchLink {
public:
    QCoro::Task<> follow(run::RunPtr run) override;
    QCoro::Task<> start() override { co_return; }
};

}  // namespace quill::surfaces
