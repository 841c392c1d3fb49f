#pragma once

#include <QString>

namespace quill::run {

// Moves the file `from` onto `to` in one step, replacing what `to` held: a reader
// finds the old file or the new one, never none. On failure `to` stays as it was
// and `from` is left in place. Any thread.
bool replaceFile(const QString& from, const QString& to);

}  // namespace quill::run
