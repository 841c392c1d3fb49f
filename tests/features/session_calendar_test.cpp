/*
 * These tests check the month arithmetic of the calendar and then the calendar widget over a real
 * store. The fixture writes sessions, presets and schedules to the database, keepLoaded() holds
 * the history provider active, and calendar() builds the widget and feeds it once, so a test adds
 * its data and sets `now` before that call. The widget's callbacks note in `rowsBuilt` which
 * session rows a day's sheet asked for and in `opened` which sessions were tapped. Days and times
 * are local ones, read under the fixture's zone guard.
 */
#include "features/history/session_calendar.h"

#include "features_support.h"
#include "history/review_cache.h"
#include "l10n/texts_entry.h"
#include "screen_checks.h"
#include "state/app_state.h"
#include "state/store_fixture.h"
#include "ui/accessibility.h"
#include "ui/banners.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>
#include <QCoroTask>

using namespace quill;
using namespace quill::features::history;

namespace {

constexpr const char* kFocus25 =
    R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})";

// The date and time are read in the local zone of the moment, so the result depends on the zone
// guard in force.
double localSeconds(QDate date, QTime time) {
    return static_cast<double>(QDateTime(date, time).toSecsSinceEpoch());
}

}  // namespace

// The rows cover the days before the first, back to Monday, plus the month itself, rounded up to
// weeks. May 2027 starts on weekday 6, so 5 + 31 = 36 days need 6 rows.
TEST(CalendarMonths, RowsFromMondayToTheLastWeek) {
    struct Case {
        QDate month;
        int firstWeekday;  // checked, so the case says what it means
        int rows;
        QDate gridStart;
    } const cases[] = {
        // A February of 28 days from a Monday: exactly four weeks.
        {QDate(2027, 2, 1), 1, 4, QDate(2027, 2, 1)},
        // 31 days from a Saturday and from a Sunday: six rows.
        {QDate(2027, 5, 1), 6, 6, QDate(2027, 4, 26)},
        {QDate(2027, 8, 1), 7, 6, QDate(2027, 7, 26)},
        // 30 days from a Sunday still need six; a leap February from a Tuesday five.
        {QDate(2026, 11, 1), 7, 6, QDate(2026, 10, 26)},
        {QDate(2028, 2, 1), 2, 5, QDate(2028, 1, 31)},
        {QDate(2026, 12, 1), 2, 5, QDate(2026, 11, 30)},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.month.dayOfWeek(), c.firstWeekday) << c.month.toString().toStdString();
        // Passes the 13th, so the function has to find the first of the month by itself.
        const CalendarMonth m = calendarMonth(c.month.addDays(12));
        EXPECT_EQ(m.first, c.month);
        EXPECT_EQ(m.rows, c.rows) << c.month.toString().toStdString();
        EXPECT_EQ(m.gridStart, c.gridStart);
        EXPECT_EQ(m.gridStart.dayOfWeek(), 1);
        // The end is exclusive: four rows from 1 February 2027 end at 1 March, the day after the
        // last cell.
        EXPECT_EQ(m.gridEnd, c.gridStart.addDays(7 * c.rows));
    }
}

TEST(CalendarMonths, MovingAcrossTheYear) {
    EXPECT_EQ(monthMoved(QDate(2027, 1, 20), -1), QDate(2026, 12, 1));
    EXPECT_EQ(monthMoved(QDate(2026, 12, 31), 1), QDate(2027, 1, 1));
    // The result is the first of the month, so the 31st needs no matching day in February.
    EXPECT_EQ(monthMoved(QDate(2026, 3, 31), -1), QDate(2026, 2, 1));
}

TEST(CalendarMonths, Intensity) {
    // A day with focus gets 0.2 + 0.6 * focus / max: 720 of 3600 is a fifth, so 0.2 + 0.12 = 0.32.
    // No focus gives 0, and so does a maximum of 0, where the division would have no meaning.
    struct Case {
        double focus, max, intensity;
    } const cases[] = {
        {0, 3600, 0}, {3600, 3600, 0.8}, {720, 3600, 0.32}, {1, 3600, 0.2 + 0.6 / 3600}, {50, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(dayIntensity(c.focus, c.max), c.intensity, 1e-12) << c.focus;
}

namespace {

class CalendarFixture : public StoreFixture {
protected:
    // The members, with the zone guard among them, are built before this body runs, so noon is
    // already read in the fixture's zone.
    CalendarFixture() { setNow(QDate(2026, 12, 9), QTime(12, 0)); }

    void setNow(QDate date, QTime time) { now = localSeconds(date, time); }
    // Each session ends 1500 seconds after its start, the 25 minutes that the expected totals
    // count on.
    void addSession(const std::string& id, double start, std::optional<std::string> presetId = {}) {
        wait(db->saveSession(data::SessionsCompanion::insert(
            id, "Deep work", kFocus25, start, "[]", "done", 1,
            {.presetId = std::move(presetId), .endedAt = std::optional<double>(start + 1500)})));
    }
    void addPreset(const std::string& id) {
        wait(db->savePreset(data::PresetsCompanion::insert(id, "Reading", kFocus25, 1, 1)));
    }
    // Every day at `minute` past midnight.
    void addSchedule(const std::string& id, const std::string& preset, int64_t minute) {
        wait(db->saveSchedule(
            data::SchedulesCompanion::insert(id, preset, 0b1111111, minute, 1000, 1000)));
    }

    // The calendar fed as the insights tab feeds it.
    std::unique_ptr<SessionCalendar> calendar() {
        // Feeds the view only once, so a later change of `now` or of the store needs another
        // feed() to reach it.
        auto view = std::make_unique<SessionCalendar>(
            container(), container().read(l10n::textsProvider),
            [this](const state::SessionSummary& record, std::function<void()> onTap) -> QWidget* {
                // One entry for each row built, in the order the sheet asks for them, so the list
                // shows both the choice and the order of sessions.
                rowsBuilt.emplace_back(record.id());
                return new ui::ListRow({new ui::TextCol(QString::fromUtf8(record.id()))},
                                       std::move(onTap));
            },
            [this](const state::SessionSummary& record) { opened.emplace_back(record.id()); });
        view->resize(460, 500);
        view->show();
        settleStore();
        feed(*view);
        return view;
    }
    // Reads the history once without waiting. While it is not loaded the records are null and the
    // insights come from an empty list, which is why keepLoaded() goes first.
    void feed(SessionCalendar& view) {
        const auto value = container().read(state::historyProvider);
        state::SessionSummaries records = value.valueOrNull() ? *value.valueOrNull() : nullptr;
        history::ReviewCache cache;
        // The choice makes a temporary vector, and binding it to this reference keeps it alive
        // until the function ends.
        const auto& list = records ? *records : std::vector<state::SessionSummary>{};
        const auto insights = cache.insights(list, nullptr, now);
        view.setInputs(records, insights.byDay, now);
    }
    // Each round waits for a settings read to finish and then lets the event loop run; the repeats
    // leave room for work that an earlier round started.
    void settleStore() {
        for (int round = 0; round < 4; ++round) {
            auto barrier = db->readSettings();
            spinUntil([&] { return barrier.isFinished(); });
            featuretest::settle();
        }
    }
    // Keeps the entries loaded that the calendar reads.
    void keepLoaded() {
        // Held in a member so that the provider stays watched for the rest of the test.
        keep = std::make_unique<platform::Consumer>(
            container(), [](platform::Ref& ref) { ref.watch(state::historyProvider); });
        settleStore();
    }

    // Declared first, so the members after it are built and destroyed while it is in force.
    ZoneGuard zone{"Europe/London"};
    featuretest::InstantKit instant;
    std::unique_ptr<platform::Consumer> keep;
    std::vector<std::string> rowsBuilt;
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(CalendarFixture, OpensOnTodayAndTintsDaysAgainstTheBusiestOnView) {
    // 9 December: 5 sessions (125 min, the most); 3 December: 1 (a fifth).
    for (int i = 0; i < 5; ++i)
        addSession("busy" + std::to_string(i), localSeconds(QDate(2026, 12, 9), QTime(6 + i, 0)));
    addSession("light", localSeconds(QDate(2026, 12, 3), QTime(9, 0)));
    keepLoaded();
    auto view = calendar();
    EXPECT_EQ(view->title(), "December 2026");
    EXPECT_EQ(view->month().rows, 5);
    // Five rows of seven days.
    ASSERT_EQ(view->cells().size(), 35);
    EXPECT_EQ(view->selected(), QDate(2026, 12, 9));

    CalendarDay* busy = view->cellOf(QDate(2026, 12, 9));
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->look().today);
    EXPECT_TRUE(busy->look().selected);
    EXPECT_DOUBLE_EQ(busy->intensity(), 0.8);
    EXPECT_TRUE(numberOnFocusInk(busy->intensity()));
    EXPECT_TRUE(ui::accessibleStateOf(busy).selected);

    CalendarDay* light = view->cellOf(QDate(2026, 12, 3));
    // 25 minutes against the busiest day's 125 is a fifth: 0.2 + 0.6 / 5 = 0.32. That tint is too
    // light for the number to change to the focus ink, as it does at 0.8.
    EXPECT_NEAR(light->intensity(), 0.32, 1e-12);
    EXPECT_FALSE(numberOnFocusInk(light->intensity()));
    EXPECT_FALSE(light->look().selected);

    CalendarDay* none = view->cellOf(QDate(2026, 12, 4));
    EXPECT_EQ(none->intensity(), 0);
    EXPECT_EQ(none->accessibleName(), "Friday 4 December. No focus");
    // 30 November fills the Monday before 1 December, so it has a cell but is not part of the
    // month.
    EXPECT_FALSE(view->cellOf(QDate(2026, 11, 30))->look().inMonth);
}

TEST_F(CalendarFixture, ArrowsMoveMonthsAndSelectTheFirstOrToday) {
    setNow(QDate(2027, 1, 14), QTime(10, 0));
    // January's grid starts on Monday 28 December, so this day comes on view only after going back
    // a month.
    addSession("a", localSeconds(QDate(2026, 12, 20), QTime(9, 0)));
    keepLoaded();
    auto view = calendar();
    EXPECT_EQ(view->title(), "January 2027");

    view->go(-1);
    EXPECT_EQ(view->title(), "December 2026");
    EXPECT_EQ(view->selected(), QDate(2026, 12, 1));
    // Without a focus day in January's grid, December's own scale applies.
    EXPECT_DOUBLE_EQ(view->cellOf(QDate(2026, 12, 20))->intensity(), 0.8);

    view->go(-1);
    EXPECT_EQ(view->month().first, QDate(2026, 11, 1));
    // November 2026 starts on a Sunday and takes six rows, so the number of cells changes with the
    // month.
    EXPECT_EQ(view->cells().size(), 42);
    view->go(1);
    view->go(1);
    EXPECT_EQ(view->title(), "January 2027");
    // Coming back to the current month selects today, not the first as in other months.
    EXPECT_EQ(view->selected(), QDate(2027, 1, 14));
    EXPECT_TRUE(view->cellOf(QDate(2027, 1, 14))->look().selected);
}

TEST_F(CalendarFixture, TappingAGreyDayOfTheNextMonthOpensIt) {
    addSession("early", localSeconds(QDate(2027, 1, 2), QTime(8, 0)));
    addSession("late", localSeconds(QDate(2027, 1, 2), QTime(18, 0)));
    addSession("other", localSeconds(QDate(2027, 1, 3), QTime(8, 0)));
    keepLoaded();
    auto view = calendar();
    // December's grid runs up to 3 January, so this day has a cell before the month changes.
    CalendarDay* edge = view->cellOf(QDate(2027, 1, 2));
    ASSERT_NE(edge, nullptr);
    EXPECT_FALSE(edge->look().inMonth);
    // One tap does both: it moves to the day's month and opens its sheet.
    featuretest::tap(edge);
    featuretest::settle();

    EXPECT_EQ(view->title(), "January 2027");
    EXPECT_EQ(view->selected(), QDate(2027, 1, 2));
    QWidget* daySheet = featuretest::openSheet(view.get());
    ASSERT_NE(daySheet, nullptr);
    // The day's sessions in start order, each opening its session.
    EXPECT_EQ(rowsBuilt, (std::vector<std::string>{"early", "late"}));
    auto rows = daySheet->findChildren<ui::ListRow*>();
    ASSERT_EQ(rows.size(), 2);
    // The last row is the later session; its tap must pass through the row's handler to the
    // callback that fills `opened`.
    featuretest::tap(rows.back());
    EXPECT_EQ(opened, (std::vector<std::string>{"late"}));
}

TEST_F(CalendarFixture, PlansShowAsDotsAndUnkeptOnesInTheSheet) {
    addPreset("read");
    // Five plans a day at 07:00 .. 11:00; the one at 09:00 on 8 December was kept.
    for (int h = 7; h <= 11; ++h) addSchedule("s" + std::to_string(h), "read", h * 60);
    // A schedule of a preset that is no longer saved plans nothing.
    addSchedule("gone", "deleted", 13 * 60);
    // 10:05 is past the two hours after 08:00, so the 09:00 plan takes it.
    addSession("kept", localSeconds(QDate(2026, 12, 8), QTime(10, 5)), "read");
    keepLoaded();
    auto view = calendar();

    CalendarDay* day = view->cellOf(QDate(2026, 12, 8));
    ASSERT_EQ(day->look().plans.size(), 5u);
    // The dots stop at three, while the spoken name below still counts all five plans.
    EXPECT_EQ(day->dotCount(), 3);
    // The third entry is 09:00. The plan at 10:00 was also within reach of the 10:05 session but
    // stays unkept: one session keeps one plan, the earliest still open to it.
    EXPECT_EQ(day->look().plans, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(day->accessibleName(), "Tuesday 8 December. 25 min of focus. 5 planned");

    view->open(QDate(2026, 12, 8));
    featuretest::settle();
    QWidget* daySheet = featuretest::openSheet(view.get());
    ASSERT_NE(daySheet, nullptr);
    QStringList planned;
    // The kept session's row is a list row too, so the plans are told apart by their text. The
    // 09:00 plan is not among them, since its session already stands in the sheet.
    for (auto* row : daySheet->findChildren<ui::ListRow*>())
        for (auto* label : row->findChildren<ui::KitLabel*>())
            if (label->text().startsWith("Planned for")) planned << label->text();
    EXPECT_EQ(planned, (QStringList{"Planned for 07:00", "Planned for 08:00", "Planned for 10:00",
                                    "Planned for 11:00"}));
    EXPECT_EQ(rowsBuilt, (std::vector<std::string>{"kept"}));
}

TEST_F(CalendarFixture, APlanKeptAfterMidnightMarksItsOwnDayOnly) {
    addPreset("read");
    addSchedule("late", "read", 23 * 60 + 50);
    // 23:50 on 7 December kept by the session of 00:10 on the 8th.
    addSession("after", localSeconds(QDate(2026, 12, 8), QTime(0, 10)), "read");
    keepLoaded();
    auto view = calendar();
    // The mark goes to the day the plan was for, though the session that kept it started on the
    // next day.
    EXPECT_EQ(view->cellOf(QDate(2026, 12, 7))->look().plans, (std::vector<bool>{true}));

    view->open(QDate(2026, 12, 7));
    featuretest::settle();
    QWidget* daySheet = featuretest::openSheet(view.get());
    ASSERT_NE(daySheet, nullptr);
    // The sheet of the 7th has nothing to list: the session belongs to the 8th by its start, and a
    // kept plan gets no row. The empty note takes their place.
    EXPECT_TRUE(rowsBuilt.empty());
    EXPECT_TRUE(daySheet->findChildren<ui::ListRow*>().isEmpty());
    EXPECT_EQ(daySheet->findChildren<ui::EmptyNote*>().size(), 1);
    EXPECT_EQ(view->sessionsOn(QDate(2026, 12, 8)).size(), 1u);
}
