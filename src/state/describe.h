#pragma once

#include "engine/json.h"

#include <QString>

namespace quill::state {

// One line that summarises a preset document for lists and headers: its focus
// periods, its rounds (when more than one), its cues and whether it runs until
// stopped, joined by " · "; the "cannot be read" text for a document that does
// not expand. Texts come from the current catalogue. UI thread.
QString describe(const Json& document);

}  // namespace quill::state
