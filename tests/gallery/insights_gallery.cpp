// The insights tab with the fixture profile's three months of history, in its
// one-column, side-column and two-column layouts, and with no history yet.
#include "gallery_registry.h"

#include "features/history/insight_cards.h"
#include "features/history/insights_screen.h"
#include "features/history/recap.h"
#include "features/history/session_screen.h"
#include "features/history/where_focus_went.h"
#include "features/tasks/run_tasks.h"
#include "l10n/l10n.h"
#include "state/settings_notifier.h"
#include "state/stored_preset.h"

#include <QVBoxLayout>

using namespace quill;

// The three widths stand for the three layouts, one column, side column and two columns, giving
// nine pictures over three themes. If a layout's breakpoint moves, check that each width still
// falls on its own side.
QUILL_GALLERY_SHOT(insightsTab, {
                                    .name = "insights",
                                    .widths = {460, 900, 1240},
                                    .height = 1100,
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        // Fills the database before the screen is built. The
                                        // loading itself is finished later, when renderShot
                                        // settles the env after showing the widget.
                                        env.seedProfile();
                                        return new features::history::HistoryScreen(env.container(),
                                                                                    {});
                                    },
                                });

QUILL_GALLERY_SHOT(insightsMonth, {
                                      .name = "insights-month",
                                      .widths = {460},
                                      .height = 1100,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          env.seedProfile();
                                          auto* screen = new features::history::HistoryScreen(
                                              env.container(), {});
                                          // Set before the widget is returned, and so before
                                          // renderShot shows it: the picture starts out in the
                                          // month range and never passes through the default one.
                                          screen->setRange(features::history::InsightsRange::month);
                                          return screen;
                                      },
                                  });

QUILL_GALLERY_SHOT(insightsEmpty, {
                                      .name = "insights-empty",
                                      .widths = {460},
                                      .height = 700,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          // Leaving out seedProfile is the whole point here. Each
                                          // picture has its own GalleryEnv, so the histories
                                          // seeded by the other shots can't show up.
                                          return new features::history::HistoryScreen(
                                              env.container(), {});
                                      },
                                  });

namespace {

// A session of the fixture's study preset with two rated rounds, a pause and tasks.
constexpr const char* kStudyRounds = R"({"format":"seq/1","sequence":[{"repeat":3,"body":[
    {"id":"f","kind":"focus","duration":"PT25M"},
    {"id":"b","kind":"short-break","duration":"PT5M"}]}]})";

// Adds one finished session with the id "rated" beside the seeded profile. Its times hang
// together: start, pause, end and ratings all follow from kStudyRounds, so changing that
// definition means working them out again.
void seedRatedSession(GalleryEnv& env) {
    // env.now counts seconds, so this is six hours before the gallery's now. The session is over
    // well before then, 5580 seconds after its start.
    const double start = env.now - 6 * 3600;
    // The pause begins 600 seconds in, during the first 25-minute focus, and lasts 780 - 600 = 180
    // seconds. std::to_string writes a double in plain decimals without an exponent, so both times
    // are valid JSON numbers.
    const std::string log = R"([{"type":"pause","at":)" + std::to_string(start + 600) +
                            R"(,"reason":"break"},{"type":"resume","at":)" +
                            std::to_string(start + 780) + "}]";
    // Three rounds of 25 + 5 minutes are 5400 seconds; with the pause of 180 the session ends at
    // start + 5580, having run its full length. Start and end are in seconds, whereas the integer
    // after the status is env.now in milliseconds.
    env.db->saveSession(data::SessionsCompanion::insert(
        "rated", "Exam study", kStudyRounds, start, log, "done",
        static_cast<int64_t>(env.now * 1000),
        {.presetId = std::string("study"), .endedAt = start + 5580}));
    // The keys count the steps of the unrolled sequence from zero: focus steps fall on 0, 2 and 4,
    // breaks on 1, 3 and 5. So all three focus rounds carry a rating: 4, 5 and 3. The session is
    // named by id, so it has to be saved first.
    env.db->setSessionReview("rated", std::string(R"({"ratings":{"0":4,"2":5,"4":3}})"));
    env.db->setSessionTasks("rated", std::optional<std::string>(R"({"t1":true})"));
}

}  // namespace

QUILL_GALLERY_SHOT(
    sessionScreen,
    {
        .name = "session",
        .widths = {460},
        .height = 1200,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            env.seedProfile();
            // Runs after seedProfile, because the session refers to the preset "study" by id, and
            // before the screen, which looks up "rated".
            seedRatedSession(env);
            platform::ProviderContainer* container = &env.container();
            features::history::SessionScreenHooks hooks;
            // The hook lets the session screen show tasks without this page building them up
            // front: it is handed the session and preset ids and returns a widget without a
            // parent. It captures the container pointer by value, as it may be called after the
            // builder has returned.
            hooks.tasks = [container](const std::string& session, const std::string& preset) {
                auto* part = new QWidget();
                auto* column = new QVBoxLayout(part);
                // No margins of its own, so the part lines up with whatever surrounds it in the
                // screen; only the 12 pixels between its two widgets are added.
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(12);
                column->addWidget(
                    new features::tasks::SessionTasksFact(*container, session, preset));
                column->addWidget(new features::tasks::SessionTasks(*container, session, preset));
                return part;
            };
            // The hooks go in as the last argument; the session-missing shot leaves them out, as
            // it has no session whose tasks could be shown.
            return new features::history::SessionScreen(*container, {}, "rated", {}, hooks);
        },
    });

QUILL_GALLERY_SHOT(sessionMissing, {
                                       .name = "session-missing",
                                       .widths = {460},
                                       .height = 300,
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           // This builder saves no session, so the id "gone"
                                           // matches nothing and the screen has to show its state
                                           // for an unknown session. A low height of 300 is enough
                                           // for that.
                                           return new features::history::SessionScreen(
                                               env.container(), {}, "gone", {});
                                       },
                                   });

QUILL_GALLERY_SHOT(whereFocusWent, {
                                       .name = "where-focus-went",
                                       .widths = {460},
                                       .height = 1300,
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           env.seedProfile();
                                           // Built just as in where-focus-went-last-week below,
                                           // except that the week isn't switched, so the two
                                           // pictures form a pair and share the height of 1300.
                                           return new features::history::WhereFocusWentScreen(
                                               env.container(), {});
                                       },
                                   });

QUILL_GALLERY_SHOT(recapSheet, {
                                   .name = "recap-sheet",
                                   .widths = {460},
                                   .height = 0,
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       // The braces value-initialize the row, so the fields not
                                       // assigned below are empty or zero and not random. It is
                                       // never written to the database; the summary is made from
                                       // it directly.
                                       data::SessionRow row{};
                                       row.id = "rated";
                                       row.presetId = std::string("study");
                                       row.presetName = "Exam study";
                                       row.preset = kStudyRounds;
                                       row.startedAt = env.now - 6 * 3600;
                                       // An empty event list means no pauses, unlike the session
                                       // of seedRatedSession.
                                       row.log = "[]";
                                       row.status = "done";
                                       // With no pause, the end is the bare length of the
                                       // sequence: 3 x (25 + 5) minutes = 90 minutes = 5400
                                       // seconds.
                                       row.endedAt = row.startedAt + 5400;
                                       // Only steps 0 and 2 are rated, so the third focus round,
                                       // step 4, shows how the sheet treats a round without a
                                       // rating.
                                       row.review = std::string(R"({"ratings":{"0":4,"2":5}})");
                                       // The row becomes a record first, and the summary is worked
                                       // out from that record as of env.now, which is after the
                                       // session's end.
                                       features::run::SessionSummary summary(
                                           state::SessionRecord::fromRow(row), env.now);
                                       // The sheet sits on a plain page with margins and is not
                                       // opened over a screen. The shot's height of 0 makes
                                       // renderShot measure this page at 460 pixels, so the
                                       // picture is as tall as the sheet needs.
                                       auto* page = new QWidget();
                                       auto* layout = new QVBoxLayout(page);
                                       layout->setContentsMargins(20, 24, 20, 24);
                                       layout->addWidget(new features::history::RecapSheet(
                                           env.container(), summary, {}));
                                       return page;
                                   },
                               });

QUILL_GALLERY_SHOT(whereFocusWentLastWeek, {
                                               .name = "where-focus-went-last-week",
                                               .widths = {460},
                                               .height = 1300,
                                               .build = [](GalleryEnv& env, int) -> QWidget* {
                                                   env.seedProfile();
                                                   auto* screen =
                                                       new features::history::WhereFocusWentScreen(
                                                           env.container(), {});
                                                   // Switches the week before the screen is first
                                                   // shown, so the picture holds last week's figures
                                                   // from the start.
                                                   screen->setLastWeek(true);
                                                   return screen;
                                               },
                                           });

// The whole tab at the narrow width, tall enough to show every card under the
// week card: when you focus best, how focused it felt, where focus went.
QUILL_GALLERY_SHOT(insightsCards, {
                                      .name = "insights-cards",
                                      .widths = {460},
                                      .height = 2600,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          // Same data and screen as the "insights" shot; the
                                          // height of 2600 in place of 1100 is what brings the
                                          // lower cards into the picture.
                                          env.seedProfile();
                                          return new features::history::HistoryScreen(
                                              env.container(), {});
                                      },
                                  });

// The cards alone with no history behind them: their notes.
QUILL_GALLERY_SHOT(insightCardsEmpty,
                   {
                       .name = "insight-cards-empty",
                       .widths = {460},
                       .height = 0,
                       .build = [](GalleryEnv&, int) -> QWidget* {
                           auto* page = new QWidget();
                           auto* layout = new QVBoxLayout(page);
                           layout->setContentsMargins(20, 24, 20, 24);
                           layout->setSpacing(16);
                           auto* best = new features::history::BestTimeCard(quill::l10n::current());
                           // Both cards are given empty values by hand, so no env or database is
                           // involved and the builder leaves its env parameter unnamed.
                           best->set({}, std::nullopt);
                           auto* felt = new features::history::RatingsCard(quill::l10n::current());
                           felt->set({});
                           layout->addWidget(best);
                           layout->addWidget(felt);
                           return page;
                       },
                   });

// A proposed change to the fixture's study preset, and the same once the preset
// is gone (only "Not now").
QUILL_GALLERY_SHOT(
    insightSuggestion,
    {
        .name = "insight-suggestion",
        .widths = {460, 1240},
        .height = 0,
        .build = [](GalleryEnv&, int) -> QWidget* {
            // This row stays in memory too. It has to carry the same id, "study", and name as the
            // suggestion below, which is meant to be about this preset.
            data::PresetRow row{};
            row.id = "study";
            row.name = "Exam study";
            row.definition = kStudyRounds;
            row.color = "plum";
            row.icon = "edit";
            row.dirty = false;
            const auto preset = state::StoredPreset::fromRow(row);
            const auto texts = l10n::current();
            // The wording is put together here, not computed by the rule. "25 min" agrees with the
            // PT25M focus of kStudyRounds, and "15 min" must be the same in the text and the
            // action. The unqualified history is quill::history, while the cards come from
            // features::history.
            history::FocusSuggestion suggestion{
                history::SuggestionRule::shorterFocus, "study",
                texts->suggestionShorterText("Exam study", "17 min", "15 min", "25 min"),
                texts->suggestionShorterAction("15 min"), std::nullopt};
            auto* page = new QWidget();
            auto* layout = new QVBoxLayout(page);
            layout->setContentsMargins(20, 24, 20, 24);
            layout->setSpacing(16);
            auto* card = new features::history::SuggestionCard(quill::l10n::current(), {}, {});
            card->set(suggestion, preset);
            auto* orphan = new features::history::SuggestionCard(quill::l10n::current(), {}, {});
            // The same suggestion again, but with no preset to apply it to, so the two cards
            // differ only through this argument.
            orphan->set(suggestion, std::nullopt);
            layout->addWidget(card);
            layout->addWidget(orphan);
            return page;
        },
    });

// The sessions shown as the calendar of this month: in the side column of the
// wide layout, and under the cards in one column.
QUILL_GALLERY_SHOT(insightsCalendar, {
                                         .name = "insights-calendar",
                                         .widths = {1240},
                                         .height = 1100,
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             env.seedProfile();
                                             auto* screen = new features::history::HistoryScreen(
                                                 env.container(), {});
                                             // Switches to the calendar before the first showing;
                                             // at 1240 pixels it lands in the side column.
                                             screen->chooseCalendar(true);
                                             return screen;
                                         },
                                     });

QUILL_GALLERY_SHOT(insightsCalendarNarrow,
                   {
                       .name = "insights-calendar-narrow",
                       .widths = {460},
                       .height = 3000,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           env.seedProfile();
                           auto* screen = new features::history::HistoryScreen(env.container(), {});
                           // At 460 pixels the calendar comes below all the cards, hence a height
                           // of 3000, which is 400 more than the insights-cards shot uses for the
                           // cards.
                           screen->chooseCalendar(true);
                           return screen;
                       },
                   });
