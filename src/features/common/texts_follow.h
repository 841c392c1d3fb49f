#pragma once

#include "l10n/app_localizations.h"
#include "platform/state.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// How a screen follows the language: its texts come from the texts entry
// (l10n::textsProvider), and a change of language re-texts what it shows in place.
// Typed text and scroll positions stay, because only the parts with texts are set
// again. l10n::current() is for code without a screen. UI thread only.
namespace quill::features::common {

// Runs `apply` with the catalogue on screen at once, and again after each change
// of language, for as long as `owner` exists. For the parts a screen builds once
// and keeps: `apply` sets their texts (or builds them again with swapWidget).
void followTexts(QObject* owner, platform::ProviderContainer& container,
                 std::function<void(const l10n::AppLocalizations&)> apply);

// Puts `next` in `slot`'s place inside the layout that holds it (hidden when the
// old one was hidden) and deletes the old widget later; `slot` then holds `next`.
// With an empty slot, only fills it (the caller places `next`).
void swapWidget(QPointer<QWidget>& slot, QWidget* next);

// Puts the controls under `root` that Tab reaches in the order its layouts show
// them (a layout's items in turn, then the children no layout places), so that Tab
// goes through `root` as it reads. A widget built again (swapWidget) or made later
// goes to the end of the window's focus chain; call this after such a change.
// Controls that take no focus now keep their place: call it again when they do.
void keepTabOrder(QWidget* root);

}  // namespace quill::features::common
