#include "state/core_providers.h"

#include "engine/rounding.h"

namespace quill::state {

int64_t nowMsOf(const platform::Ref& ref) {
    return roundHalfAway(ref.read(clockProvider)() * 1000.0);
}

}  // namespace quill::state
