/*
 * Checks the rooms calendar at two levels. The first tests feed hand-made rooms and dates to the
 * pure layout and date functions, with a zone guard fixing local time. The later ones show the
 * real calendar widget against a test server running in the process, press its controls and read
 * back widgets, recorded requests, page visits and saved reminders. Their fixture shares one
 * settable time with the server's rooms, while a separate set of fake timers drives the calendar's
 * repaint. Loads finish asynchronously, so tests wait for a condition before they look.
 */
#include "features/together/rooms_calendar.h"
#include "features/rooms/make_room_sheet.h"
#include "features/rooms/readiness.h"
#include "features/together/calendar_math.h"
#include "features/together/calendar_room_sheet.h"
#include "features/together/calendar_views.h"

#include "api_server/test_api_server.h"
#include "cloud/account.h"
#include "cloud/api.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "presets_fixture.h"
#include "screen_checks.h"
#include "state/settings_notifier.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/zone_guard.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace quill;
using cloud::CalendarRoom;
namespace together = features::together;

namespace {

// The text carries no offset, so it is read in the zone in force at the moment of the call. A
// ZoneGuard therefore has to exist before the first call. The result is in seconds since the
// epoch, the unit the rooms and the range functions use.
double at(const char* localIso) {
    return static_cast<double>(QDateTime::fromString(QString::fromLatin1(localIso), Qt::ISODate)
                                   .toMSecsSinceEpoch()) /
           1000.0;
}

// Code and name get the same text, so a test can find a room by either. Both times go through
// at(), so the zone must be set before a room is built.
CalendarRoom room(const char* code, const char* from, const char* to) {
    CalendarRoom r;
    r.code = code;
    r.name = code;
    r.startedAt = at(from);
    r.endsAt = at(to);
    return r;
}

// ---- The arithmetic ----

TEST(CalendarMath, LanesShareColumnsWithinAClusterOnly) {
    ZoneGuard zone("UTC");
    // Deliberately out of time order, with c first, so the lanes cannot depend on the order of the
    // input. By time they run a 9:00 to 10:00, b 9:30 to 10:30, c 10:00 to 11:00 and d 11:00 to
    // 12:00.
    const std::vector<CalendarRoom> rooms = {
        room("c", "2026-03-02T10:00:00", "2026-03-02T11:00:00"),
        room("a", "2026-03-02T09:00:00", "2026-03-02T10:00:00"),
        room("b", "2026-03-02T09:30:00", "2026-03-02T10:30:00"),
        room("d", "2026-03-02T11:00:00", "2026-03-02T12:00:00"),
    };
    const auto placed = together::lanes(rooms);
    EXPECT_EQ(placed.at("a"), (together::Lane{0, 2}));
    EXPECT_EQ(placed.at("b"), (together::Lane{1, 2}));
    // c overlaps b but starts just as a ends, so it takes over a's column 0. It still belongs to
    // their cluster through b, which is why its column count is 2, although a and c never meet.
    EXPECT_EQ(placed.at("c"), (together::Lane{0, 2}));
    EXPECT_EQ(placed.at("d"), (together::Lane{0, 1})) << "a room from 11:00 starts a new cluster";
}

// One date and the range expected for it. The two local times are turned into seconds inside the
// test, after the case's zone is set, which is why they are kept here as text.
struct RangeCase {
    const char* name;
    const char* zone;
    const char* day;
    bool month;
    const char* from;  // local
    const char* to;    // local
    double hours;      // the range's length in hours
};

class CalendarRangeTest : public testing::TestWithParam<RangeCase> {};

// The ends are compared as local midnights and the length separately in hours. A range built by
// adding 7 times 86400 seconds would pass in UTC and miss midnight in the two weeks where London
// changes its clocks.
TEST_P(CalendarRangeTest, RunsFromMondayMidnightOverCalendarDays) {
    const RangeCase& c = GetParam();
    // Must come before calendarRange() and at(), since both work in the local zone.
    ZoneGuard zone(c.zone);
    const auto [from, to] = together::calendarRange(QDate::fromString(c.day, Qt::ISODate), c.month);
    EXPECT_EQ(from, at(c.from));
    EXPECT_EQ(to, at(c.to));
    // Exact comparison of doubles works here because both ends are whole seconds and the expected
    // difference is a whole number of hours.
    EXPECT_EQ((to - from) / 3600.0, c.hours);
}

// The last argument makes each case's name part of the test's name, so the names must be unique
// and hold only letters, digits or underscores. In the month case 1 March 2026 is a Sunday, so the
// range starts six days earlier, on 23 February, and its length is 1008 - 1 = 1007 hours.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarRangeTest,
    testing::Values(
        RangeCase{"PlainWeek", "UTC", "2026-03-05", false, "2026-03-02T00:00:00",
                  "2026-03-09T00:00:00", 168},
        RangeCase{"SundayBelongsToItsMonday", "UTC", "2026-03-08", false, "2026-03-02T00:00:00",
                  "2026-03-09T00:00:00", 168},
        // Clocks go forward on Sunday 29 March 2026 in London: the week is an hour short.
        RangeCase{"SpringForward", "Europe/London", "2026-03-25", false, "2026-03-23T00:00:00",
                  "2026-03-30T00:00:00", 167},
        // And back on Sunday 25 October 2026: an hour long.
        RangeCase{"FallBack", "Europe/London", "2026-10-21", false, "2026-10-19T00:00:00",
                  "2026-10-26T00:00:00", 169},
        // A month: from the Monday of the first's week, 42 days, over the change.
        RangeCase{"MonthOverTheChange", "Europe/London", "2026-03-18", true, "2026-02-23T00:00:00",
                  "2026-04-06T00:00:00", 42 * 24 - 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarMath, ARoomOverMidnightShowsOnBothDatesCutAtTheEdges) {
    ZoneGuard zone("Europe/London");
    // The first room has half an hour on 10 June and one hour on 11 June. The second lies on
    // another date, so each list for those two days must hold exactly one room.
    const std::vector<CalendarRoom> rooms = {
        room("late", "2026-06-10T23:30:00", "2026-06-11T01:00:00"),
        room("other", "2026-06-12T09:00:00", "2026-06-12T10:00:00")};
    const QDate first(2026, 6, 10);
    const QDate second(2026, 6, 11);
    ASSERT_EQ(together::roomsOn(rooms, first).size(), 1u);
    ASSERT_EQ(together::roomsOn(rooms, second).size(), 1u);
    EXPECT_TRUE(together::roomsOn(rooms, QDate(2026, 6, 9)).empty());

    // First day: the grid starts at 6, the block runs to midnight.
    const int firstHour = together::firstHourOf(first, together::roomsOn(rooms, first));
    EXPECT_EQ(firstHour, 6);
    const auto cut = together::blockPlace(rooms[0], {}, first, firstHour, 448);
    // From 6:00 to 23:30 is 17.5 hours. At 48 units an hour that is 840, and the block sits 1
    // below its line, so its top is 841.
    EXPECT_DOUBLE_EQ(cut.top, 17.5 * 48 + 1);
    EXPECT_DOUBLE_EQ(cut.height, 26) << "half an hour is 24 - 2, raised to 26";
    // Second day: the grid starts at 0 and the block at its top.
    const int early = together::firstHourOf(second, together::roomsOn(rooms, second));
    // The room began the day before, so on this date it counts from midnight. That pulls the start
    // of the grid from its usual 6 down to 0.
    EXPECT_EQ(early, 0);
    const auto top = together::blockPlace(rooms[0], {}, second, early, 448);
    EXPECT_DOUBLE_EQ(top.top, 1);
    // Only the hour from midnight to 1:00 is left on this date, which gives 48 - 2 = 46. That is
    // above the least height of 26, so it is not raised.
    EXPECT_DOUBLE_EQ(top.height, 48 - 2);
    EXPECT_DOUBLE_EQ(top.left, 50);
    // With no lane given the block takes the full column: from 50 it is 396 wide and ends at 446,
    // just inside the 448 passed in.
    EXPECT_DOUBLE_EQ(top.width, 400 - 4);
}

TEST(CalendarMath, TheGridStartsAtTheEarliestHourAndTapsFollowNow) {
    ZoneGuard zone("UTC");
    const QDate day(2026, 3, 2);
    // A room before 6:00 moves the start of the grid to the hour it begins in, so 4:15 gives 4.
    // Without rooms the grid starts at 6.
    EXPECT_EQ(together::firstHourOf(day, {room("x", "2026-03-02T04:15:00", "2026-03-02T05:00:00")}),
              4);
    EXPECT_EQ(together::firstHourOf(day, {}), 6);

    // The three taps cover the cases around 9:40. The hour already running gives the present
    // moment rather than 9:00, an hour that is over gives no start, and a later hour gives its
    // full hour.
    const double now = at("2026-03-02T09:40:00");
    const struct {
        int hour;
        std::optional<double> start;
    } taps[] = {{9, now}, {8, std::nullopt}, {14, at("2026-03-02T14:00:00")}};
    for (const auto& tap : taps) {
        // Turns the hour back into a height on a grid that starts at 6, 10 units below the hour's
        // line. Hour 9 gives 3 * 48 + 10 = 154, so tapStart() has to round down to find the hour.
        const double y = (tap.hour - 6) * 48 + 10;
        EXPECT_EQ(together::tapStart(day, 6, y, now), tap.start) << tap.hour;
    }
}

// The number of rows is the days before the first in its week plus the days of the month, divided
// by 7 and rounded up. June 2026 has 0 + 30 days and needs 5 rows, while August has 5 + 31 = 36
// and needs 6.
TEST(CalendarMath, MonthRowsStartOnTheMondayOfTheFirstsWeek) {
    const struct {
        QDate day;
        QDate gridStart;
        int rows;
    } cases[] = {
        {QDate(2026, 6, 17), QDate(2026, 6, 1), 5},   // 1 June 2026 is a Monday
        {QDate(2026, 2, 3), QDate(2026, 1, 26), 5},   // 1 Feb is a Sunday: 6 + 28 days
        {QDate(2026, 8, 31), QDate(2026, 7, 27), 6},  // 1 Aug is a Saturday: 5 + 31 days
        {QDate(2027, 2, 10), QDate(2027, 2, 1), 4},   // Feb 2027 starts on a Monday: 28 days
    };
    for (const auto& c : cases) {
        const auto grid = together::monthGrid(c.day);
        EXPECT_EQ(grid.gridStart, c.gridStart) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(grid.rows, c.rows) << c.day.toString(Qt::ISODate).toStdString();
    }
}

TEST(CalendarMath, TheFilterMineKeepsRoomsTheUserOwnsButIsNotGoingTo) {
    // Each room sets a single field and leaves the others at their defaults, so a filter's answer
    // can come only from that field.
    CalendarRoom owned;
    owned.owner = true;
    CalendarRoom group;
    group.groupId = "g1";
    CalendarRoom open;
    open.isPublic = true;
    EXPECT_TRUE(together::passes(owned, together::RoomFilter::mine));
    EXPECT_FALSE(together::passes(group, together::RoomFilter::mine));
    EXPECT_TRUE(together::passes(group, together::RoomFilter::groups));
    EXPECT_FALSE(together::passes(open, together::RoomFilter::groups));
    EXPECT_TRUE(together::passes(open, together::RoomFilter::publicRooms));
    EXPECT_TRUE(together::passes(owned, together::RoomFilter::all));
}

// ---- The calendar and its sheet against the test server ----

constexpr const char* kDoc =
    R"({"format":"seq/1","name":"Hour","sequence":[{"kind":"focus","duration":"PT60M"}]})";

// Shows the calendar to Ada, who is signed in, at 9:40 on Wednesday 4 March 2026. The order of the
// members matters: signing in happens while they are being initialised and uses the ones declared
// above it.
class RoomsCalendarTest : public PresetScreensTest {
protected:
    std::vector<platform::Override> baseOverrides() override {
        auto out = PresetScreensTest::baseOverrides();
        out.push_back(cloud::apiProvider.overrideWithValue(api));
        // The app starts with Ada's account already known, under the id the server gave at
        // sign-in. This reads api and ada, so the container must not be built before those members
        // are.
        out.push_back(cloud::initialAccountProvider.overrideWithValue(
            std::optional<cloud::Account>(cloud::Account{.id = ada})));
        return out;
    }
    // The container gets the same timers as the network transport, so one advance() in a test
    // moves the timers of both.
    platform::TimerService* containerTimers() override { return &timers; }
    // Both objects are created once and never deleted, so something that still holds a timer after
    // its test has ended does not point at freed memory. Their time carries over from test to
    // test, so tests should only move it by steps and not rely on its value.
    static platform::FakeTimers& lastingTimers() {
        static auto* clock = new platform::FakeClock(1000);
        static auto* timers = new platform::FakeTimers(*clock);
        return *timers;
    }
    void SetUp() override {
        now = at("2026-03-04T09:40:00");
        // The server asks for the time through this lambda at each use, so a test that assigns now
        // moves the server's rooms along with it.
        server.model().rooms().now = [this] { return now; };
        // A reference into the server's own account, so the two assignments below change what it
        // stores. The profile is complete by default, and a test that needs a gap in it erases a
        // field.
        auto& user = server.model().account("ada@example.com").user;
        user["ageBand"] = "18-plus";
        user["displayName"] = "Ada";
        host.resize(460, 900);
        host.show();
    }
    void TearDown() override {
        // The condition is never true, so this simply runs the event loop for 100 ms. Replies and
        // deletions still under way are handled while the server and widgets exist.
        spinUntil([] { return false; }, 100);
    }

    // Takes a token straight from the server's model in place of reading a mail, then exchanges it
    // through the real client, so later requests carry a session. It runs as the initialiser of
    // ada and may use only members declared before that one.
    std::string signIn() {
        const std::string token = server.model().issueEmailToken("ada@example.com");
        wait(api->signIn("/auth/email/verify", Json{{"token", token}}));
        return server.model().account("ada@example.com").id;
    }
    // Goes straight to the server's model, so no request is recorded. The document is one focus
    // step of 60 minutes, which makes a room from 9:00 last until 10:00 and thus live at the
    // fixture's 9:40.
    std::string makeRoom(const std::string& owner, const char* name, const char* start,
                         bool isPublic = false) {
        return server.model().rooms().make(owner, name, Json::parse(kDoc), at(start), isPublic);
    }
    // The returned pointer is owned by view and lasts until the next open() or the end of the
    // test. Rooms the test wants in the first load must be made before this call.
    together::RoomsCalendar* open() {
        view = std::make_unique<together::RoomsCalendar>(container(), navigation(), &host);
        view->resize(460, 1400);
        view->show();
        return view.get();
    }
    // The room blocks the day's grid shows, in its order.
    static QList<together::RoomBlock*> blocks(QWidget* v) {
        return featuretest::shownWidgets<together::RoomBlock>(v);
    }
    // Gives null when no shown block has the name, which is also the answer before the rooms have
    // loaded, so wait for blocks() first.
    static together::RoomBlock* block(QWidget* v, const std::string& name) {
        for (auto* shown : blocks(v))
            if (shown->room().name == name) return shown;
        return nullptr;
    }
    // The cards of the rooms live now, above the day.
    static int liveCards(QWidget* v) {
        // A live card is told from other list rows by the start of its accessible name, so the
        // count depends on that wording and on the current language.
        const QString live = l10n::current()->roomsLiveNow() + QStringLiteral(", ");
        int count = 0;
        for (auto* row : v->findChildren<ui::ListRow*>())
            if (row->isVisibleTo(v) && row->accessibleName().startsWith(live)) ++count;
        return count;
    }
    // The rows of the user's rooms that wait to start, the calendar's only rows that
    // lead somewhere.
    static qsizetype waitingRows(QWidget* v) {
        return featuretest::shownWidgets<ui::NavRow>(v).size();
    }
    static bool monthShown(QWidget* v) {
        return featuretest::shownPart<together::MonthOfRooms>(v) != nullptr;
    }
    static ui::Pill* filterPill(QWidget* v, const QString& label) {
        return featuretest::shownControl<ui::Pill>(v, label);
    }
    // Reads the saved settings anew at each call and keeps their order, which the tests compare as
    // well.
    std::vector<std::string> reminderCodes() {
        std::vector<std::string> out;
        for (const auto& r : container().read(state::settingsProvider)->roomReminders)
            out.push_back(r.code);
        return out;
    }
    // Waits up to two seconds, because a sheet may open only after some events have run. It takes
    // the last match, and gives null when none appears, so callers check before using it.
    template <class T>
    T* sheet() {
        spinUntil([&] { return !host.window()->findChildren<T*>().isEmpty(); }, 2000);
        const auto found = host.window()->findChildren<T*>();
        return found.isEmpty() ? nullptr : found.back();
    }

    // Declared first so that UTC holds while the other members are built and until they are gone.
    ZoneGuard zone{"UTC"};
    platform::FakeTimers& timers = lastingTimers();
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    // Calls signIn(), so it must stay below server and api, which that method uses.
    std::string ada = signIn();
    std::string bo = server.model().account("bo@example.com").id;
    QWidget host;
    // Declared after host, which is its parent, so it is destroyed first and takes itself off the
    // parent. The other way round both would delete the same widget.
    std::unique_ptr<together::RoomsCalendar> view;
};

TEST_F(RoomsCalendarTest, ShowsTheWeeksRoomsLiveAndWaitingAndMovesByWeeks) {
    makeRoom(ada, "Maths", "2026-03-04T09:00:00");              // live now, going
    makeRoom(bo, "Open reading", "2026-03-04T14:00:00", true);  // public, not going
    makeRoom(bo, "Private", "2026-03-04T15:00:00");             // not visible to Ada
    makeRoom(ada, "Next week", "2026-03-11T10:00:00");
    // Made without a start time, so it has no place on the day's grid and appears among the
    // waiting rooms instead.
    server.model().rooms().make(ada, "Waiting", Json::parse(kDoc));
    together::RoomsCalendar* v = open();
    // Waits for both parts. The two blocks are \"Maths\" and \"Open reading\": Bo's private room
    // is not sent to Ada and the last dated room lies outside the week.
    ASSERT_TRUE(spinUntil([&] { return blocks(v).size() == 2 && waitingRows(v) > 0; }));
    const auto calendarAsked = server.requestsTo("GET", "/rooms/calendar");
    ASSERT_FALSE(calendarAsked.empty());
    // The query holds whole seconds from Monday midnight to the next Monday. Formatting with 'f'
    // and no decimals keeps the large numbers out of exponent form.
    EXPECT_EQ(calendarAsked.back().query,
              "start=" + QByteArray::number(at("2026-03-02T00:00:00"), 'f', 0) +
                  "&end=" + QByteArray::number(at("2026-03-09T00:00:00"), 'f', 0));
    EXPECT_EQ(liveCards(v), 1);
    EXPECT_EQ(waitingRows(v), 1);
    ASSERT_NE(featuretest::shownPart<together::DayOfRooms>(v), nullptr);
    EXPECT_EQ(blocks(v).size(), 2);
    auto* week = featuretest::shownPart<together::WeekStrip>(v);
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->cells().size(), 7);
    EXPECT_TRUE(week->cells()[2]->selected()) << "Wednesday, today";

    // The filter narrows the rooms; the waiting rooms stay.
    ui::Pill* onlyPublic = filterPill(v, l10n::current()->roomsFilterPublic());
    ASSERT_NE(onlyPublic, nullptr);
    onlyPublic->activate();
    featuretest::settle();
    EXPECT_EQ(blocks(v).size(), 1);
    EXPECT_EQ(waitingRows(v), 1);
    ui::Pill* all = filterPill(v, l10n::current()->roomsFilterAll());
    ASSERT_NE(all, nullptr);
    // Needed before the week moves: \"Next week\" is not public, so the public filter would hide
    // it and the wait below would fail.
    all->activate();

    v->moveWeeks(1);
    ASSERT_TRUE(spinUntil([&] { return blocks(v).size() == 1; }));
    EXPECT_EQ(blocks(v)[0]->room().name, "Next week");
    // Moving by a week keeps the weekday, from Wednesday 4 to Wednesday 11 March, which is why
    // that day's room shows without another tap.
    EXPECT_EQ(v->day(), QDate(2026, 3, 11));
}

// "Make a room" opens the make-room sheet at once: the calendar asks the server
// nothing first, not even for an account without a name yet.
TEST_F(RoomsCalendarTest, MakeARoomOpensTheSheetWithoutTheReadinessCheck) {
    // With the name gone, a readiness check would have something to ask for. That gives the two
    // absences at the end their meaning: no sheet about the user and no request for the profile.
    server.model().account("ada@example.com").user.erase("displayName");
    together::RoomsCalendar* v = open();
    ui::SecondaryButton* make = nullptr;
    for (auto* button : v->findChildren<ui::SecondaryButton*>()) {
        if (button->accessibleName() == QStringLiteral("Make a room")) make = button;
    }
    ASSERT_NE(make, nullptr);
    make->activate();
    EXPECT_NE(sheet<features::rooms::MakeRoomSheet>(), nullptr);
    EXPECT_TRUE(host.window()->findChildren<features::rooms::AboutYouSheet*>().isEmpty());
    EXPECT_TRUE(server.requestsTo("GET", "/me").empty());
}

TEST_F(RoomsCalendarTest, TheMonthPicksADayAndGoesBackToItsWeek) {
    makeRoom(ada, "Late", "2026-03-27T10:00:00");
    together::RoomsCalendar* v = open();
    v->flipAction()->activate();
    ASSERT_TRUE(spinUntil([&] { return monthShown(v); }));
    // Looks the month up at each use instead of keeping a pointer, since the widget may be
    // replaced when the rooms arrive. For the same reason the wait below tests it for null.
    const auto month = [&] { return featuretest::shownPart<together::MonthOfRooms>(v); };
    EXPECT_EQ(month()->rows(), 6) << "1 March 2026 is a Sunday";
    ASSERT_TRUE(spinUntil([&] {
        // The month has one cell for each of its own days, 31 here, so index 26 is the 27th. Its
        // dot appears only once the month's rooms have loaded.
        return month() && month()->cells().size() == 31 && month()->cells()[26]->dotCount() == 1;
    }));
    month()->cells()[26]->activate();
    featuretest::settle();
    EXPECT_FALSE(monthShown(v));
    EXPECT_EQ(v->day(), QDate(2026, 3, 27));
    ASSERT_TRUE(spinUntil(
        [&] { return featuretest::shownPart<together::DayOfRooms>(v) && blocks(v).size() == 1; }));
}

TEST_F(RoomsCalendarTest, AFailedLoadShowsNoRoomsAndTheRepaintMovesTheLiveRooms) {
    makeRoom(ada, "Soon", "2026-03-04T10:00:00");
    together::RoomsCalendar* v = open();
    ASSERT_TRUE(spinUntil([&] { return blocks(v).size() == 1; }));
    EXPECT_EQ(liveCards(v), 0);
    const size_t asked = server.requestsTo("GET", "/rooms/calendar").size();
    // Moves the time past the room's 10:00 start, while the timers below only trigger the repaint.
    // Both are needed, as the two do not move together.
    now = at("2026-03-04T10:05:00");
    timers.advance(30);
    spinUntil([] { return false; }, 20);
    EXPECT_EQ(liveCards(v), 1) << "the 30 s repaint shows the room live";
    EXPECT_EQ(server.requestsTo("GET", "/rooms/calendar").size(), asked) << "and reloads nothing";

    // The failure is set up after the first load, so it meets the request that moving the week
    // sends.
    server.script("GET", "/rooms/calendar", apitest::ScriptedReply::json(500, {{"detail", "no"}}));
    v->moveWeeks(1);
    spinUntil([&] { return server.requestsTo("GET", "/rooms/calendar").size() > asked; });
    // The request has reached the server, but its reply may still be on the way. These 50 ms let
    // the calendar deal with the error before the checks.
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(blocks(v).isEmpty());
    EXPECT_NE(featuretest::shownPart<together::WeekStrip>(v), nullptr)
        << "navigation keeps working";
}

TEST_F(RoomsCalendarTest, IllBeThereJoinsThenSavesTheReminderAndAFailedJoinChangesNothing) {
    const std::string code = makeRoom(bo, "Open reading", "2026-03-04T14:00:00", true);
    together::RoomsCalendar* v = open();
    ASSERT_TRUE(spinUntil([&] { return blocks(v).size() == 1; }));

    // A refused join: one toast, the sheet stays, no reminder.
    server.script("POST", "/rooms/join",
                  apitest::ScriptedReply::json(403, {{"detail", "You cannot join this room"}}));
    blocks(v)[0]->activate();
    auto* s = sheet<together::CalendarRoomSheet>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mainButton()->label(), QStringLiteral("I'll be there"));
    ASSERT_NE(featuretest::shownControl(s, l10n::current()->roomsReport()), nullptr)
        << "a public room the user is not going to";
    s->mainButton()->activate();
    ASSERT_TRUE(spinUntil([&] { return !server.requestsTo("POST", "/rooms/join").empty(); }));
    // The server records a request before the sheet has its answer, so the checks wait until the
    // sheet is no longer busy.
    spinUntil([&] { return !s->busy(); });
    EXPECT_TRUE(ui::sheetOpenOver(&host));
    EXPECT_TRUE(reminderCodes().empty());
    // The button must be usable again after a refusal, as the second press below depends on it.
    // That press gets the server's ordinary answer, the refusal having been scripted for one
    // request.
    EXPECT_TRUE(s->mainButton()->isTapEnabled());

    // Accepted: the reminder, then the sheet closes.
    s->mainButton()->activate();
    ASSERT_TRUE(spinUntil([&] { return reminderCodes() == std::vector<std::string>{code}; }));
    ASSERT_TRUE(spinUntil([&] { return !ui::sheetOpenOver(&host); }));
    const auto reminder = container().read(state::settingsProvider)->roomReminders.at(0);
    EXPECT_EQ(reminder.at, at("2026-03-04T14:00:00"));
    EXPECT_EQ(reminder.name, "Open reading");
}

// With the keyboard alone: Tab reaches a room's block, Return opens its sheet and
// Escape closes it, back on the room's block even when the view was drawn again
// under the sheet; the switch to the month keeps the keyboard on the switch.
TEST_F(RoomsCalendarTest, TheKeyboardAloneOpensARoomAndSeesTheMonth) {
    makeRoom(bo, "Open reading", "2026-03-04T14:00:00", true);
    together::RoomsCalendar* v = open();
    ASSERT_TRUE(spinUntil([&] { return blocks(v).size() == 1; }));
    featuretest::settle();
    // Qt reports a focus widget only for an active window, so without this the Tab and focus
    // checks would find nothing.
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(featuretest::tabUntil(
        [](QWidget* w) { return qobject_cast<together::RoomBlock*>(w) != nullptr; }, 80));
    auto* block = qobject_cast<together::RoomBlock*>(QApplication::focusWidget());
    EXPECT_TRUE(block->showsFocusRing());
    featuretest::pressKey(Qt::Key_Return);
    ASSERT_NE(sheet<together::CalendarRoomSheet>(), nullptr);
    featuretest::settle();
    // The 30 s repaint draws the view again under the open sheet, as a rooms list
    // arriving late does on a busy computer.
    timers.advance(30);
    featuretest::settle();
    featuretest::pressKey(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !ui::sheetOpenOver(&host); }));
    // Asks for the focus again and compares the room's name, not the earlier pointer, because a
    // repaint may have put a new block in the old one's place.
    auto* back = qobject_cast<together::RoomBlock*>(QApplication::focusWidget());
    ASSERT_NE(back, nullptr) << "Escape gives the keyboard back to the room's block";
    EXPECT_EQ(back->room().name, "Open reading");

    // The keyboard stays on the block when the view is drawn again, and on "Next
    // week" when the week moves.
    timers.advance(30);
    featuretest::settle();
    auto* again = qobject_cast<together::RoomBlock*>(QApplication::focusWidget());
    ASSERT_NE(again, nullptr) << "the repaint keeps the keyboard on the block";
    EXPECT_EQ(again->room().name, "Open reading");
    const QString next = l10n::current()->roomsNextWeek();
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w->accessibleName() == next; }, 80));
    featuretest::pressKey(Qt::Key_Space);
    featuretest::settle();
    EXPECT_EQ(v->day(), QDate(2026, 3, 11));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), next);

    v->flipAction()->setFocus(Qt::TabFocusReason);
    featuretest::pressKey(Qt::Key_Space);
    featuretest::settle();
    ASSERT_TRUE(monthShown(v));
    EXPECT_EQ(QApplication::focusWidget(), v->flipAction()) << "now \"See the day\"";
    featuretest::pressKey(Qt::Key_Space);
    featuretest::settle();
    EXPECT_FALSE(monthShown(v));
    EXPECT_EQ(QApplication::focusWidget(), v->flipAction());
}

TEST_F(RoomsCalendarTest, NotGoingTakesTheReminderAwayAndTheOwnerCannotSayIt) {
    const std::string theirs = makeRoom(bo, "Theirs", "2026-03-04T14:00:00");
    // Joins in the server's model, so Ada is going before the calendar loads and the sheet will
    // offer \"Not going\".
    server.model().rooms().join(theirs, ada);
    const std::string mine = makeRoom(ada, "Mine", "2026-03-04T16:00:00");
    // A second reminder of the same room replaces the first; others stay.
    CalendarRoom known;
    known.code = theirs;
    known.name = "Theirs";
    known.startedAt = at("2026-03-04T14:00:00");
    CalendarRoom other;
    other.code = "OTHER234";
    other.name = "Other";
    other.startedAt = at("2026-03-05T14:00:00");
    wait(together::remindRoom(container(), other, true));
    wait(together::remindRoom(container(), known, true));
    wait(together::remindRoom(container(), known, true));
    EXPECT_EQ(reminderCodes(), (std::vector<std::string>{"OTHER234", theirs}));

    together::RoomsCalendar* v = open();
    ASSERT_TRUE(spinUntil([&] { return blocks(v).size() == 2; }));
    ASSERT_NE(block(v, "Mine"), nullptr);
    EXPECT_EQ(block(v, "Mine")->room().code, mine);

    // The owner who is going: "Open the room", no "Not going", no "Report" for a
    // room shared by link; Invite copies the link.
    const auto& t = *l10n::current();
    together::CalendarRoomSheet own(container(), navigation(), block(v, "Mine")->room(), {}, &host);
    EXPECT_EQ(own.mainButton()->label(), QStringLiteral("Open the room"));
    EXPECT_EQ(featuretest::shownControl(&own, t.roomsNotGoing()), nullptr);
    EXPECT_EQ(featuretest::shownControl(&own, t.roomsReport()), nullptr);
    ASSERT_NE(featuretest::shownControl(&own, t.roomsInvite()), nullptr);
    featuretest::shownControl(&own, t.roomsInvite())->activate();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("/r#") +
                                                              QString::fromStdString(mine)));

    block(v, "Theirs")->activate();
    // The sheet built by hand above still stands over the same host, so it matters that sheet()
    // returns the last match and not the first.
    auto* s = sheet<together::CalendarRoomSheet>();
    ASSERT_NE(s, nullptr);
    ui::Pressable* notGoing = featuretest::shownControl(s, t.roomsNotGoing());
    ASSERT_NE(notGoing, nullptr);
    notGoing->activate();
    ASSERT_TRUE(spinUntil([&] { return reminderCodes() == std::vector<std::string>{"OTHER234"}; }));
    EXPECT_EQ(
        server.requestsTo("POST", "/rooms/" + QByteArray::fromStdString(theirs) + "/leave").size(),
        1u);
    ASSERT_TRUE(spinUntil([&] { return !ui::sheetOpenOver(&host); }));
}

TEST_F(RoomsCalendarTest, ALiveRoomTheUserGoesToOpensWithoutASecondJoin) {
    const std::string code = makeRoom(ada, "Maths", "2026-03-04T09:00:00");
    together::RoomsCalendar* v = open();
    ASSERT_TRUE(spinUntil([&] { return blocks(v).size() == 1; }));
    blocks(v)[0]->activate();
    auto* s = sheet<together::CalendarRoomSheet>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mainButton()->label(), QStringLiteral("Join"));
    s->mainButton()->activate();
    ASSERT_TRUE(spinUntil([&] { return !visits().isEmpty(); }));
    EXPECT_EQ(visits().back(), "push /room/" + QString::fromStdString(code));
    // Ada made the room and so is already going. The sheet goes straight to the room's page and
    // sends no join.
    EXPECT_TRUE(server.requestsTo("POST", "/rooms/join").empty());
}

// Joining from the sheet opens the room's screen; when it closes, the calendar asks
// again, so a member who left meanwhile is no longer counted here.
TEST_F(RoomsCalendarTest, TheRoomsLoadAgainWhenTheRoomOpenedFromTheSheetCloses) {
    const std::string code = makeRoom(ada, "Maths", "2026-03-04T09:00:00");
    server.model().rooms().join(code, bo);
    // Stands in for the room's page: it runs when the page is pushed, and returning from it counts
    // as the page closing. Bo's leaving falls in between, so only a new load can show it.
    pageResult = [&](const std::any&) {
        server.model().rooms().leave(code, bo);  // while the room's screen was open
        return std::any();
    };
    together::RoomsCalendar* v = open();
    ASSERT_TRUE(spinUntil([&] { return blocks(v).size() == 1; }));
    EXPECT_EQ(blocks(v)[0]->room().here, 2);
    blocks(v)[0]->activate();
    auto* s = sheet<together::CalendarRoomSheet>();
    ASSERT_NE(s, nullptr);
    s->mainButton()->activate();
    ASSERT_TRUE(spinUntil([&] { return !visits().isEmpty(); }));
    EXPECT_EQ(visits().back(), "push /room/" + QString::fromStdString(code));
    // The old block still says 2 at first, so waiting for a block alone would end too early. The
    // count has to drop to 1, with Ada the one left.
    EXPECT_TRUE(spinUntil([&] { return blocks(v).size() == 1 && blocks(v)[0]->room().here == 1; }));
}

}  // namespace
