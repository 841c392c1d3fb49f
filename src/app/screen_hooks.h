#pragma once

#include "platform/router_view.h"

#include <QWidget>

// The screens whose parts come from several areas, built with those parts bound:
// the run screen (its checklist and round review) and the done screen (the
// session's tasks). UI thread only.
namespace quill::app {

QWidget* runScreenWithParts(const platform::ScreenContext& ctx);
QWidget* doneScreenWithParts(const platform::ScreenContext& ctx);
// Binds the parts other areas place into the settings screens: the desktop's section
// of the You tab and the About screen's update row. Called once at start-up.
void bindSettingsParts();
// "/session/:id" with the session's tasks.
QWidget* sessionScreenWithParts(const platform::ScreenContext& ctx);

}  // namespace quill::app
