#pragma once

#include "platform/router_view.h"
#include "platform/state.h"

#include <QWidget>

// The screens whose parts come from several areas, built with those parts bound:
// the run screen (its checklist and round review), the done screen (the session's
// tasks), the preset screen (the preset's tasks) and the editor (the preset card).
// UI thread only.
namespace quill::app {

QWidget* runScreenWithParts(const platform::ScreenContext& ctx);
QWidget* doneScreenWithParts(const platform::ScreenContext& ctx);
// Binds the parts other areas place into the settings screens: the desktop's section
// of the You tab and the About screen's update row. Called once at start-up.
void bindSettingsParts();
// "/session/:id" with the session's tasks.
QWidget* sessionScreenWithParts(const platform::ScreenContext& ctx);
// "/preset/:id" with the preset's tasks.
QWidget* presetScreenWithParts(const platform::ScreenContext& ctx);
// Binds the preset card of the presets area into the editor. Called once at start-up.
void bindEditorParts();
// The sheets and actions that areas offer on other areas' screens: the share sheet
// of the preset screen and pasting a link on the techniques screen. Start-up binds them.
std::vector<platform::Override> screenSheetBindings();

}  // namespace quill::app
