#pragma once

#include "platform/router_view.h"

class QWidget;

// The screen factories of the presets area, as the route table uses them. Each
// binds the screen's navigation to the router. UI thread only.
namespace quill::features::presets {

// "/focus": the presets tab.
QWidget* presetsTab(const platform::ScreenContext& ctx);
// "/techniques".
QWidget* techniquesPage(const platform::ScreenContext& ctx);
// "/template/:id".
QWidget* templatePage(const platform::ScreenContext& ctx);
// "/save", with the Draft as the extra (anything else shows the not-found page).
QWidget* savePage(const platform::ScreenContext& ctx);

}  // namespace quill::features::presets
