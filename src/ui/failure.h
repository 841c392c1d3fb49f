#pragma once

#include <exception>

class QWidget;

namespace quill::ui {

// Shows a failure as an error toast over `context`: the engine's SeqError with its
// own message, anything else with the catalogue's generic error text. Nothing when
// `context` or `error` is null. The one place where an exception of a tap, a slot or
// a task becomes what the user sees; the kit's press dispatch calls it for every
// tap. UI thread only.
void showFailure(QWidget* context, std::exception_ptr error);

}  // namespace quill::ui
