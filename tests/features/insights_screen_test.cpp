/*
 * Checks the session history screen at two levels. The plain tests feed fixed inputs to the pure
 * functions for layout, range start, bar heights and the week card, and compare the results. The
 * fixture tests save sessions in a test store, build a real screen over it and then read its
 * figures, widgets and recorded navigation. Loads are asynchronous, so a test that writes after
 * the screen is built lets the store settle before it reads again. Dates are local, so a zone
 * guard must be in force before they are made.
 */
#include "features/history/insights_screen.h"
#include "features/history/insights_model.h"
#include "history/week_streak.h"

#include "features/screen_checks.h"
#include "features_support.h"
#include "l10n/l10n.h"
#include "state/app_settings.h"
#include "state/settings_notifier.h"
#include "state/store_fixture.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/strip_model.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace quill;
using namespace quill::features::history;

namespace {

// One focus of 25 minutes, which is 1500 seconds: the default length in addSession and the total a
// finished strip must show.
constexpr const char* kFocus25 =
    R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})";

// Wednesday 9 December 2026, 12:00 in London (UTC in winter).
const double kWednesdayNoon =
    static_cast<double>(QDateTime(QDate(2026, 12, 9), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());

// A QDateTime made without a zone uses the local one, so the result depends on the zone guard in
// force at the call. Call it from a test body, where the fixture's zone is already set.
double localSeconds(QDate date, QTime time) {
    return static_cast<double>(QDateTime(date, time).toSecsSinceEpoch());
}

// Shared ground for the screen tests: a fixed noon, the London zone, and two logs of where the
// screen asked to navigate.
class InsightsFixture : public StoreFixture {
protected:
    // The constant was built in UTC during static initialisation, before any zone guard existed,
    // so the machine's own zone cannot shift it.
    InsightsFixture() { now = kWednesdayNoon; }

    // Saves one session whose plan is the 25 minute focus whatever its length. Only the end time
    // follows the length, so 600 with status "ended" gives a session that stopped 10 minutes into
    // its plan.
    void addSession(const std::string& id, double start, const char* status = "done",
                    double length = 1500) {
        wait(db->saveSession(
            data::SessionsCompanion::insert(id, "Deep work " + id, kFocus25, start, "[]", status, 1,
                                            {.endedAt = std::optional<double>(start + length)})));
    }

    // Builds a screen, shows it and waits for its loads, so a caller can read figures and rows at
    // once. The navigation callbacks hold this fixture's pointer, so the screen must not outlive
    // the test.
    std::unique_ptr<HistoryScreen> screen(int width = 460) {
        features::common::Navigation nav;
        nav.go = [this](const QString& l) { went.push_back(l); };
        nav.push = [this](const QString& l) { pushed.push_back(l); };
        auto s = std::make_unique<HistoryScreen>(container(), nav);
        s->resize(width, 900);
        s->show();
        settleStore();
        return s;
    }
    // Lets every load asked so far answer (a read queued behind them finishes last).
    void settleStore() {
        // One barrier covers the loads asked before it. An answer may make the screen ask for
        // more, and those need a later barrier, hence several rounds with the event loop settled
        // after each.
        for (int round = 0; round < 4; ++round) {
            auto barrier = db->readSettings();
            spinUntil([&] { return barrier.isFinished(); });
            featuretest::settle();
        }
    }

    // Held for the whole test, because session starts, day boundaries and range starts are all
    // worked out in local time.
    ZoneGuard zone{"Europe/London"};
    featuretest::InstantKit instant;
    std::vector<QString> went;
    std::vector<QString> pushed;
};

// Keeps the widgets that are not hidden themselves and whose direct parent is not hidden either.
// Ancestors further up are not looked at.
template <class T>
QList<T*> visible(QWidget* root) {
    QList<T*> out;
    for (auto* w : root->findChildren<T*>())
        if (!w->isHidden() && w->parentWidget() && !w->parentWidget()->isHidden()) out << w;
    return out;
}

// How the screen sets out its parts, as a person sees them: the sessions below the
// cards (column) or beside them, with the cards in one column (side) or two (wide).
// None while a part to place is not shown.
std::optional<InsightsLayout> shownLayout(HistoryScreen* s) {
    // Positions are read below, so pending layout work has to finish first.
    featuretest::settle();
    const auto& t = *l10n::current();
    QWidget* range = featuretest::shownControl(s, t.historyLast7Days());
    QWidget* sessions = featuretest::shownControl(s, t.historyViewList());
    QWidget* best = featuretest::shownPart<BestTimeCard>(s);
    if (!range || !sessions || !best) return std::nullopt;
    // The three parts may sit in different parents, so their rectangles are brought into the
    // screen's coordinates before they are compared.
    auto at = [s](QWidget* w) { return QRect(w->mapTo(s, QPoint(0, 0)), w->size()); };
    // Sessions that begin left of the range control's right edge lie under it, which means one
    // column. Otherwise they stand beside the cards, and the best time card tells the rest: to the
    // right of the range control means two columns of cards, under it means one.
    if (at(sessions).left() < at(range).right()) return InsightsLayout::column;
    return at(best).left() > at(range).right() ? InsightsLayout::wide : InsightsLayout::side;
}

}  // namespace

// Takes both sides of each switch: 759 is still column and 760 already side, 1079 is still side
// and 1080 already wide.
TEST(InsightsLayout, WidthTable) {
    struct Case {
        int width;
        InsightsLayout layout;
    } const cases[] = {
        {360, InsightsLayout::column}, {759, InsightsLayout::column}, {760, InsightsLayout::side},
        {1079, InsightsLayout::side},  {1080, InsightsLayout::wide},  {1600, InsightsLayout::wide},
    };
    for (const auto& c : cases) EXPECT_EQ(insightsLayoutFor(c.width), c.layout) << c.width;
}

// Today counts as one of the days, so a week from 9 December goes back six days to the 3rd, and a
// month goes back 29 to 10 November. The time of day must not matter, hence midnight and 23:59
// among the cases. Going back 6 times 24 hours from midnight on 27 October would land at 01:00 on
// the 21st, because the clocks change between them.
TEST(InsightsRanges, StartAtLocalMidnightByCalendarDays) {
    ZoneGuard zone("Europe/London");
    struct Case {
        QDateTime today;
        InsightsRange range;
        QDateTime start;
    } const cases[] = {
        {QDateTime(QDate(2026, 12, 9), QTime(12, 0)), InsightsRange::week,
         QDateTime(QDate(2026, 12, 3), QTime(0, 0))},
        {QDateTime(QDate(2026, 12, 9), QTime(0, 0)), InsightsRange::month,
         QDateTime(QDate(2026, 11, 10), QTime(0, 0))},
        // Across the end of summer time: still calendar days, local midnight.
        {QDateTime(QDate(2026, 10, 27), QTime(23, 59)), InsightsRange::week,
         QDateTime(QDate(2026, 10, 21), QTime(0, 0))},
        {QDateTime(QDate(2026, 3, 1), QTime(8, 0)), InsightsRange::month,
         QDateTime(QDate(2026, 1, 31), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rangeStartOf(c.today, c.range), c.start)
            << c.today.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(rangeDays(InsightsRange::week), 7);
    EXPECT_EQ(rangeDays(InsightsRange::month), 30);
}

// Weeks with schedules and a change of the clocks on their Sunday, read at noon and
// in the evening of every day: the card has one circle a day, its figure counts
// what its circles show, and the sentence's "to go" counts in the figure's unit.
TEST(WeekCard, OneCircleADayAndFiguresThatAgreeAcrossAWeek) {
    ZoneGuard zone("Europe/Berlin");
    const QDate monday(2026, 10, 19);  // summer time ends on Sunday the 25th
    // The days are a bit mask with Monday in the lowest bit: 127 sets all seven, and 30 is 2 + 4 +
    // 8 + 16, Tuesday to Friday. The minute counts from midnight, so 9 * 60 is 09:00. The preset
    // is the one the sessions below carry.
    auto schedule = [](const char* id, int64_t days, int64_t minute) {
        data::ScheduleRow row{};
        row.id = id;
        row.presetId = "p1";
        row.days = days;
        row.minute = minute;
        row.start = "ask";
        row.createdAt = QDateTime(QDate(2026, 10, 1), QTime(8, 0)).toMSecsSinceEpoch();
        return row;
    };
    struct Scenario {
        const char* name;
        std::vector<data::ScheduleRow> schedules;
        std::vector<std::pair<int, QTime>> starts;  // day of the week from 0, start
    } const scenarios[] = {
        // Every day at 09:00 and Tuesday to Friday also at 18:00: nine and more
        // planned sessions, two on some days. Wednesday's session comes too early
        // to keep anything.
        {"two schedules",
         {schedule("morning", 127, 9 * 60), schedule("evening", 30, 18 * 60)},
         {{0, QTime(9, 0)}, {1, QTime(9, 5)}, {1, QTime(18, 0)}, {2, QTime(7, 0)}}},
        // Tuesday to Friday at 18:00, kept on Tuesday and Thursday.
        {"evenings", {schedule("evening", 30, 18 * 60)}, {{1, QTime(18, 0)}, {3, QTime(18, 10)}}},
    };
    const auto en = l10n::current();
    // Collects which kinds of figure came up, for the check after the loops.
    std::set<bool> modes;
    for (const Scenario& scenario : scenarios) {
        for (int day = 0; day < 7; ++day) {
            // The 18:00 schedule is still ahead at noon and has passed by 20:00, so both states of
            // a day are read.
            for (const QTime time : {QTime(12, 0), QTime(20, 0)}) {
                const QDateTime now(monday.addDays(day), time);
                std::vector<quill::history::KeepCandidate> candidates;
                std::map<QDate, double> byDay;
                for (size_t i = 0; i < scenario.starts.size(); ++i) {
                    const QDateTime start(monday.addDays(scenario.starts[i].first),
                                          scenario.starts[i].second);
                    // A session exists for this moment once its 25 minutes are over. The one on
                    // Tuesday at 18:00 ends at 18:25, so it is missing at noon and present at
                    // 20:00.
                    if (start.addSecs(1500) > now) continue;
                    candidates.push_back({static_cast<double>(start.toSecsSinceEpoch()), "p1",
                                          "s" + std::to_string(i)});
                    // Seconds add up per date, so two sessions on Tuesday give 3000 under one key.
                    byDay[start.date()] += 1500;
                }
                // The plan and the focus per day come from the same sessions, and both go into the
                // streak that the card is made from.
                const auto planned = quill::history::plannedSessionsOf(
                    scenario.schedules, candidates, quill::history::weekOf(now),
                    quill::history::weekOf(now).addDays(7), {"p1"});
                const auto streak = quill::history::weekStreak(byDay, now, planned);
                const WeekCardView view = weekCardView(streak);
                const std::string at =
                    std::string(scenario.name) + " " + now.toString(Qt::ISODate).toStdString();
                modes.insert(view.planMode);

                // Stops here on a wrong count, since the loop below indexes seven circles.
                ASSERT_EQ(view.dots.size(), 7u) << at;
                // A set of weekdays, so a day with two kept sessions still stands for one filled
                // circle.
                std::set<int> keptDays;
                for (const auto& p : streak.planned)
                    if (p.sessionId) keptDays.insert(p.date.dayOfWeek());
                for (int d = 1; d <= 7; ++d) {
                    // Qt numbers the days from 1 for Monday to 7 for Sunday, while the vector
                    // starts at 0.
                    const WeekDot& dot = view.dots[static_cast<size_t>(d - 1)];
                    EXPECT_EQ(dot.weekday, d) << at;
                    // Today itself is not in the future, even at noon with a session still planned
                    // for the evening.
                    EXPECT_EQ(dot.future, d > now.date().dayOfWeek()) << at;
                    // With a plan, a circle is filled by a kept planned session. Without one, it
                    // is filled by the streak's own mark for that day.
                    const bool shown = view.planMode ? keptDays.contains(d)
                                                     : streak.days[static_cast<size_t>(d - 1)];
                    EXPECT_EQ(dot.filled, shown) << at << " day " << d;
                }
                EXPECT_LE(view.done, view.soFar) << at;
                // The figure's unit changes with the mode: planned sessions in one, days in the
                // other. Without a plan, the days so far are today's weekday number, 3 on a
                // Wednesday.
                if (view.planMode) {
                    EXPECT_EQ(view.done, streak.plannedDone()) << at;
                    EXPECT_EQ(view.soFar, streak.plannedSoFar()) << at;
                } else {
                    EXPECT_EQ(view.done, streak.focusDays()) << at;
                    EXPECT_EQ(view.soFar, now.date().dayOfWeek()) << at;
                }
                if (!streak.thisWeekCounts()) {
                    // The goal is four fifths of the plan, rounded down by the integer division
                    // but at least 1. With 4 planned, 16 / 5 gives 3, so one session done leaves
                    // 2. Multiplying first matters, as 4 / 5 alone would be 0.
                    const int need =
                        std::max(1, streak.plan().planned * 4 / 5) - streak.plannedDone();
                    // Without a plan the goal is three focus days, so the remainder is counted in
                    // days.
                    const QString left = view.planMode ? en->insightsPlannedSessions(need)
                                                       : en->insightsDays(3 - streak.focusDays());
                    const QString line = quill::history::streakLine(streak);
                    // The sentence has more than one wording, so either ending is accepted as long
                    // as the amount and unit before it are right.
                    EXPECT_TRUE(line.contains(left + " more") || line.contains(left + " to go"))
                        << at << ": " << line.toStdString();
                }
            }
        }
    }
    // Without this, scenarios that gave one mode alone would pass while the other branch was never
    // run.
    EXPECT_EQ(modes, (std::set<bool>{false, true})) << "both kinds of figure were read";
}

// The longest day gets 96 and the others a share of it: 1800 of 3600 gives 48. A day with no focus
// stays at 2, also when every day is zero and there is no longest day to divide by. One second
// against 100000 would be far below a pixel and is raised to 3, so it still differs from an empty
// day.
TEST(InsightsChart, BarHeights) {
    struct Case {
        std::vector<double> perDay;
        std::vector<double> heights;
    } const cases[] = {
        {{0, 0, 0}, {2, 2, 2}},
        {{0, 3600, 1800}, {2, 96, 48}},
        {{1, 100000}, {3, 96}},  // a tiny day keeps 3 px
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(barHeights(c.perDay), c.heights);
}

// The button must replace the route through go, not push onto it, so the log checked is went.
TEST_F(InsightsFixture, AnEmptyHistoryOffersToStartASession) {
    auto s = screen();
    EXPECT_TRUE(s->isEmptyState());
    const auto buttons = s->findChildren<ui::PrimaryButton*>();
    ASSERT_EQ(buttons.size(), 1);
    featuretest::tap(buttons.front());
    ASSERT_EQ(went.size(), 1u);
    EXPECT_EQ(went.front(), QStringLiteral("/focus"));
}

TEST_F(InsightsFixture, RangeFiguresCountSessionsOfTheRangeAndSplitFocusByDay) {
    // Two in range; one started at 23:50 the evening before the range starts,
    // so only its focus after midnight falls in the range.
    addSession("a", localSeconds(QDate(2026, 12, 9), QTime(9, 0)));
    addSession("b", localSeconds(QDate(2026, 12, 5), QTime(14, 0)));
    addSession("c", localSeconds(QDate(2026, 12, 2), QTime(23, 50)));
    auto s = screen();
    ASSERT_FALSE(s->isEmptyState());
    const auto& f = s->figures();
    // This count goes by the start of a session, so the one begun on 2 December is left out
    // although part of its focus is in the range.
    EXPECT_EQ(f.inRange, 2);
    ASSERT_EQ(f.perDay.size(), 7u);
    // From 23:50, 25 minutes run to 00:15, which leaves 15 of them on the first day of the range.
    EXPECT_DOUBLE_EQ(f.perDay.front(), 15 * 60);  // 3 December: 00:00 to 00:15
    EXPECT_DOUBLE_EQ(f.perDay.back(), 25 * 60);
    EXPECT_DOUBLE_EQ(f.focusTotal, (15 + 25 + 25) * 60);

    // The figures are read straight after this with no settling, so the new range has to be worked
    // out before the call returns. The month reaches back past 2 December, so the third session
    // now counts and its full 25 minutes bring the total to 75.
    s->setRange(InsightsRange::month);
    EXPECT_EQ(s->figures().perDay.size(), 30u);
    EXPECT_EQ(s->figures().inRange, 3);
    EXPECT_DOUBLE_EQ(s->figures().focusTotal, 75 * 60);
    const auto charts = s->findChildren<DayChart*>();
    ASSERT_FALSE(charts.empty());
    EXPECT_EQ(charts.back()->height(), 100);
}

TEST_F(InsightsFixture, TheListShowsTheNewest100AndOpensASession) {
    // More sessions than the list holds, an hour apart, with s0 the newest.
    for (int i = 0; i < 150; ++i)
        addSession("s" + std::to_string(i), kWednesdayNoon - 3600.0 * (i + 1));
    auto s = screen();
    EXPECT_EQ(s->sessionRowCount(), kSessionListCap);

    // Rows are newest first: the first row is the session of an hour ago.
    QList<ui::ListRow*> rows;
    // Navigation rows are list rows too, so they are taken out to leave the sessions.
    for (auto* group : s->findChildren<ui::ListGroup*>())
        for (auto* row : group->findChildren<ui::ListRow*>())
            if (!qobject_cast<ui::NavRow*>(row)) rows << row;
    ASSERT_EQ(rows.size(), kSessionListCap);
    featuretest::tap(rows.front());
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed.front(), QStringLiteral("/session/s0"));

    // Choosing the calendar is stored and leaves the list.
    s->chooseCalendar(true);
    // The choice is written asynchronously. Wait for the stored setting first, then let the screen
    // finish its own loads before its rows are counted.
    ASSERT_TRUE(
        spinUntil([&] { return container().read(state::settingsProvider)->sessionsCalendar; }));
    settleStore();
    EXPECT_EQ(s->sessionRowCount(), 0);
}

// A new language makes every part again; the sessions stay listed at once, in
// the new words, without the list and calendar being switched back and forth.
TEST_F(InsightsFixture, ANewLanguageKeepsTheSessionsListed) {
    featuretest::LanguageSwitch language(container());
    addSession("a", kWednesdayNoon - 3600);
    addSession("b", kWednesdayNoon - 7200);
    auto s = screen();
    // Counts rows that are shown, not rows the screen says it has, so a list rebuilt but left
    // hidden would fail.
    const auto listed = [&] {
        int count = 0;
        for (auto* row : visible<ui::ListRow>(s.get()))
            count += qobject_cast<ui::NavRow*>(row) ? 0 : 1;
        return count;
    };
    ASSERT_EQ(listed(), 2);
    wait(language.to("ha"));
    settleStore();
    EXPECT_EQ(listed(), 2);
    const QStringList shown = featuretest::everyShownText(s.get());
    EXPECT_TRUE(shown.contains(l10n::current()->historyTitle())) << "the title in Hausa";
}

// Each session row carries a micro strip of what happened, on the group's surface.
TEST_F(InsightsFixture, SessionRowsShowWhatHappenedAsAMicroStrip) {
    addSession("whole", kWednesdayNoon - 7200);
    // Stopped after 10 of its 25 minutes, so its strip need not total 1500. The check below
    // accepts the full total on either strip and does not rely on their order.
    addSession("early", kWednesdayNoon - 3600, "ended", 600);
    auto s = screen();
    QList<ui::RhythmStrip*> strips;
    for (auto* strip : s->findChildren<ui::RhythmStrip*>(QStringLiteral("sessionRowStrip")))
        strips << strip;
    ASSERT_EQ(strips.size(), 2);
    // The finished session shows its whole 25 minutes of focus.
    EXPECT_TRUE(strips[0]->model().total() == 1500 || strips[1]->model().total() == 1500);
    for (auto* strip : strips) {
        EXPECT_EQ(strip->options().size, ui::StripSize::micro);
        EXPECT_TRUE(strip->options().showTarget);
    }
}

// The widths climb through both switches and then drop back to 459, so a layout must also be
// undone on the same screen. The row count shows that moving the list neither loses nor doubles
// its session.
TEST_F(InsightsFixture, TheLayoutFollowsTheBodyWidth) {
    addSession("a", kWednesdayNoon - 7200);
    struct Case {
        int width;
        InsightsLayout layout;
    } const cases[] = {
        {759, InsightsLayout::column}, {760, InsightsLayout::side},   {1079, InsightsLayout::side},
        {1080, InsightsLayout::wide},  {459, InsightsLayout::column},
    };
    auto s = screen(460);
    for (const auto& c : cases) {
        s->resize(c.width, 900);
        EXPECT_EQ(shownLayout(s.get()), c.layout) << c.width;
        EXPECT_EQ(s->sessionRowCount(), 1) << c.width;
    }
}

// A screen first shown at a width is arranged once for it; it draws as a screen
// shown at another width and then resized to that one.
TEST_F(InsightsFixture, AScreenShownAtAWidthDrawsAsOneResizedToIt) {
    // Starts 40000 seconds apart, about 11 hours, spread 14 sessions over six days, so the charts
    // being compared have bars on several days.
    for (int i = 0; i < 14; ++i)
        addSession("s" + std::to_string(i), kWednesdayNoon - 7200 - i * 40000.0);
    for (const int width : {460, 900, 1240}) {
        auto direct = screen(width);
        // The other width lies in a different layout from the target, so the resize has to
        // rearrange the parts: wide to column for 460, column to side for 900, column to wide for
        // 1240.
        auto resized = screen(width == 460 ? 1240 : 460);
        resized->resize(width, 900);
        featuretest::settle();
        EXPECT_EQ(shownLayout(direct.get()), insightsLayoutFor(width)) << width;
        EXPECT_EQ(shownLayout(resized.get()), shownLayout(direct.get())) << width;
        EXPECT_EQ(direct->sessionRowCount(), 14) << width;
        // Compares the pixels, so a spacing or size left over from the earlier layout shows up
        // even when the parts stand in the right places.
        EXPECT_EQ(direct->grab().toImage(), resized->grab().toImage()) << width;
    }
}

TEST_F(InsightsFixture, TheWeekCountsFocusDaysAgainstTheDaysSoFar) {
    addSession("mon", localSeconds(QDate(2026, 12, 7), QTime(9, 0)));
    addSession("wed", localSeconds(QDate(2026, 12, 9), QTime(9, 0)));
    // Thirty seconds on Tuesday are too few to make a focus day, which leaves Monday and
    // Wednesday: 2 of the 3 days so far.
    addSession("short", localSeconds(QDate(2026, 12, 8), QTime(9, 0)), "ended", 30);
    auto s = screen();
    const auto& streak = s->figures().insights.streak;
    EXPECT_EQ(streak.today, 3);
    EXPECT_EQ(streak.focusDays(), 2);
    bool found = false;
    // The figure is looked up by its accessible name, which ties the test to what a screen reader
    // is given.
    for (auto* w : s->findChildren<QWidget*>())
        if (w->accessibleName() == QStringLiteral("2 of 3 days so far with focus")) found = true;
    EXPECT_TRUE(found);
}

TEST_F(InsightsFixture, ANewSessionIsInsertedAndTheRestStays) {
    // The newest of these began two hours before noon, which leaves room for a later one to go on
    // top.
    for (int i = 0; i < 30; ++i)
        addSession("s" + std::to_string(i), kWednesdayNoon - 3600.0 * (i + 2));
    auto s = screen(1240);
    ASSERT_NE(s->sessionList(), nullptr);
    EXPECT_EQ(s->sessionRowCount(), 30);
    // The addresses of the row and cards are kept to tell whether the same widgets survive, since
    // rebuilt ones could look identical.
    QWidget* firstRow = s->sessionList()->rowAt(0);
    BestTimeCard* best = featuretest::shownPart<BestTimeCard>(s.get());
    RatingsCard* ratings = featuretest::shownPart<RatingsCard>(s.get());
    ASSERT_NE(best, nullptr);
    ASSERT_NE(ratings, nullptr);
    const double before = s->figures().focusTotal;

    // Began half an hour before noon, so it is newer than the rest and belongs in row 0. The old
    // first row must move to 1 as the same widget, and the total must grow by exactly its 1500
    // seconds.
    addSession("new", kWednesdayNoon - 1800);
    settleStore();
    EXPECT_EQ(s->sessionRowCount(), 31);
    EXPECT_EQ(s->sessionList()->rowAt(1), firstRow);
    EXPECT_NE(s->sessionList()->rowAt(0), firstRow);
    EXPECT_EQ(featuretest::shownPart<BestTimeCard>(s.get()), best);
    EXPECT_EQ(featuretest::shownPart<RatingsCard>(s.get()), ratings);
    EXPECT_DOUBLE_EQ(s->figures().focusTotal, before + 1500);

    // Tapping the inserted row opens its session.
    featuretest::tap(s->sessionList()->rowAt(0));
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(pushed.back(), QStringLiteral("/session/new"));
}

TEST_F(InsightsFixture, TheCalendarTakesThePlaceOfTheListAndOpensSessions) {
    addSession("a", localSeconds(QDate(2026, 12, 8), QTime(9, 0)));
    auto s = screen();
    s->chooseCalendar(true);
    // Choosing the calendar takes effect later, so wait until it is shown, and then settle so that
    // its sessions are loaded too.
    ASSERT_TRUE(
        spinUntil([&] { return featuretest::shownPart<SessionCalendar>(s.get()) != nullptr; }));
    settleStore();
    // The list pointer is null while the calendar stands in its place, so code that uses
    // sessionList must check it first.
    EXPECT_EQ(s->sessionList(), nullptr);
    EXPECT_EQ(s->sessionRowCount(), 0);
    SessionCalendar* calendar = featuretest::shownPart<SessionCalendar>(s.get());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->title(), QStringLiteral("December 2026"));
    EXPECT_GT(calendar->cellOf(QDate(2026, 12, 8))->intensity(), 0);

    // Opening a day brings up a sheet with that day's sessions. The one saved for the 8th is its
    // single row, and tapping it pushes the same route as a row in the list.
    calendar->open(QDate(2026, 12, 8));
    featuretest::settle();
    QWidget* daySheet = featuretest::openSheet(calendar);
    ASSERT_NE(daySheet, nullptr);
    auto rows = daySheet->findChildren<ui::ListRow*>();
    ASSERT_EQ(rows.size(), 1);
    featuretest::tap(rows.front());
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(pushed.back(), QStringLiteral("/session/a"));
}
