// Gallery shots of sharing: the share sheet over the preset screen (with the
// share action in its top bar), the shared preset screen and its bad-link state,
// and the techniques screen with its "paste a link" action.

#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "app/screen_hooks.h"

#include "cloud/share.h"
#include "features/account/share_sheet.h"
#include "features/account/shared_preset_screen.h"
#include "features/presets/preset_screen.h"
#include "features/presets/techniques_screen.h"
#include "state/app_state.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

using quill::Json;
namespace features = quill::features;

// Saves a preset, builds its screen and lays the share sheet over it. The build function ignores
// the width it is handed, so both widths get the same content.
QUILL_GALLERY_SHOT(shareSheet,
                   {
                       .name = "sheet-share",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           const auto preset = savePreset(env, kStudyBlock, "Study block");
                           // A preset that could not be saved gives a blank widget, as the lines
                           // below read its id and would have nothing to read.
                           if (!preset) return new QWidget();
                           // The cast does no check at run time: it relies on makePresetScreen
                           // really building a PresetScreen.
                           auto* screen = static_cast<features::presets::PresetScreen*>(
                               quill::app::makePresetScreen(env.container(), {}, preset->id()));
                           // The address is taken so that the lambda below can capture a plain
                           // pointer instead of a reference to the local `env`. The container must
                           // outlive the sheet.
                           quill::platform::ProviderContainer* c = &env.container();
                           return withSheet(
                               screen,
                               [c, preset](const quill::ui::SheetHandle& handle) -> QWidget* {
                                   // `preset` was captured by value, so the sheet can be built
                                   // after this function's own variables are gone.
                                   return new features::account::ShareSheet(*c, *preset, handle);
                               });
                       },
                   });

QUILL_GALLERY_SHOT(sharedPreset, {
                                     .name = "shared-preset",
                                     .widths = {460, 1240},
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         // The code is made from the same document with the same
                                         // encoder that sharing uses, so the screen has a readable
                                         // link to open.
                                         const QString code =
                                             quill::cloud::encodeShare(Json::parse(kStudyBlock));
                                         return new features::account::SharedPresetScreen(
                                             env.container(), {}, code);
                                     },
                                 });

QUILL_GALLERY_SHOT(sharedPresetBadLink, {
                                            .name = "shared-preset-bad-link",
                                            .widths = {460, 1240},
                                            .build = [](GalleryEnv& env, int) -> QWidget* {
                                                // A fixed code takes the place of an encoded preset,
                                                // which brings up the bad-link state instead of a
                                                // preset.
                                                return new features::account::SharedPresetScreen(
                                                    env.container(), {},
                                                    QStringLiteral("U0pMSlYC"));
                                            },
                                        });

QUILL_GALLERY_SHOT(techniquesWithPaste,
                   {
                       .name = "techniques-with-paste",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Scrolled to its end, where "Have a link? Paste it" stands.
                           auto* screen =
                               new features::presets::TechniquesScreen(env.container(), {});
                           // Delayed to the next turn of the event loop, because a scroll bar's
                           // maximum is not known until the content has been laid out. Passing the
                           // screen as context drops the call if the screen is destroyed first.
                           QTimer::singleShot(0, screen, [screen] {
                               // Moves each scroll area found on the screen to its end, so the
                               // shot does not depend on which of them holds the action.
                               for (auto* scroll : screen->findChildren<QScrollArea*>())
                                   scroll->verticalScrollBar()->setValue(
                                       scroll->verticalScrollBar()->maximum());
                           });
                           return screen;
                       },
                   });

}  // namespace

namespace {

// Uses the same code as the signed-out shot, so the two pictures differ only by the account.
QUILL_GALLERY_SHOT(sharedPresetSignedIn,
                   {
                       .name = "shared-preset-signed-in",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Signing in comes before the screen is built, so it starts out with
                           // the account already there.
                           gallery::signInFixture(env);
                           const QString code = quill::cloud::encodeShare(Json::parse(kStudyBlock));
                           return new features::account::SharedPresetScreen(env.container(), {},
                                                                            code);
                       },
                   });

QUILL_GALLERY_SHOT(shareSheetSignedIn,
                   {
                       .name = "sheet-share-signed-in",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Comes before the preset is saved and the sheet is made, so both
                           // happen in the signed-in state.
                           gallery::signInFixture(env);
                           const auto preset = savePreset(env, kStudyBlock, "Study block");
                           if (!preset) return new QWidget();
                           // No cast is needed here, since withSheet takes the screen as
                           // makePresetScreen returns it.
                           auto* screen =
                               quill::app::makePresetScreen(env.container(), {}, preset->id());
                           quill::platform::ProviderContainer* c = &env.container();
                           return withSheet(
                               screen,
                               [c, preset](const quill::ui::SheetHandle& handle) -> QWidget* {
                                   // The sheet gets the handle of the surface it sits in, along
                                   // with the container and its own view of the saved preset.
                                   return new features::account::ShareSheet(*c, *preset, handle);
                               });
                       },
                   });

}  // namespace
