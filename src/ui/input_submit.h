#pragma once

#include <functional>

// The own action of a one-line text field. UI thread only.
namespace quill::ui {

class FocusInput;

// Gives `field` its own action (adding what was typed, unlocking, sending): Enter
// in a one-line field runs it instead of the main action of the sheet around the
// field, and the keyboard stays in the field for the next entry. An empty action
// takes it away. A failing action shows its failure, as a tap does.
void setOnSubmit(FocusInput* field, std::function<void()> onSubmit);

}  // namespace quill::ui
