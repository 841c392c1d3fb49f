#pragma once

class QWidget;

// Toasts are above sheets. A toast host lives on the content it is placed over;
// while a sheet is open over that content's window, the host showing a toast moves
// to the window's top layer, where the sheets live, above them, and goes back to
// its content when the toast is gone. UI thread only.
namespace quill::ui {

// Moves every toast on screen in `window` above the sheets open there; a sheet
// calls it when it opens.
void liftToastsOverSheets(QWidget* window);

}  // namespace quill::ui
