// Text mode, the scenes screen with its sheet, and the reach screen.
#include "gallery_registry.h"
#include "l10n/l10n.h"

#include "engine/expand.h"
#include "features/common/draft.h"
#include "features/scenes/scenes_screen.h"
#include "features/settings/reach_screen.h"
#include "features/text/text_mode_screen.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <memory>

using namespace quill;

namespace {

// Wraps a definition in a draft with the same fixed id, name and other values each time, so shots
// differ by their definition alone. The parsed tree is held through a shared pointer to const:
// holders of that pointer share one tree and cannot change it through it.
features::common::Draft galleryDraft(const char* definition) {
    return features::common::Draft(std::string("p1"), "Deep work",
                                   std::make_shared<const Json>(Json::parse(definition)), "sea",
                                   "book");
}

// The focus length is a parameter: "{length}" in the body has to match the key "length". At the
// default of 25 minutes the whole runs 4 × (25 + 5) + 15 = 135 minutes. The cue, at 15 minutes,
// lies inside the focus; a default below that would put it past the end.
constexpr const char* kPomodoro = R"({"format":"seq/1","params":[
    {"key":"length","label":"Focus length","type":"duration","default":"PT25M"}],
    "sequence":[{"repeat":4,"body":[{"kind":"focus","duration":"{length}",
      "cues":[{"at":"PT15M","duration":"PT20S","mode":"pause"}]},
      {"kind":"short-break","duration":"PT5M"}]},{"kind":"long-break","duration":"PT15M"}]})";

}  // namespace

QUILL_GALLERY_SHOT(textMode, {
                                 .name = "text-mode",
                                 .widths = {460},
                                 .height = 900,
                                 .build = [](GalleryEnv&, int) -> QWidget* {
                                     // Built from the draft and the current texts without the
                                     // gallery's environment, which is why that parameter has no
                                     // name.
                                     return new features::text::TextModeScreen(
                                         galleryDraft(kPomodoro), {}, {}, quill::l10n::current());
                                 },
                             });

QUILL_GALLERY_SHOT(textModeError,
                   {
                       .name = "text-mode-error",
                       .widths = {460},
                       .height = 900,
                       .build = [](GalleryEnv&, int) -> QWidget* {
                           auto* screen = new features::text::TextModeScreen(
                               galleryDraft(kPomodoro), {}, {}, quill::l10n::current());
                           // Replaces the whole text after the screen has been built from a valid
                           // draft. The misspelt "brek" is what the error shot needs, so do not
                           // correct it.
                           screen->editor()->setPlainText(
                               QStringLiteral("4x (focus 25m, brek 5m), long-break 15m"));
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(reach, {
                              .name = "reach",
                              .widths = {460},
                              .height = 600,
                              .build = [](GalleryEnv& env, int) -> QWidget* {
                                  // Takes its state from the container, unlike the other shots
                                  // here, which are handed a draft or an expanded sequence.
                                  return new features::settings::ReachScreen(env.container(), {});
                              },
                          });

namespace {

// A base scene for focus with two overrides whose rounds do not overlap. The first targets period
// "f" in round 3 and turns keepScreenOn off; the second names no period and covers rounds 1 to 2.
// The focus of round 3 therefore matches the first alone, and that of round 1 the second alone.
// The rounds must stay within the repeat of three.
constexpr const char* kScenesPreset = R"({"format":"seq/1","sequence":[{"repeat":3,"body":[
    {"id":"f","kind":"focus","duration":"PT25M"},
    {"id":"b","kind":"short-break","duration":"PT5M"}]},
    {"id":"l","kind":"long-break","duration":"PT15M"}],
    "scenes":{"focus":{"dnd":true,"keepScreenOn":true},"overrides":[
      {"target":{"period":"f","rounds":{"from":3,"to":3}},"scene":{"keepScreenOn":false}},
      {"target":{"rounds":{"from":1,"to":2}},"scene":{"dnd":false,"ringer":"vibrate"}}]}})";

}  // namespace

QUILL_GALLERY_SHOT(scenes, {
                               .name = "scenes",
                               .widths = {460},
                               .height = 860,
                               .build = [](GalleryEnv&, int) -> QWidget* {
                                   return new features::scenes::ScenesScreen(
                                       galleryDraft(kScenesPreset), false, {}, {},
                                       quill::l10n::current());
                               },
                           });

QUILL_GALLERY_SHOT(scenesBreak, {
                                    .name = "scenes-break",
                                    .widths = {460},
                                    .height = 700,
                                    .build = [](GalleryEnv&, int) -> QWidget* {
                                        // Same draft as the shot above; apart from the height,
                                        // this flag is the one thing that differs.
                                        return new features::scenes::ScenesScreen(
                                            galleryDraft(kScenesPreset), true, {}, {},
                                            quill::l10n::current());
                                    },
                                });

QUILL_GALLERY_SHOT(scenesOverrideSheet,
                   {
                       .name = "scenes-override-sheet",
                       .widths = {460},
                       .height = 0,
                       .build = [](GalleryEnv&, int) -> QWidget* {
                           // The sheet gets the expanded sequence, not the draft, so the scenes
                           // stored in kScenesPreset do not reach it. Its choices are made by the
                           // calls below.
                           auto* sheet = new features::scenes::OverrideSheet(
                               quill::l10n::current(),
                               engine::expandSequence(Json::parse(kScenesPreset)["sequence"]), {});
                           // The period is chosen before its rounds. "f" sits inside the repeat of
                           // three, so rounds 2 and 3 both exist for it; "l" stands outside the
                           // repeat.
                           sheet->choosePeriod("f");
                           sheet->tapRound(2);
                           sheet->tapRound(3);
                           // Names one field and leaves the others at their defaults, so the sheet
                           // shows a scene with a single setting given.
                           sheet->setScene({.keepScreenOn = true});
                           auto* page = new QWidget();
                           auto* layout = new QVBoxLayout(page);
                           layout->setContentsMargins(20, 24, 20, 24);
                           // Adding the sheet to the layout makes the page its parent, so the
                           // returned page carries the sheet with it.
                           layout->addWidget(sheet);
                           return page;
                       },
                   });
