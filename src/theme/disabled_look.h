#pragma once

#include "theme/tokens.h"

class QWidget;

// The look of a disabled control: the kit's tap target (ui::Pressable) gives a
// control without an action, or one disabled with setEnabled(false) (itself or a
// widget around it), this look, and FocusContext::c() then hands the control and
// its children the theme's disabled palette. Its accent fills turn into the sunken
// neutral, the colours drawn on them and the ink into `inkSoft`, and strong outlines
// into `line`: the control loses its colour and weight while its label keeps the
// contrast of secondary text in every theme. UI thread, except disabledPaletteOf.
namespace quill::theme {

// The disabled palette of a theme; a process-wide constant, safe from any thread.
const Palette& disabledPaletteOf(FocusTheme theme);

// Gives `widget` and its children the disabled look or takes it away, and
// repaints them. The mark goes with the widget.
void setDisabledLook(QWidget* widget, bool disabled);
// Whether `widget` itself has the disabled look.
bool hasDisabledLook(const QWidget* widget);
// Whether `widget` or an ancestor has it.
bool inDisabledLook(const QWidget* widget);
// Whether `widget` paints from the disabled palette: it is in the disabled look, or
// it is disabled itself or inside a disabled widget (a stepper's value, a list
// group's outline). False for no widget.
bool paintsDisabled(const QWidget* widget);

}  // namespace quill::theme
