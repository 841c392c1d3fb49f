// Gallery shots of the presets area: the home shell around the presets tab, the tab
// in its states, the preset screen with its more sheet, the how-long sheet and its
// end time dialog, the techniques and template screens, the save screen and the
// editor's preset card.

#include "cloud_fixture.h"
#include "gallery_registry.h"
#include "gallery_support.h"

#include "app/screen_hooks.h"
#include "cloud/account.h"
#include "cloud/sync_notifier.h"
#include "engine/expand.h"
#include "engine/templates.h"
#include "features/common/draft.h"
#include "features/common/screen_actions.h"
#include "features/presets/home_shell.h"
#include "features/presets/how_long.h"
#include "features/presets/how_long_sheet.h"
#include "features/presets/preset_card.h"
#include "features/presets/preset_screen.h"
#include "features/presets/presets_screen.h"
#include "features/presets/save_screen.h"
#include "features/presets/techniques_screen.h"
#include "l10n/l10n.h"
#include "run/run_controller.h"
#include "state/app_state.h"
#include "state/preset_actions.h"
#include "support/hang_guard.h"
#include "theme/focus_context.h"
#include "themed_page.h"
#include "ui/sheet.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <string>

namespace {

using quill::Json;
using quill::JsonPtr;
namespace features = quill::features;
namespace state = quill::state;

// Runs a task to its end, turning the event loop meanwhile.
template <class T>
std::optional<T> finish(QCoro::Task<T> task) {
    // Stays empty if the task throws or the time limit passes, so the caller sees one kind of
    // failure for both. A value appears only when the task completes.
    std::optional<T> out;
    bool done = false;
    // Wraps the task in a coroutine that reports through two pointers. The lambda captures
    // nothing: parameters are copied into the coroutine's frame, whereas captures would stay in
    // the lambda object.
    auto drive = [](QCoro::Task<T> t, bool* flag, std::optional<T>* result) -> QCoro::Task<> {
        // An exception is swallowed so that the flag after it is still set. Otherwise a failing
        // task would keep the loop below turning until the time limit.
        try {
            *result = co_await std::move(t);
        } catch (...) {
        }
        *flag = true;
    };
    // A QCoro task starts running as soon as it is called. One that never has to wait has set
    // `done` by the time this line is over, and the loop below is skipped.
    auto driver = drive(std::move(task), &done, &out);
    QElapsedTimer timer;
    timer.start();
    // The awaited work resumes through the event loop, so blocking here without processing events
    // would never let it finish. Each pass handles events for at most 5 ms before the flag and the
    // clock are looked at again, and kHangMs bounds the whole wait.
    while (!done && timer.elapsed() < quill::testsupport::kHangMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return out;
}

// finish keeps its result in std::optional<T>, which cannot be formed for void. The wrapper gives
// the task a dummy true to return. That result is dropped here, so callers learn that the wait is
// over, not how it ended.
void finishVoid(QCoro::Task<> task) {
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    finish(wrap(std::move(task)));
}

// Builds a preset document around a sequence given as raw JSON text, which must be a complete
// array because it is pasted in as it stands. document("Study block", kStudy, "PT2H") yields
// format, sequence, name and {"target":{"duration":"PT2H"}}. Without a target the key is absent,
// not null.
Json document(const char* name, const char* sequence, std::optional<const char*> target = {}) {
    Json doc = Json::parse(std::string(R"({"format":"seq/1","sequence":)") + sequence + "}");
    // Assigned after parsing instead of being pasted into the text, so a name containing quotes
    // cannot break the JSON.
    doc["name"] = name;
    if (target) doc["target"] = {{"duration", *target}};
    return doc;
}

// As written, 4 × (25 + 5) + 20 = 140 minutes. The repeated body ends in a short break, so the
// fourth one stands directly before the long break.
constexpr const char* kPomodoro =
    R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]},
        {"kind":"long-break","duration":"PT20M"}])";
// 2 + 50 + 10 + 50 = 112 minutes. The first focus step carries a cue repeating every 20 minutes
// and the second has none, so one preset shows both kinds.
constexpr const char* kDeep =
    R"([{"kind":"transition","duration":"PT2M"},{"kind":"focus","duration":"PT50M","cues":[{"every":"PT20M","label":"Look away","mode":"along"}]},
        {"kind":"short-break","duration":"PT10M"},{"kind":"focus","duration":"PT50M"}])";
// A single 45 minute step. It is the one sequence here with an "open" entry, whose object is left
// empty.
constexpr const char* kReading = R"([{"kind":"focus","duration":"PT45M","open":{}}])";
// 40 + 20 + 40 = 100 minutes. Where it is paired with the target PT2H, the target is 20 minutes
// longer than the steps.
constexpr const char* kStudy =
    R"([{"kind":"focus","duration":"PT40M"},{"kind":"long-break","duration":"PT20M"},{"kind":"focus","duration":"PT40M"}])";

// Saves through the app's own preset actions, not straight into the database, and waits for the
// outcome. Returns the new id, or an empty string if saving failed or took too long. It reads
// env.container(), so provider overrides have to be added before the first call.
std::string save(GalleryEnv& env, Json doc, std::string name, std::string color, std::string icon) {
    const auto actions = env.container().read(state::presetActionsProvider);
    return finish(actions.save(std::move(doc), std::move(name), {.color = color, .icon = icon}))
        .value_or("");
}

// A handful of presets of every kind, newest last.
std::string seedPresets(GalleryEnv& env) {
    // The seeds vary on purpose in what they exercise: an open step, a target, a cue and a repeat.
    // Saving order matters, as the clock is moved between the saves.
    save(env, document("Reading hour", kReading), "Reading hour", "sea", "none");
    // The clock moves on a minute between saves so that the presets do not share a moment and
    // their order is settled.
    env.now += 60;
    save(env, document("Study block", kStudy, "PT2H"), "Study block", "plum", "book");
    env.now += 60;
    // This id is the one returned, although "Deep work" is the third preset saved and not the
    // last.
    const std::string deep = save(env, document("Deep work", kDeep), "Deep work", "dusk", "typing");
    env.now += 60;
    save(env, document("Pomodoro", kPomodoro), "Pomodoro", "lamp", "timer");
    // After the last save the clock has advanced 4 × 60 = 240 seconds in total. Times that a shot
    // derives from env.now before and after seeding therefore differ by four minutes.
    env.now += 60;
    return deep;
}

// The route's navigation for a screen that goes nowhere in a picture.
features::common::Navigation still() {
    // A value-initialised Navigation, into which the gallery puts no handlers of its own.
    return {};
}

// An empty themed page, used as the background for sheets and as the ground for the card shot.
class Page : public quill::testsupport::ThemedPage {
public:
    Page() {
        auto* l = new QVBoxLayout(this);
        // Layouts have style-dependent margins by default. Zero lets the content reach the page's
        // edges, and the shots add their own spacing where they want it.
        l->setContentsMargins(0, 0, 0, 0);
    }
    // Relies on the layout made in the constructor. Adding a widget to it also makes the page its
    // parent.
    void add(QWidget* w) { layout()->addWidget(w); }
};

// A shell of five tabs whose first tab shows `content`.
class StillShell : public quill::platform::NavigationShell {
public:
    // The area starts without a parent and takes over `content` through its layout. The shell
    // keeps only a plain pointer and has no destructor that deletes the area, so whoever places
    // branchArea() in a widget tree becomes its owner.
    explicit StillShell(QWidget* content) : m_area(new QWidget()) {
        auto* l = new QVBoxLayout(m_area);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(content);
    }
    // The index is fixed at 0 and goBranch does nothing, so the tab bar keeps its first tab
    // selected whatever is pressed.
    int currentIndex() const override { return 0; }
    int branchCount() const override { return 5; }
    void goBranch(int, bool) override {}
    QWidget* branchArea() const override { return m_area; }

private:
    QWidget* m_area;
};

// Puts a tab's content into the real home shell with a minimal router, so that the pictures
// include the navigation around the tab.
QWidget* homeShellAround(GalleryEnv& env, QWidget* content) {
    auto* shell = new StillShell(content);
    // One route is enough because nothing navigates. It belongs to branch 0 and is also the
    // starting location, in agreement with the shell's fixed index.
    auto* router = new quill::platform::Router({{.path = "/focus", .branch = 0}}, {}, "/focus");
    quill::platform::RouteMatch match;
    const quill::platform::ScreenContext ctx{env.container(), *router, match};
    QWidget* home = features::presets::homeShell(*shell, ctx);
    // The shell and router are allocated on the heap because home goes on using them after this
    // function returns. Parenting them to home ties their lifetime to it, which can only happen
    // once homeShell has made it.
    shell->setParent(home);
    router->setParent(home);
    return home;
}

// ---- The presets tab

QUILL_GALLERY_SHOT(presetsTab,
                   {
                       .name = "presets-tab",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The presets are saved, and waited for, before the screen is
                           // constructed, so the store is filled when the screen first looks.
                           seedPresets(env);
                           return homeShellAround(
                               env, new features::presets::PresetsScreen(env.container(), still()));
                       },
                   });

QUILL_GALLERY_SHOT(presetsTabRunning,
                   {
                       .name = "presets-tab-running",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           seedPresets(env);
                           auto& controller =
                               env.container().read(quill::run::runProvider.notifier());
                           // The start is set 1500 seconds, or 25 minutes, back. Of that, 2
                           // minutes go to the transition, so the run stands 23 minutes into the
                           // first 50 minute focus step with 27 left. env.now is read after
                           // seeding, so the clock is not moved again afterwards.
                           finish(controller.start("Deep work",
                                                   quill::makeJson(document("Deep work", kDeep)),
                                                   std::nullopt, env.now - 1500));
                           return homeShellAround(
                               env, new features::presets::PresetsScreen(env.container(), still()));
                       },
                   });

// Signed in, with the start-up's cards bound: the set-up card, and a session that
// another device of the account runs, offered to continue here.
QUILL_GALLERY_SHOT(presetsTabContinueHere,
                   {
                       .name = "presets-tab-continue-here",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Signing in comes first, ahead of the override and of the seeding that
                           // reads the container.
                           gallery::signInFixture(env);
                           // The preset travels inside the session as a whole document. The start
                           // is worked out before seeding: 600 seconds back here, plus the 240
                           // that seedPresets adds, makes the run 14 minutes old when the picture
                           // is built. The log is an empty array, so no events follow the start.
                           quill::Json live = {
                               {"id", "elsewhere"},
                               {"presetId", "p-deep"},
                               {"preset", document("Deep work", kDeep)},
                               {"run",
                                {{"startedAt", env.now - 600}, {"log", quill::Json::array()}}}};
                           // Must stand before seedPresets, whose saves read env.container(). The
                           // value goes through readRemoteLive, so the shot uses the same reader
                           // of the JSON form as the cloud code instead of a hand-built object.
                           env.extraOverrides.push_back(
                               quill::cloud::remoteLiveProvider.overrideWithValue(
                                   quill::cloud::readRemoteLive(live)));
                           seedPresets(env);
                           return homeShellAround(
                               env, new features::presets::PresetsScreen(env.container(), still()));
                       },
                   });

QUILL_GALLERY_SHOT(presetsTabEmpty,
                   {
                       .name = "presets-tab-empty",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Nothing is saved first, so the tab meets an empty store. That is a
                           // different state from the failed shot below, where the store gives no
                           // answer but an error.
                           return homeShellAround(
                               env, new features::presets::PresetsScreen(env.container(), still()));
                       },
                   });

QUILL_GALLERY_SHOT(
    presetsTabFailed,
    {
        .name = "presets-tab-failed",
        .build = [](GalleryEnv& env, int) -> QWidget* {
            // Replaces the list of presets with a stream that fails as soon as it is listened to.
            // The override goes in before the screen asks for the container, so the tab sees no
            // list at all, not even an empty one.
            env.extraOverrides.push_back(
                state::presetsProvider.overrideWith([](quill::platform::Ref&) {
                    return quill::platform::Stream<state::StoredPresets>([](auto sink) {
                        // A listener may come without an error handler, and calling an unset one
                        // would fail in its own way. make_exception_ptr wraps the error without
                        // throwing it here.
                        if (sink.onError)
                            sink.onError(std::make_exception_ptr(std::runtime_error("unreadable")));
                        // The stream sends nothing further, so there is nothing to cancel and an
                        // empty subscription will do.
                        return quill::platform::StreamSubscription();
                    });
                }));
            return homeShellAround(env,
                                   new features::presets::PresetsScreen(env.container(), still()));
        },
    });

// ---- The preset screen and its sheets

QUILL_GALLERY_SHOT(presetScreen,
                   {
                       .name = "preset",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The id of this one is not kept. It is there so that the store holds a
                           // second preset beside the one being shown.
                           save(env, document("Study block", kStudy, "PT2H"), "Study block", "plum",
                                "book");
                           // save waits for completion, so the id is usable at once by the screen
                           // built from it.
                           const std::string id = save(env, document("Deep work", kDeep),
                                                       "Deep work", "dusk", "typing");
                           return quill::app::makePresetScreen(env.container(), still(), id);
                       },
                   });

QUILL_GALLERY_SHOT(presetScreenTarget,
                   {
                       .name = "preset-with-target",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The target of 120 minutes stands against 100 minutes of steps, giving
                           // the screen a gap of 20 minutes to deal with.
                           const std::string id = save(env, document("Study block", kStudy, "PT2H"),
                                                       "Study block", "plum", "book");
                           return quill::app::makePresetScreen(env.container(), still(), id);
                       },
                   });

QUILL_GALLERY_SHOT(presetScreenUnreadable,
                   {
                       .name = "preset-unreadable",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The document is well-formed JSON, but "soon" is not an ISO 8601
                           // duration. It can therefore be parsed and handed to save, and the
                           // trouble surfaces when the steps are interpreted.
                           const std::string id = save(
                               env, document("Broken", R"([{"kind":"focus","duration":"soon"}])"),
                               "Broken", "rose", "none");
                           return quill::app::makePresetScreen(env.container(), still(), id);
                       },
                   });

// The preset page with its "More" sheet open: the sheet opens once the page holds
// its preset from the store, as the person's tap on "More" comes after it shows.
QWidget* openMoreOnceLoaded(GalleryEnv& env, features::presets::PresetScreen* screen) {
    // The condition does the work: openMore() returns null while there is no preset to show, so it
    // is tried again on the next check, and the first non-null result means the sheet is open.
    // That leaves nothing for the final action to do. Moving the call there would lose the retry.
    return whenReady(
        env, screen, [screen] { return screen->openMore() != nullptr; }, [] {});
}

QUILL_GALLERY_SHOT(presetMoreSheet,
                   {
                       .name = "sheet-preset-more",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           const std::string id = save(env, document("Deep work", kDeep),
                                                       "Deep work", "dusk", "typing");
                           // The hook's result is cast without a run-time check. This holds only
                           // as long as makePresetScreen returns a PresetScreen; a wrapper around
                           // it would make the cast undefined behaviour.
                           auto* screen = static_cast<features::presets::PresetScreen*>(
                               quill::app::makePresetScreen(env.container(), still(), id));
                           return openMoreOnceLoaded(env, screen);
                       },
                   });

QUILL_GALLERY_SHOT(presetMoreSheetGroup,
                   {
                       .name = "sheet-preset-more-group",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // Saved as an ordinary preset first, because save() passes a colour and
                           // an icon but no group. The group is added to the row in a second step.
                           const std::string id = save(env, document("Team sprint", kPomodoro),
                                                       "Team sprint", "rose", "flag");
                           // env and the id are parameters, not captures, so they live in the
                           // coroutine's frame. finishVoid waits for the end, which means the
                           // group is stored before the screen below is built.
                           finishVoid([](GalleryEnv* e, std::string pid) -> QCoro::Task<> {
                               const auto r = co_await e->db->preset(pid);
                               // Arguments are made before the wait: temporaries inside a co_await
                               // expression are not safe with every compiler.
                               quill::data::PresetsInsertOptions options;
                               // Both the id and the name of the group are set, so the sheet has a
                               // name to show without a list of groups being seeded.
                               options.groupId = std::optional<std::string>("g1");
                               options.groupName = std::optional<std::string>("Study club");
                               // Uses the same id as the row just read, and takes over its name,
                               // definition and both times, so that adding the group does not
                               // change when the preset appears to have been made or edited.
                               auto companion = quill::data::PresetsCompanion::insert(
                                   pid, r->name, r->definition, r->createdAt, r->updatedAt,
                                   options);
                               auto saving = e->db->savePreset(std::move(companion));
                               co_await std::move(saving);
                           }(&env, id));
                           auto* screen = static_cast<features::presets::PresetScreen*>(
                               quill::app::makePresetScreen(env.container(), still(), id));
                           return openMoreOnceLoaded(env, screen);
                       },
                   });

// ---- Start with a length

state::StoredPreset storedDeep(GalleryEnv& env) {
    // Goes through the store and back, so the how-long sheet receives a StoredPreset as the app
    // would load it, not one put together by hand.
    const std::string id = save(env, document("Deep work", kDeep), "Deep work", "dusk", "typing");
    // The subscription is held in a named variable so that the provider has a listener for the
    // whole wait. A discarded result would be gone before the loop begins. The callback is empty
    // because the loop polls for the value.
    auto keep = env.container().listen(state::presetProvider(id), [](const auto&) {});
    QElapsedTimer timer;
    timer.start();
    // The value arrives asynchronously, so settle() gives pending work a chance to run between
    // checks. kHangMs keeps a store that never answers from blocking the gallery for good.
    while (!env.container().read(state::presetProvider(id)).hasValue() &&
           timer.elapsed() < quill::testsupport::kHangMs)
        env.settle();
    // The preset is copied into the return value before `keep` is destroyed, so it does not depend
    // on the provider staying alive.
    return *env.container().read(state::presetProvider(id)).value();
}

// Common base of the how-long shots. `then` puts the finished sheet into the state a shot wants,
// and an empty function leaves it as it opens.
QWidget* howLong(GalleryEnv& env, std::function<void(features::presets::HowLongSheet*)> then) {
    const state::StoredPreset preset = storedDeep(env);
    // Taken after storedDeep and copied into the sheet's clock. The sheet thus sees one fixed
    // moment, and the end times in the picture do not drift while it is drawn.
    const double now = env.now;
    return withSheet(new Page(), [preset, now, then](const quill::ui::SheetHandle&) -> QWidget* {
        // The offered lengths are derived from the same preset that the sheet receives, so the
        // choices belong to its sequence.
        auto* sheet = new features::presets::HowLongSheet(
            quill::l10n::current(), preset,
            features::presets::offeredLengths(preset.definitionPtr()), [now] { return now; }, {});
        // A std::function may be empty, and calling an empty one throws. The call comes before the
        // sheet is returned, so its state is settled before it is placed over the page.
        if (then) then(sheet);
        return sheet;
    });
}

QUILL_GALLERY_SHOT(howLongSheet,
                   {
                       .name = "sheet-how-long",
                       .build = [](GalleryEnv& env, int) -> QWidget* { return howLong(env, {}); },
                   });

QUILL_GALLERY_SHOT(howLongLonger, {
                                      .name = "sheet-how-long-longer",
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          return howLong(
                                              env, [](features::presets::HowLongSheet* s) {
                                                  // Takes the last offered length from the sheet's own
                                                  // model, so it follows a change in how lengths are
                                                  // offered. It needs at least one length, as back()
                                                  // on an empty list is undefined.
                                                  s->pickLength(s->model().lengths().back());
                                              });
                                      },
                                  });

QUILL_GALLERY_SHOT(howLongEndBy, {
                                     .name = "sheet-how-long-end-by",
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         return howLong(env,
                                                        [](features::presets::HowLongSheet* s) {
                                                            // Sets the end as the time dialog would report it,
                                                            // without opening the dialog, which has a shot of
                                                            // its own.
                                                            s->applyEnd(QTime(13, 5));
                                                        });
                                     },
                                 });

QUILL_GALLERY_SHOT(howLongTooLate, {
                                       .name = "sheet-how-long-too-little-time",
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           return howLong(env,
                                                          [](features::presets::HowLongSheet* s) {
                                                              // The same call as in the end-by shot with 07:00 in
                                                              // place of 13:05, so the two pictures differ only in
                                                              // the end that was chosen.
                                                              s->applyEnd(QTime(7, 0));
                                                          });
                                       },
                                   });

QUILL_GALLERY_SHOT(endTimeSheet,
                   {
                       .name = "sheet-end-time",
                       .build = [](GalleryEnv&, int) -> QWidget* {
                           return withSheet(
                               new Page(), [](const quill::ui::SheetHandle&) -> QWidget* {
                                   // The locale is spelled out so that the time format does not
                                   // follow the machine's settings. British English writes times
                                   // on a 24 hour clock. 11:45 is a fixed value and owes nothing
                                   // to env, which this shot leaves unnamed.
                                   return new features::presets::EndTimeSheet(
                                       *quill::l10n::current(), QTime(11, 45),
                                       QLocale(QLocale::English, QLocale::UnitedKingdom), {});
                               });
                       },
                   });

// ---- Techniques and templates

QUILL_GALLERY_SHOT(techniques, {
                                   .name = "techniques",
                                   .widths = {460, 1240},
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       return new features::presets::TechniquesScreen(
                                           env.container(), still());
                                   },
                               });

QUILL_GALLERY_SHOT(techniqueSheet, {
                                       .name = "sheet-technique-how-it-works",
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           auto* screen = new features::presets::TechniquesScreen(
                                               env.container(), still());
                                           // Opened on the next turn of the event loop, when the
                                           // screen has been returned. With the screen as context,
                                           // the call is dropped if the screen is deleted before
                                           // then.
                                           QTimer::singleShot(0, screen, [screen] {
                                               screen->openHowItWorks("pomodoro");
                                           });
                                           return screen;
                                       },
                                   });

QUILL_GALLERY_SHOT(templateScreen, {
                                       .name = "template",
                                       .widths = {460, 1240},
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           // "pomodoro" is the same technique id that the
                                           // how-it-works sheet and the save screen's template
                                           // use.
                                           return new features::presets::TemplateScreen(
                                               env.container(), still(), "pomodoro");
                                       },
                                   });

QUILL_GALLERY_SHOT(templateNotFound, {
                                         .name = "template-not-found",
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             // An id that is meant to match no technique, which
                                             // brings out the not-found state. It must not be
                                             // given to a real technique later.
                                             return new features::presets::TemplateScreen(
                                                 env.container(), still(), "no-such-technique");
                                         },
                                     });

// ---- Save screen

QUILL_GALLERY_SHOT(saveScreen,
                   {
                       .name = "save",
                       .widths = {460, 1240},
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           // The first argument is empty because this draft has no stored preset
                           // behind it, unlike the card's draft below, which has "p1". The
                           // document comes straight from the engine's template, so the store
                           // needs no seeding.
                           const features::common::Draft draft(
                               std::nullopt, "Pomodoro",
                               quill::makeJson(quill::engine::buildTemplate("pomodoro")), "sea",
                               "timer");
                           return new features::presets::SaveScreen(env.container(), still(),
                                                                    draft);
                       },
                   });

// ---- The editor's preset card

features::presets::PresetCard::Inputs cardInputs(bool editable) {
    // The draft and the timeline are made from one document, so the card's text and its drawn
    // steps cannot disagree. It has 100 minutes of steps against a 120 minute target.
    const JsonPtr doc = quill::makeJson(document("Study block", kStudy, "PT2H"));
    return {.draft = features::common::Draft("p1", "Study block", doc, "plum", "book"),
            .timeline = quill::engine::expand(*doc),
            .editable = editable,
            .texts = quill::l10n::current()};
}

QUILL_GALLERY_SHOT(presetCardInline,
                   {
                       .name = "preset-card",
                       .widths = {460, 1240},
                       .height = 0,
                       .build = [](GalleryEnv&, int) -> QWidget* {
                           // Three cards are stacked in one picture, so the states can be compared
                           // side by side. The margins and gaps come from the inner column, as the
                           // page itself has none.
                           auto* page = new Page();
                           auto* column = new QWidget();
                           auto* l = new QVBoxLayout(column);
                           l->setContentsMargins(20, 16, 20, 16);
                           l->setSpacing(16);
                           features::presets::PresetCard::Inputs closed = cardInputs(true);
                           // A lambda that does nothing still counts as a set callback. It is the
                           // one input in which the first card differs from the second.
                           closed.onOpen = [] {};
                           l->addWidget(new features::presets::PresetCard(closed));
                           // The wide editor's fold, closed and open.
                           l->addWidget(new features::presets::PresetCard(cardInputs(true)));
                           auto* open = new features::presets::PresetCard(cardInputs(true));
                           // The third card has the same inputs as the second. Only this call
                           // separates them, so the pair shows the fold in both positions.
                           open->setOpen(true);
                           l->addWidget(open);
                           // The page becomes the parent of the column and so owns all three
                           // cards.
                           page->add(column);
                           return page;
                       },
                   });

QUILL_GALLERY_SHOT(presetCardSheet,
                   {
                       .name = "sheet-preset-card",
                       .build = [](GalleryEnv&, int) -> QWidget* {
                           return withSheet(
                               new Page(), [](const quill::ui::SheetHandle&) -> QWidget* {
                                   // Not editable, in contrast to the inline cards, and marked as
                                   // being in a sheet. The two flags are independent inputs, so
                                   // both are set here.
                                   features::presets::PresetCard::Inputs inputs = cardInputs(false);
                                   inputs.inSheet = true;
                                   return new features::presets::PresetCard(inputs);
                               });
                       },
                   });

}  // namespace
