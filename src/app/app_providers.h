#pragma once

// Where the language and look entries used to live; they are in l10n/ and theme/.
#include "l10n/texts_entry.h"
#include "theme/theme_entry.h"

namespace quill::app {
using l10n::textsProvider;
}
