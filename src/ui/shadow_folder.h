#pragma once

#include <QString>

namespace quill::ui {

// A folder where the surfaces' shadow images are kept from one run to the next
// (empty, as at first: only in memory). Blurring one is the costliest step of a
// first frame; a kept file that is missing, cut short or of another size is made
// again and rewritten. The program sets it once, before its first window.
void setShadowFolder(const QString& folder);

}  // namespace quill::ui
