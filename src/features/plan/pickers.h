#pragma once
// Moved to features/common; this forwarder goes once every area includes it there.
#include "features/common/pickers.h"

namespace quill::features::plan {
using features::DatePicker;
using features::pickCalendarDate;
using features::pickTimeOfDay;
using features::themedTimeField;
}  // namespace quill::features::plan
