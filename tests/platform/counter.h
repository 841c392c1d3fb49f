#pragma once

#include "platform/notifier.h"

namespace quill::platform::testing {

// A notifier of an int that tests set from outside.
class Counter : public Notifier<int> {
public:
    void set(int value) { setState(value); }
    void increment() { setState(state() + 1); }

protected:
    int build() override { return 0; }
};

}  // namespace quill::platform::testing
