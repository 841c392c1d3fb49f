#pragma once

#include "platform/state.h"

#include <QCoroTask>

namespace quill::run {

// The full-screen flag of the run screen, false at first. Setting it also asks the
// desktop host (when one is bound) to put the window into full screen or out of it.
// UI thread only.
class FullScreenNotifier final : public platform::Notifier<bool> {
public:
    // Does nothing when `value` is the current state; otherwise sets it and waits for
    // the desktop host. The host's failure reaches the caller, with the state set.
    QCoro::Task<> set(bool value);

protected:
    bool build() override { return false; }
};

inline const platform::NotifierProvider<FullScreenNotifier> fullScreenProvider{
    {.name = "fullScreenProvider"}};

}  // namespace quill::run
