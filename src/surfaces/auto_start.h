#pragma once

#include "platform/state.h"
#include "run/active_run.h"
#include "run/followers.h"

#include <QCoroTask>

#include <optional>

// Automatic starts (offered on phones when a sticker is touched or headphones
// connect) and the time until which such offers stay quiet for a run.
namespace quill::surfaces {

// The automatic start of this platform: offers nothing.
class NoAutoStart final : public run::AutoStart {
public:
    // Works out quietUntil(run, now) and keeps nothing.
    QCoro::Task<> follow(run::RunPtr run, double now) override;
    QCoro::Task<run::NfcState> nfc() override { co_return run::NfcState{}; }
    QCoro::Task<bool> requestNearby() override { co_return true; }
};

// Until when automatic starts stay quiet for `run`: none without a run or for a
// run that is over; for a running run the time it is done when it gets there
// without waiting for a tap first; otherwise (paused, waiting, pending, or a
// tap first) now plus three hours. Any thread.
std::optional<double> quietUntil(const run::ActiveRun* run, double now);

// Makes the automatic-start service exist from the app's start. The app's root
// owns it. UI thread only.
class AutoStartSync {
public:
    explicit AutoStartSync(platform::ProviderContainer& container);
};

}  // namespace quill::surfaces
