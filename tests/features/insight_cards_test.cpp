/*
 * Checks the insight cards twice, first alone with hand-made grids and then inside the history
 * screen on a store filled with sessions. The value tests pin the opacities and texts that the
 * cards draw from, and the card tests hand over figures with set() and read back the line, cells
 * and rows. The fixture fixes the clock and the time zone, saves sessions and ratings, and only
 * then builds the screen, so the four-week and eight-week windows give the same result on any day.
 * Taps are followed through recorded navigation calls and the stored settings.
 */
#include "features/history/insight_cards.h"
#include "features/common/draft.h"
#include "features/history/insights_screen.h"
#include "l10n/l10n.h"

#include "features_support.h"
#include "history/insights.h"
#include "screen_checks.h"
#include "state/settings_notifier.h"
#include "state/store_fixture.h"
#include "state/try_expand.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "util/format.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::history;
namespace qh = quill::history;

namespace {

// One focus period of 1500 seconds, which is also the default session length in addSession.
constexpr const char* kFocus25 =
    R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})";
// Focus 25 min, break 5 min, focus 25 min.
constexpr const char* kStudy = R"({"format":"seq/1","sequence":[
    {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"},
    {"kind":"focus","duration":"PT25M"}]})";

// Wednesday 9 December 2026, 12:00 in London (UTC in winter).
const double kWednesdayNoon =
    static_cast<double>(QDateTime(QDate(2026, 12, 9), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());

// Reads the time in the current zone, so it gives London seconds only while a ZoneGuard for London
// is in place, as it is inside the fixture's tests.
double localSeconds(QDate date, QTime time) {
    return static_cast<double>(QDateTime(date, time).toSecsSinceEpoch());
}

// Builds a grid from {weekday, part, sum of stars, number of ratings}. Weekdays run from 1 for
// Monday to 7, and 0 would index far outside the grid. Two entries for the same slot don't add up;
// the later one replaces the earlier.
qh::RatingsGrid ratingsOf(std::initializer_list<std::tuple<int, qh::DayPart, int, int>> cells) {
    qh::RatingsGrid grid{};
    for (const auto& [weekday, part, sum, count] : cells)
        grid[static_cast<size_t>(weekday - 1)][static_cast<size_t>(part)] = {sum, count};
    return grid;
}

// What a best-time row reads out: "<weekday> <part of day>, <rounds>, <rating>".
QString bestTimeName(const qh::BestTime& best) {
    // The average is dereferenced without a check, so `best` must hold at least one rating.
    const auto& t = *l10n::current();
    return t.insightsBestTimeLabel(util::weekdayName(best.weekday),
                                   qh::labelOf(best.part).toLower()) +
           QStringLiteral(", ") + t.historyRatedRounds(best.ratings.count) + QStringLiteral(", ") +
           t.historyRatingOf(qh::fmtRating(*best.ratings.average()));
}

QStringList bestTimeNames(const std::vector<qh::BestTime>& best) {
    QStringList out;
    for (const qh::BestTime& b : best) out << bestTimeName(b);
    return out;
}

// The rows `card` shows under its "Best times" heading, by what they read out.
QStringList shownBestTimes(QWidget* card) {
    // Finds the visible heading and walks its siblings in child order, collecting names from the
    // heading up to the next visible label. This relies on the rows being plain siblings between
    // those two labels. Without a visible heading the list stays empty, which is how a card
    // without best times reads.
    QStringList out;
    const QString heading = l10n::current()->historyBestTimes();
    for (auto* label : card->findChildren<ui::KitLabel*>()) {
        if (!label->isVisibleTo(card) || label->text() != heading) continue;
        bool after = false;
        for (QObject* sibling : label->parentWidget()->children()) {
            // Children can also be layouts or other plain objects, for which the cast gives null.
            auto* widget = qobject_cast<QWidget*>(sibling);
            if (!widget || !widget->isVisibleTo(card)) continue;
            if (widget == label) {
                after = true;
            } else if (after && qobject_cast<ui::KitLabel*>(widget)) {
                break;  // the caption below the rows
            } else if (after) {
                out << widget->accessibleName();
            }
        }
    }
    return out;
}

}  // namespace

TEST(InsightCardValues, Opacities) {
    struct Case {
        double cell, max, opacity;
    } const cells[] = {
        {0, 3600, 0},      {30, 3600, 0.15},  // a little focus next to a lot stays visible
        {1800, 3600, 0.5}, {3600, 3600, 1.0}, {10, 0, 0},
    };
    // The opacity is the cell's share of the largest cell, raised to 0.15 when there is any focus:
    // 30 of 3600 would be 0.008 and becomes 0.15. A maximum of 0 gives 0 instead of a division by
    // zero.
    for (const auto& c : cells)
        EXPECT_DOUBLE_EQ(timeCellOpacity(c.cell, c.max), c.opacity) << c.cell << " of " << c.max;

    struct Tile {
        double average, opacity;
    } const tiles[] = {{1.0, 0.15}, {1.4, 0.15}, {3.0, 0.5}, {4.5, 0.875}, {5.0, 1.0}};
    // Ratings from 1 to 5 are spread over 0 to 1 as (average - 1) / 4, with the same floor of
    // 0.15. So 4.5 gives 0.875, while 1.4 would give 0.1 and is raised.
    for (const auto& t : tiles)
        EXPECT_DOUBLE_EQ(ratingTileOpacity(t.average), t.opacity) << t.average;
}

TEST(InsightCardValues, RatingTexts) {
    using P = qh::DayPart;
    // A single rated round is too little for a "deepest" sentence, so the first caption ends after
    // the count. In the last case afternoon and night tie at 3.0 and the afternoon wins, although
    // the night's rating lies on an earlier weekday: the part of the day decides.
    struct Case {
        qh::RatingsGrid grid;
        QString caption;
        QString byPart;
    } const cases[] = {
        {ratingsOf({{2, P::evening, 4, 1}}), "Last 8 weeks, 1 rated round.",
         "Average focus rating by time of day. Morning not rated, Afternoon not rated, "
         "Evening 4.0 of 5, Night not rated."},
        // The morning wins over the evening; a tie would go to the earlier part.
        {ratingsOf({{1, P::morning, 9, 2}, {3, P::evening, 6, 2}}),
         "Last 8 weeks, 4 rated rounds. Your focus feels deepest in the morning: 4.5 of 5 on "
         "average.",
         "Average focus rating by time of day. Morning 4.5 of 5, Afternoon not rated, "
         "Evening 3.0 of 5, Night not rated."},
        {ratingsOf({{1, P::night, 6, 2}, {2, P::afternoon, 6, 2}}),
         "Last 8 weeks, 4 rated rounds. Your focus feels deepest in the afternoon: 3.0 of 5 on "
         "average.",
         "Average focus rating by time of day. Morning not rated, Afternoon 3.0 of 5, "
         "Evening not rated, Night 3.0 of 5."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(feltCaption(*l10n::current(), c.grid), c.caption);
        EXPECT_EQ(feltByPartLabel(*l10n::current(), c.grid), c.byPart);
    }
    EXPECT_EQ(feltByWeekdayLabel(*l10n::current(), ratingsOf({{1, P::morning, 9, 2}})),
              "By weekday. Monday 4.5 of 5, Tuesday not rated, Wednesday not rated, Thursday not "
              "rated, Friday not rated, Saturday not rated, Sunday not rated.");
}

TEST(InsightCards, BestTimeShowsANoteUntilAPartHasAMinute) {
    featuretest::InstantKit instant;
    BestTimeCard card(l10n::current());
    // The parts are judged one by one. Morning and afternoon hold 80 seconds together, but neither
    // reaches 60, so the note stays.
    qh::SecondsGrid grid{};
    grid[0][0] = 30;  // Monday morning
    grid[1][1] = 50;  // Tuesday afternoon
    card.set(grid, std::nullopt);
    EXPECT_TRUE(card.isEmptyNote());
    EXPECT_EQ(card.grid(), nullptr);

    // Lifts the morning over a minute with focus from two weekdays, 30 seconds on Monday and 40 on
    // Wednesday, so parts are summed over the week.
    grid[2][0] = 40;  // the morning now holds 70 s
    card.set(grid, qh::TopPreset{"Deep work", 120});
    ASSERT_FALSE(card.isEmptyNote());
    ASSERT_NE(card.grid(), nullptr);
    EXPECT_EQ(
        *card.line(),
        "Most of your focus is in the morning, 05:00 to 12:00. Deep work gets the most: 2 min.");
    // Cells against the largest (50 s): a third stays at its share, an empty one is bare.
    EXPECT_DOUBLE_EQ(card.grid()->opacityAt(2, qh::DayPart::afternoon), 1.0);
    // Monday morning has 30 of the largest cell's 50 seconds.
    EXPECT_DOUBLE_EQ(card.grid()->opacityAt(1, qh::DayPart::morning), 0.6);
    EXPECT_DOUBLE_EQ(card.grid()->opacityAt(1, qh::DayPart::night), 0);

    // Handing new figures re-texts the card and keeps its grid.
    TimeGrid* kept = card.grid();
    // An hour on Monday night becomes the new largest cell. Monday morning's 30 seconds then fall
    // to the floor of 0.15, which shows that the kept grid was given the new figures.
    grid[0][3] = 3600;
    // Without a top preset the line drops its second sentence.
    card.set(grid, std::nullopt);
    EXPECT_EQ(card.grid(), kept);
    EXPECT_EQ(*card.line(), "Most of your focus is in the night, 22:00 to 05:00.");
    EXPECT_DOUBLE_EQ(kept->opacityAt(1, qh::DayPart::morning), 0.15);
}

TEST(InsightCards, RatingsCardTable) {
    featuretest::InstantKit instant;
    using P = qh::DayPart;
    // `best` lists the expected rows in display order. Monday leads with 5.0. Wednesday evening
    // and Tuesday morning tie at 4.0, and Wednesday comes first with three ratings against two.
    // Friday night, at 2.0, is left out.
    struct Case {
        const char* name;
        qh::RatingsGrid grid;
        bool empty;
        std::vector<qh::BestTime> best;
    } const cases[] = {
        {"nothing rated", {}, true, {}},
        // One rating in one slot: bars and tiles, no best times (a slot needs two).
        {"single", ratingsOf({{4, P::afternoon, 5, 1}}), false, {}},
        {"three best of four",
         ratingsOf({{1, P::morning, 10, 2},
                    {2, P::morning, 8, 2},
                    {3, P::evening, 12, 3},
                    {5, P::night, 4, 2}}),
         false,
         {{1, P::morning, {10, 2}}, {3, P::evening, {12, 3}}, {2, P::morning, {8, 2}}}},
    };
    for (const auto& c : cases) {
        // A fresh card for each case, so no rows from the previous grid can be counted.
        RatingsCard card(l10n::current());
        card.set(c.grid);
        EXPECT_EQ(card.isEmptyNote(), c.empty) << c.name;
        EXPECT_EQ(shownBestTimes(&card), bestTimeNames(c.best)) << c.name;
        if (!c.empty) {
            EXPECT_EQ(card.caption(), feltCaption(*l10n::current(), c.grid)) << c.name;
        }
    }

    RatingsCard card(l10n::current());
    // Tiles go by weekday alone and need just one rating, unlike the best times.
    card.set(ratingsOf({{1, P::morning, 5, 1}, {7, P::night, 1, 1}}));
    ASSERT_NE(card.tiles(), nullptr);
    EXPECT_DOUBLE_EQ(card.tiles()->opacityAt(1), 1.0);   // 5.0: full
    EXPECT_DOUBLE_EQ(card.tiles()->opacityAt(7), 0.15);  // 1.0: the floor
    EXPECT_DOUBLE_EQ(card.tiles()->opacityAt(3), 0);     // not rated
}

TEST(InsightCards, SuggestionCardOpensThePresetOrTheEditor) {
    featuretest::InstantKit instant;
    std::vector<QString> pushed;
    std::vector<std::pair<QString, std::any>> withExtra;
    features::common::Navigation nav;
    // The callbacks hold references to the vectors above, which are declared before the card so
    // that they outlive it.
    nav.push = [&](const QString& l) { pushed.push_back(l); };
    nav.pushExtra = [&](const QString& l, std::any extra) { withExtra.emplace_back(l, extra); };
    int dismissed = 0;
    SuggestionCard card(l10n::current(), nav, [&](const qh::FocusSuggestion& s) {
        EXPECT_EQ(s.key(), "shorterFocus:p1");
        ++dismissed;
    });

    // The last field is the changed document. It starts out empty, which sends the action to the
    // preset page instead of the editor.
    qh::FocusSuggestion suggestion{qh::SuggestionRule::shorterFocus, "p1", "Try shorter focus?",
                                   "Try 15 min focus", std::nullopt};
    const auto preset = featuretest::preset(kStudy);

    // Without a new document the action opens the preset.
    card.set(suggestion, preset);
    EXPECT_NE(featuretest::shownControl(&card, suggestion.action), nullptr);
    auto buttons = card.findChildren<ui::SecondaryButton*>();
    ASSERT_EQ(buttons.size(), 1);
    featuretest::tap(buttons.front());
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed.front(), "/preset/p1");

    // With one it opens the editor on the changed document; nothing is saved here.
    suggestion.definition = Json::parse(kFocus25);
    card.set(suggestion, preset);
    // findChildren also returns hidden children and those still waiting for deletion, so the card
    // settles before its buttons are counted again.
    featuretest::settle();
    buttons = card.findChildren<ui::SecondaryButton*>();
    ASSERT_EQ(buttons.size(), 1);
    featuretest::tap(buttons.front());
    ASSERT_EQ(withExtra.size(), 1u);
    EXPECT_EQ(withExtra.front().first, "/edit");
    // The pointer form of any_cast gives null for a wrong type, so a mismatch fails the next check
    // instead of throwing.
    const auto* draft = std::any_cast<features::common::Draft>(&withExtra.front().second);
    ASSERT_NE(draft, nullptr);
    // The draft keeps the preset's id, so the editor works on p1 rather than on a new preset.
    EXPECT_EQ(draft->id(), std::optional<std::string>("p1"));
    EXPECT_EQ(draft->definition(), Json::parse(kFocus25));

    // A suggestion whose preset is gone offers only "Not now".
    card.set(suggestion, std::nullopt);
    featuretest::settle();
    EXPECT_EQ(featuretest::shownControl(&card, suggestion.action), nullptr);
    EXPECT_TRUE(card.findChildren<ui::SecondaryButton*>().isEmpty());
    const auto quiet = card.findChildren<ui::QuietButton*>();
    ASSERT_EQ(quiet.size(), 1);
    featuretest::tap(quiet.front());
    EXPECT_EQ(dismissed, 1);
}

// ---- On the insights tab ----

namespace {

// Store, fixed clock and London time for the tests on the whole screen. Sessions and ratings go in
// first, then screen() builds the view and waits until it has read them.
class InsightCardsFixture : public StoreFixture {
protected:
    InsightCardsFixture() { now = kWednesdayNoon; }

    // Saves a finished session that ran `length` seconds from `start`. The defaults describe an
    // uninterrupted 25-minute focus with an empty log and no link to a preset; suggestions about a
    // preset need `presetId` and a log.
    void addSession(const std::string& id, double start, const char* preset = kFocus25,
                    std::optional<std::string> presetId = std::nullopt, std::string log = "[]",
                    double length = 1500) {
        wait(db->saveSession(data::SessionsCompanion::insert(
            id, "Deep work", preset, start, log, "done", 1,
            {.presetId = presetId, .endedAt = std::optional<double>(start + length)})));
    }
    // Writes a review such as {"ratings":{"0":4}}. The key 0 suits the rated sessions here, which
    // have a single focus period.
    void rate(const std::string& id, int stars) {
        wait(db->setSessionReview(id, R"({"ratings":{"0":)" + std::to_string(stars) + "}}"));
    }

    std::unique_ptr<HistoryScreen> screen(int width = 460) {
        features::common::Navigation nav;
        nav.push = [this](const QString& l) { pushed.push_back(l); };
        // Both kinds of navigation land in one list and the extra is dropped, so a test can tell
        // where a tap led but not with which draft.
        nav.pushExtra = [this](const QString& l, std::any) { pushed.push_back(l); };
        auto s = std::make_unique<HistoryScreen>(container(), nav);
        s->resize(width, 900);
        s->show();
        settleStore();
        return s;
    }
    void settleStore() {
        // Each round waits for a settings read to finish and then lets the widgets react. A
        // reaction may start another read, so one round might stop halfway through such a chain.
        for (int round = 0; round < 4; ++round) {
            auto barrier = db->readSettings();
            spinUntil([&] { return barrier.isFinished(); });
            featuretest::settle();
        }
    }

    // Put in place before a test body runs, so localSeconds() there sees London time.
    // kWednesdayNoon is worked out earlier, at program start, and therefore names UTC itself.
    ZoneGuard zone{"Europe/London"};
    featuretest::InstantKit instant;
    std::vector<QString> pushed;
};

}  // namespace

TEST_F(InsightCardsFixture, TheCardsReadTheLastFourAndEightWeeks) {
    // Monday 7 and Monday 30 November mornings, Tuesday 8 December afternoon; a
    // rated morning of 1 October is older than 8 weeks and a night of 1 November
    // older than 4 weeks.
    addSession("mon", localSeconds(QDate(2026, 12, 7), QTime(9, 0)));
    // Nine days before the fixed clock, so it falls in both windows and shares the Monday morning
    // cell with "mon".
    addSession("mon-before", localSeconds(QDate(2026, 11, 30), QTime(9, 0)));
    addSession("tue", localSeconds(QDate(2026, 12, 8), QTime(14, 0)));
    addSession("night", localSeconds(QDate(2026, 11, 1), QTime(23, 0)));
    addSession("old", localSeconds(QDate(2026, 10, 1), QTime(9, 0)));
    rate("mon", 4);
    rate("mon-before", 5);
    rate("tue", 2);
    rate("old", 1);
    auto s = screen();
    BestTimeCard* best = featuretest::shownPart<BestTimeCard>(s.get());
    ASSERT_NE(best, nullptr);
    ASSERT_FALSE(best->isEmptyNote());
    // Three sessions of 1500 seconds make 4500, or 1 h 15. The night of 1 November would have
    // added 25 minutes.
    EXPECT_EQ(*best->line(),
              "Most of your focus is in the morning, 05:00 to 12:00. Deep work gets the most: "
              "1 h 15.");
    const TimeGrid* grid = best->grid();
    EXPECT_DOUBLE_EQ(grid->opacityAt(1, qh::DayPart::morning), 1.0);
    // Monday morning holds two sessions, 3000 seconds, and Tuesday afternoon one, so its share is
    // half.
    EXPECT_DOUBLE_EQ(grid->opacityAt(2, qh::DayPart::afternoon), 0.5);
    EXPECT_DOUBLE_EQ(grid->opacityAt(7, qh::DayPart::night), 0);

    RatingsCard* ratings = featuretest::shownPart<RatingsCard>(s.get());
    ASSERT_NE(ratings, nullptr);
    ASSERT_FALSE(ratings->isEmptyNote());
    // Monday morning has 4 + 5 = 9 stars from two ratings. Tuesday has a single rating, too few
    // for a best time, yet it counts among the three rated rounds in the caption.
    EXPECT_EQ(shownBestTimes(ratings),
              bestTimeNames({qh::BestTime{1, qh::DayPart::morning, {9, 2}}}));
    // Had the one star of 1 October been included, the morning would average 10 / 3, about 3.3,
    // instead of 4.5.
    EXPECT_EQ(ratings->caption(),
              "Last 8 weeks, 3 rated rounds. Your focus feels deepest in the morning: 4.5 of 5 on "
              "average.");
}

TEST_F(InsightCardsFixture, ASuggestionIsOfferedAndPutAside) {
    wait(db->savePreset(data::PresetsCompanion::insert("p1", "Study", kStudy, 1, 1)));
    // Three sessions that moved on from both focus periods after 17 minutes.
    for (int i = 0; i < 3; ++i) {
        const double start = kWednesdayNoon - (i + 1) * 86400.0;
        // Traces both focus periods: 1020 seconds is 17 minutes into the first, the 300-second
        // break then ends at 1320, and 17 more minutes lead to 2340, where the session also ends.
        const std::string log = R"([{"type":"advance","at":)" + std::to_string(start + 1020) +
                                R"(},{"type":"advance","at":)" + std::to_string(start + 2340) +
                                R"(},{"type":"end","at":)" + std::to_string(start + 2340) + "}]";
        addSession("s" + std::to_string(i), start, kStudy, "p1", log, 2340);
    }
    auto s = screen();
    ASSERT_TRUE(s->suggestion());
    EXPECT_EQ(s->suggestion()->key(), "shorterFocus:p1");
    ui::Pressable* action = featuretest::shownControl(s.get(), s->suggestion()->action);
    ASSERT_NE(action, nullptr) << "the card shows with its action";
    action->activate();
    ASSERT_EQ(pushed.size(), 1u);
    // The editor route, not "/preset/p1", shows that this suggestion came with a changed document.
    EXPECT_EQ(pushed.front(), "/edit");

    // Moves the clock on by a minute, so the time stored with the dismissal can be told apart from
    // the time the screen was built.
    now = kWednesdayNoon + 60;
    auto* card = featuretest::shownPart<SuggestionCard>(s.get());
    ASSERT_NE(card, nullptr);
    ui::Pressable* notNow = featuretest::shownControl(card, l10n::current()->commonNotNow());
    ASSERT_NE(notNow, nullptr);
    notNow->activate();
    // The dismissal reaches the settings asynchronously, so the test waits for it there before
    // checking what the screen shows.
    ASSERT_TRUE(spinUntil(
        [&] { return !container().read(state::settingsProvider)->dismissedSuggestions.empty(); }));
    settleStore();
    const auto& dismissed = container().read(state::settingsProvider)->dismissedSuggestions;
    ASSERT_EQ(dismissed.size(), 1u);
    EXPECT_EQ(dismissed.front(), (std::pair<std::string, double>{"shorterFocus:p1", now}));
    EXPECT_FALSE(s->suggestion());
    // Once the dismissal is stored, the screen takes the card away without being rebuilt.
    EXPECT_EQ(featuretest::shownPart<SuggestionCard>(s.get()), nullptr);
}
