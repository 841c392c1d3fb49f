#pragma once

#include "platform/state.h"

#include <memory>
#include <vector>

// The display keep-awake lock that the run screen holds while a period's scene
// keeps the screen on. UI thread only.
namespace quill::run {

class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    // Asks for the display to stay awake (true) or lets it sleep again (false).
    // Returns at once; the platform's answer is not waited for and a failure is
    // dropped (the display then simply follows its own settings).
    virtual void set(bool on) = 0;
};

// The stand-in where the desktop offers no screen saver service: remembers what it
// was asked and does nothing else.
class NoKeepAwake final : public KeepAwake {
public:
    void set(bool on) override { calls.push_back(on); }
    std::vector<bool> calls;
};

// The lock: the desktop's screen saver inhibitor over the session bus when such a
// service is there, else a NoKeepAwake. Made once per container.
extern const platform::Provider<std::shared_ptr<KeepAwake>> keepAwakeProvider;

}  // namespace quill::run
