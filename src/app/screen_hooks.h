#pragma once

#include "features/common/screen_actions.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QWidget>

// The screens whose parts come from several areas, built with those parts bound:
// the run screen (its checklist and round review), the done screen (the session's
// tasks) and the preset screen (the preset's tasks).
// UI thread only.
namespace quill::app {

QWidget* runScreenWithParts(const platform::ScreenContext& ctx);
QWidget* doneScreenWithParts(const platform::ScreenContext& ctx);
// The same screens over a given navigation (the gallery's still one, for one).
QWidget* makeRunScreen(platform::ProviderContainer& container,
                       features::common::Navigation navigation);
QWidget* makeDoneScreen(platform::ProviderContainer& container,
                        features::common::Navigation navigation, const std::string& sessionId);
QWidget* makePresetScreen(platform::ProviderContainer& container,
                          features::common::Navigation navigation, const std::string& presetId);
// "/session/:id" with the session's tasks.
QWidget* sessionScreenWithParts(const platform::ScreenContext& ctx);
// "/preset/:id" with the preset's tasks.
QWidget* presetScreenWithParts(const platform::ScreenContext& ctx);
// The parts, sheets and actions that areas offer on other areas' screens: the
// presets area's card in the editor, the desktop's section of the You tab and the
// About screen's update row, the share sheet of the preset screen, the presets tab's
// cards, pasting a link on the techniques screen and the share sheet's publishing
// row. Start-up binds them into the container; the walks and the gallery bind the
// same list.
std::vector<platform::Override> screenSheetBindings();

}  // namespace quill::app
