// The preset editor: both layouts, the nested-groups banner, the period card with
// its folds, and every sheet (period card, add period, cue, rounds, target, fixes).
#include "gallery_registry.h"
#include "gallery_support.h"

#include "engine/expand.h"
#include "engine/target.h"
#include "features/common/draft.h"
#include "features/editor/editor_screen.h"
#include "features/editor/editor_sheets.h"
#include "features/editor/period_card.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "themed_page.h"
#include "ui/sheet.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace quill;
using namespace quill::features::editor;

namespace {

// One preset that gives the sheets something of everything: a target, a ramp, a skipped step, a
// cue and a coloured break. Shots below pick periods by their place in the expanded timeline,
// counted from 0: 0 is the transition, 1 the first focus, 2 the first short break, 3 the second
// focus. Adding or moving a step near the start shifts those numbers.
constexpr const char* kRounds = R"({"format":"seq/1","name":"Deep work",
    "target":{"duration":"PT2H"},
    "sequence":[{"kind":"transition","duration":"PT2M"},
      {"repeat":3,"endOnFocus":true,"ramp":[{"index":0,"step":"PT5M"}],
       "overrides":[{"round":2,"index":1,"skip":true}],
       "body":[{"kind":"focus","duration":"PT25M",
                 "cues":[{"at":"PT15M","duration":"PT20S","mode":"pause","label":"Stretch"}]},
               {"kind":"short-break","duration":"PT5M","color":"sea"}]},
      {"kind":"long-break","duration":"PT15M"}]})";

// A repeat directly inside a repeat, which is what the nested-groups banner is about. It unrolls
// to 2 * 2 = 4 focus periods of 10 minutes.
constexpr const char* kNested = R"({"format":"seq/1","sequence":[
    {"repeat":2,"body":[{"repeat":2,"body":[{"kind":"focus","duration":"PT10M"}]}]}]})";

// Wraps a definition as a stored preset with fixed id, name, colour and icon. The name is always
// "Deep work", also for kNested, whose JSON has none. The parsed JSON is held through a pointer to
// const, so the draft cannot change it in place.
features::common::Draft draftOf(const char* definition) {
    return features::common::Draft(std::string("p1"), "Deep work",
                                   std::make_shared<const Json>(Json::parse(definition)), "sea",
                                   "book");
}

// The editor as the route table builds it: with the presets area's card.
EditorScreen* editor(GalleryEnv& env, const char* definition = kRounds) {
    // Only the preset card is filled in; the other hooks keep their defaults, so a shot must not
    // rely on what they would do.
    EditorHooks hooks;
    hooks.presetCard = env.container().read(presetCardPartsProvider);
    // The hooks are moved into the screen and must not be used afterwards. The screen has no
    // parent yet, so it belongs to whoever receives it.
    return new EditorScreen(draftOf(definition), std::move(hooks),
                            env.container().read(l10n::textsProvider));
}

// A page of the theme's background holding `content` at the top.
class Page : public quill::testsupport::ThemedPage {
public:
    explicit Page(QWidget* content) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(20, 24, 20, 24);
        l->addWidget(content);
        l->addStretch(1);
    }
};

}  // namespace

// The builder ignores the width it is given. Both layouts come from the same screen, which is
// shown once at 460 and once at 1240 pixels.
QUILL_GALLERY_SHOT(editorLayouts, {
                                      .name = "editor",
                                      .widths = {460, 1240},
                                      .height = 900,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          auto* screen = editor(env);
                                          return screen;
                                      },
                                  });

QUILL_GALLERY_SHOT(editorSelected, {
                                       .name = "editor-selected",
                                       .widths = {1240},
                                       .height = 1300,
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           auto* screen = editor(env);
                                           // Index 3 is the second round's focus, after the
                                           // transition, the first focus and the first break. It
                                           // lies inside the repeat, so there is a round for the
                                           // round-only choice on the next line to apply to.
                                           screen->state().setSelected(3);
                                           screen->state().setRoundOnly(true);
                                           return screen;
                                       },
                                   });

QUILL_GALLERY_SHOT(editorFoldsOpen,
                   {
                       .name = "editor-card-folds",
                       .widths = {1240},
                       .height = 1800,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           auto* screen = editor(env);
                           // Index 2 is the first short break, the step that sets a colour of its
                           // own ("sea").
                           screen->state().setSelected(2);
                           // A zero timer runs once control is back in the event loop, after this
                           // builder has returned the screen. Passing the screen as context drops
                           // the call if the screen is deleted first, so the captured pointer is
                           // not used after that.
                           QTimer::singleShot(0, screen, [screen] {
                               // The cast gives null when no period card is showing, and the
                               // toggle is then skipped.
                               if (auto* card = qobject_cast<PeriodCard*>(screen->periodCard())) {
                                   card->inputs().onToggleTiming();
                               }
                               // The card is looked up again instead of reusing the pointer above,
                               // because a toggle may make the screen replace its card and leave
                               // the old pointer dangling.
                               if (auto* card = qobject_cast<PeriodCard*>(screen->periodCard())) {
                                   card->inputs().onToggleLook();
                               }
                           });
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(editorNested, {
                                     .name = "editor-nested",
                                     .widths = {460},
                                     .height = 700,
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         // Uses the nested definition in place of the default
                                         // kRounds; the rest of the screen is set up the same way.
                                         return editor(env, kNested);
                                     },
                                 });

QUILL_GALLERY_SHOT(editorPeriodSheet, {
                                          .name = "editor-period-sheet",
                                          .widths = {460},
                                          .height = 900,
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              auto* screen = editor(env);
                                              // Opened from a zero timer, so the sheet comes up
                                              // after the screen has been returned to the gallery
                                              // and not during the build. Period 1 is the first
                                              // focus, the one that carries the "Stretch" cue.
                                              QTimer::singleShot(
                                                  0, screen, [screen] { screen->openPeriod(1); });
                                              return screen;
                                          },
                                      });

QUILL_GALLERY_SHOT(editorPresetSheet, {
                                          .name = "editor-preset-sheet",
                                          .widths = {460},
                                          .height = 900,
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              auto* screen = editor(env);
                                              // Deferred for the same reason as the period sheet,
                                              // and tied to the screen's lifetime in the same way.
                                              QTimer::singleShot(
                                                  0, screen, [screen] { screen->openPreset(); });
                                              return screen;
                                          },
                                      });

QUILL_GALLERY_SHOT(editorAddPeriodSheet,
                   {
                       .name = "editor-add-period-sheet",
                       .widths = {460},
                       .height = 900,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The sheet is built directly over the editor instead of through the
                           // editor's own controls. Its handle is left unnamed because nothing in
                           // a still picture closes it, and the callbacks are empty for the same
                           // reason.
                           return withSheet(editor(env), [](const ui::SheetHandle&) -> QWidget* {
                               return new AddPeriodSheet(l10n::current(), {});
                           });
                       },
                   });

QUILL_GALLERY_SHOT(editorCueSheetNew,
                   {
                       .name = "editor-cue-sheet-new",
                       .widths = {460},
                       .height = 900,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The sheet needs an expanded period, not a step of the JSON, so the
                           // preset is unrolled first. The lambda below captures the timeline by
                           // value, which keeps it valid even if the lambda runs after this
                           // builder has returned.
                           const auto timeline = engine::expand(Json::parse(kRounds));
                           return withSheet(
                               editor(env), [timeline](const ui::SheetHandle&) -> QWidget* {
                                   // Period 1 is the 25-minute focus. Passing nullopt for the cue
                                   // makes this the sheet for a new one; the next shot passes a
                                   // cue to edit.
                                   return new CueSheet(l10n::current(), timeline.periods[1],
                                                       std::nullopt, {});
                               });
                       },
                   });

QUILL_GALLERY_SHOT(
    editorCueSheetEdit,
    {
        .name = "editor-cue-sheet-edit",
        .widths = {460},
        .height = 900,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            const auto timeline = engine::expand(Json::parse(kRounds));
            return withSheet(editor(env), [timeline](const ui::SheetHandle&) -> QWidget* {
                // This cue is not the one in kRounds: it repeats with "every" and runs "along",
                // where the preset's has a single "at" and pauses. Its 10-minute interval is
                // shorter than the 25-minute period it is shown for.
                const Json cue = Json::parse(
                    R"({"every":"PT10M","duration":"PT30S","mode":"along","label":"Water"})");
                return new CueSheet(l10n::current(), timeline.periods[1], cue, {});
            });
        },
    });

QUILL_GALLERY_SHOT(editorRoundsSheet,
                   {
                       .name = "editor-rounds-sheet",
                       .widths = {460},
                       .height = 1100,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The document goes into a shared pointer because the form is made from
                           // a JsonPtr, not from a plain Json value.
                           const JsonPtr doc = makeJson(Json::parse(kRounds));
                           // The last argument turns a key into a label. Here it returns the key
                           // unchanged, so any label the form takes from it is the raw key.
                           const RoundsForm form = RoundsForm::of(
                               doc, std::nullopt, [](const std::string& k) { return k; });
                           return withSheet(editor(env),
                                            [form](const ui::SheetHandle&) -> QWidget* {
                                                // The form was worked out beforehand and captured by
                                                // value, so the sheet does not depend on the
                                                // builder's locals.
                                                return new RoundsSheet(l10n::current(), form, {});
                                            });
                       },
                   });

QUILL_GALLERY_SHOT(editorTargetSheet,
                   {
                       .name = "editor-target-sheet",
                       .widths = {460},
                       .height = 700,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           return withSheet(editor(env), [](const ui::SheetHandle&) -> QWidget* {
                               // 7200 seconds is the preset's own target, PT2H, written out by
                               // hand: 2 * 3600. Note that this sheet takes the texts by
                               // reference, so the pointer from current() is dereferenced and must
                               // not be null.
                               return new TargetSheet(*l10n::current(), 7200, {});
                           });
                       },
                   });

QUILL_GALLERY_SHOT(editorTargetFixSheet,
                   {
                       .name = "editor-target-fix-sheet",
                       .widths = {460},
                       .height = 800,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The same document is expanded, checked and handed to the sheet, so
                           // that the fixes are offered for the timeline they were worked out
                           // from.
                           const JsonPtr doc = makeJson(Json::parse(kRounds));
                           const auto timeline = engine::expand(*doc);
                           // The target is passed as a number and not read from the document. If
                           // "PT2H" in kRounds changes, change 7200 here and in the target sheet
                           // too, or the picture will disagree with its preset.
                           const auto check = engine::checkTarget(timeline, 7200);
                           return withSheet(
                               editor(env),
                               [doc, timeline, check](const ui::SheetHandle&) -> QWidget* {
                                   // The document, timeline and check are captured together by
                                   // value; replacing one of them alone would leave the sheet with
                                   // results that no longer belong to each other.
                                   return new TargetFixSheet(*l10n::current(), doc, timeline, check,
                                                             {});
                               });
                       },
                   });
