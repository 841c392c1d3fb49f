/*
 * Checks the plan tab, the sheet that edits one schedule, and the helpers that turn stored rows
 * into labels, captions and editable drafts. The helpers are tested with tables of inputs and
 * expected values and need no database. The widget tests share PlanFixture, which gives them a
 * store, a settable clock, a fixed time zone and a counter for widget refreshes. Their order
 * matters: the clock is set first, rows are stored next, and only then is the screen or sheet
 * built from them. Loading and saving finish later, so the tests run the event loop until a
 * condition holds before they compare results.
 */
#include "features/common/pickers.h"
#include "features/plan/plan_texts.h"
#include "features/plan/schedule_screen.h"
#include "features/plan/schedule_sheet.h"

#include "features_support.h"
#include "l10n/l10n.h"
#include "run/followers.h"
#include "schedule/schedule_actions.h"
#include "screen_checks.h"
#include "state/settings_notifier.h"
#include "state/store_fixture.h"
#include "theme/disabled_look.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/format.h"
#include "util/zone_guard.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::plan;

namespace {

// Dereferences the current localizations, so they must be loaded before this is called. Several
// tests also compare with literal English text such as "Asks first", so another language would
// fail them.
const l10n::AppLocalizations& en() {
    return *l10n::current();
}

// The smallest sequence these tests need: a single focus step of 25 minutes (PT25M is an ISO 8601
// duration).
constexpr const char* kFocus =
    R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})";

// Builds the time in the process's local zone, so the instant it stands for depends on the
// ZoneGuard in force at the call.
QDateTime local(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Formats through the same helper the code under test is expected to agree with, so the tests
// don't fix the date format. Noon stays clear of the hours skipped or repeated at night when
// clocks change.
QString longDate(int y, int m, int d) {
    return util::fmtDate(local(y, m, d, 12, 0));
}

// The headings of the day sections the plan tab shows, in order.
QStringList dayHeadings(QWidget* screen) {
    QStringList out;
    for (auto* heading : featuretest::shownWidgets<ui::SectionLabel>(screen))
        out << heading->text();
    return out;
}

// Builds a stored row with fixed ids. days is a bit set with one bit per weekday: 31 sets the
// lowest five, 127 all seven, and 0 goes with a one-off that carries a date instead. minute counts
// from midnight, so 600 is 10:00 and 450 is 07:30. Fields not set here keep their empty values;
// the group test fills in groupId itself.
data::ScheduleRow row(int64_t days, int64_t minute, std::string start = "ask",
                      std::optional<int64_t> remind = std::nullopt,
                      std::optional<std::string> date = std::nullopt) {
    data::ScheduleRow r{};
    r.id = "s1";
    r.presetId = "p1";
    r.days = days;
    r.minute = minute;
    r.start = std::move(start);
    r.remindMinutes = remind;
    r.date = std::move(date);
    return r;
}

// Counts the plans handed to the desktop's widgets, the last step of a replan.
class CountingWidgetSync final : public run::WidgetSync {
public:
    // Ignores the plan it is given; the tests need only know that a replan got this far.
    QCoro::Task<> refresh(std::optional<std::vector<data::ScheduleRow>>,
                          std::optional<std::map<std::string, state::StoredPreset>>) override {
        ++refreshes;
        co_return;
    }
    int refreshes = 0;
};

// Puts the counting widget sync in place of the real one and adds short helpers that block until a
// store operation is done.
class PlanFixture : public StoreFixture {
protected:
    // Extends the base list instead of replacing it, so the store's own overrides stay in force.
    // It reads widgets, so it must run after the members are built; a call from the base
    // constructor would not reach this override anyway.
    std::vector<platform::Override> baseOverrides() override {
        auto out = StoreFixture::baseOverrides();
        out.push_back(
            run::widgetSyncProvider.overrideWithValue(std::shared_ptr<run::WidgetSync>(widgets)));
        return out;
    }
    void addPreset(const std::string& id, const std::string& name) {
        wait(db->savePreset(data::PresetsCompanion::insert(id, name, kFocus, 1, 1)));
    }
    // The preset id need not belong to a stored preset; the plan tab test uses that to store a
    // schedule whose preset is gone.
    void addSchedule(const std::string& id, const std::string& preset, int64_t days, int64_t minute,
                     data::SchedulesInsertOptions options = {}) {
        wait(db->saveSchedule(data::SchedulesCompanion::insert(id, preset, days, minute, 1000, 1000,
                                                               std::move(options))));
    }
    std::vector<data::ScheduleRow> rows() { return wait(db->activeSchedules()); }
    // The fixture's clock counts seconds since the epoch as a double, so the milliseconds are
    // divided by 1000.0 to keep the fraction.
    void setNow(const QDateTime& at) { now = static_cast<double>(at.toMSecsSinceEpoch()) / 1000.0; }

    // Pins the zone for local(), so dates and headings come out the same on any machine.
    ZoneGuard zone{"Europe/Berlin"};
    featuretest::InstantKit instant;
    // Shared with the override, so a test can read the count while the code under test calls the
    // same object.
    std::shared_ptr<CountingWidgetSync> widgets = std::make_shared<CountingWidgetSync>();
};

// Searches the whole tree below root and also finds hidden widgets. A null result therefore means
// the widget doesn't exist, not merely that it is out of sight.
template <class W>
W* byName(QWidget* root, const char* name) {
    return root->findChild<W*>(QString::fromLatin1(name));
}

}  // namespace

// Sections are headed by calendar date; across the spring-forward night the day after
// tomorrow is less than 48 wall-clock hours away and still reads as a plain date.
TEST(DayLabel, ComparesCalendarDatesAcrossAClockChange) {
    ZoneGuard zone("Europe/Berlin");
    // Half an hour before midnight, with a 23-hour day to follow: the 29th starts in 0.5 hours and
    // the 30th in 23.5. Counting elapsed 24-hour spans would give 0 days for both, while the
    // calendar gives 1 and 2. The 27th shows that yesterday gets no special word.
    const QDateTime now = local(2026, 3, 28, 23, 30);  // the clocks go forward that night
    struct Case {
        QDate day;
        QString expected;
    } cases[] = {
        {QDate(2026, 3, 28), en().dayToday() + " · " + longDate(2026, 3, 28)},
        {QDate(2026, 3, 29), en().dayTomorrow() + " · " + longDate(2026, 3, 29)},
        {QDate(2026, 3, 30), longDate(2026, 3, 30)},
        {QDate(2026, 3, 27), longDate(2026, 3, 27)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dayLabel(en(), c.day, now), c.expected) << c.day.toString().toStdString();
}

// The parts come in a fixed order, label, reminder, start mode, joined by " · ", and an absent
// part leaves no separator behind. A reminder of 60 minutes reads as "1 h", and an unknown start
// value is captioned like "ask".
TEST(OccurrenceCaption, LabelReminderAndMode) {
    struct Case {
        data::ScheduleRow schedule;
        std::optional<QString> label;
        QString expected;
    } cases[] = {
        {row(31, 600, "ask"), std::nullopt, "Asks first"},
        {row(31, 600, "start", 15), std::nullopt, "Reminder 15 min before · Starts by itself"},
        {row(31, 600, "ready", 60), QString("Maths"),
         "Maths · Reminder 1 h before · Ready check first"},
        {row(31, 600, "bogus"), std::nullopt, "Asks first"},
    };
    for (const auto& c : cases) EXPECT_EQ(occurrenceCaption(en(), c.schedule, c.label), c.expected);
}

// A new draft gets the defaults: repeating, days 31, 19:00 (1140), ask, 15 minutes. An existing
// row keeps its own values, so a missing reminder stays missing and does not become 15. A one-off
// stored with days 0 still gets 31 in the draft, so switching it to repeating starts with days
// chosen. A date that can't be parsed falls back to today, and an unusual reminder of 7 is kept.
TEST(ScheduleDraft, InitialValues) {
    const QDateTime now = local(2026, 12, 14, 9, 30);
    struct Case {
        std::optional<data::ScheduleRow> existing;
        bool repeats;
        int days;
        QDate date;
        int minute;
        schedule::StartMode start;
        std::optional<int> remind;
    } cases[] = {
        {std::nullopt, true, 31, now.date(), 1140, schedule::StartMode::ask, 15},
        {row(65, 450, "start", std::nullopt), true, 65, now.date(), 450, schedule::StartMode::start,
         std::nullopt},
        {row(0, 600, "ready", 30, "2027-01-05"), false, 31, QDate(2027, 1, 5), 600,
         schedule::StartMode::ready, 30},
        {row(0, 600, "ask", 7, "not a date"), false, 31, now.date(), 600, schedule::StartMode::ask,
         7},
    };
    for (const auto& c : cases) {
        const auto d = ScheduleDraft::initial(c.existing, now);
        EXPECT_EQ(d.repeats, c.repeats);
        EXPECT_EQ(d.days, c.days);
        // Compares the calendar day alone; the time of day is held in minute.
        EXPECT_EQ(d.date.date(), c.date);
        EXPECT_EQ(d.minute, c.minute);
        EXPECT_EQ(d.start, c.start);
        EXPECT_EQ(d.remind, c.remind);
    }
}

TEST_F(PlanFixture, ThePlanTabGroupsByDayAndLeavesOutDeletedPresets) {
    // At 22:00 today's 09:00 occurrence has passed, so the first section is tomorrow, 29 March,
    // and the seventh is 4 April.
    setNow(local(2026, 3, 28, 22, 0));
    addPreset("p1", "Study");
    addSchedule("s1", "p1", 127, 9 * 60, {.remindMinutes = std::optional<int64_t>(10)});
    addSchedule("s2", "gone", 127, 10 * 60);
    features::plan::ScheduleScreen screen(container(), {});
    screen.resize(460, 900);
    ASSERT_TRUE(spinUntil([&] { return dayHeadings(&screen).size() == 7; }));
    const QStringList headings = dayHeadings(&screen);
    EXPECT_EQ(headings[0], en().dayTomorrow() + " · " + longDate(2026, 3, 29));
    EXPECT_EQ(headings[1], longDate(2026, 3, 30));
    EXPECT_EQ(headings[6], longDate(2026, 4, 4));
    EXPECT_FALSE(screen.wide());
    EXPECT_EQ(byName<QWidget>(&screen, "empty"), nullptr);
    EXPECT_NE(byName<QWidget>(&screen, "digest"), nullptr);
    // This local hides the fixture's rows() for the rest of the test.
    const auto rows = screen.findChildren<ui::ListRow*>();
    const bool captioned = std::any_of(rows.begin(), rows.end(), [](ui::ListRow* r) {
        return r->accessibleName() == "09:00, Study. Reminder 10 min before · Asks first";
    });
    EXPECT_TRUE(captioned);
}

TEST_F(PlanFixture, LayoutSwitchesAt760AndTheEmptyStateFollowsIt) {
    setNow(local(2026, 12, 14, 9, 30));
    features::plan::ScheduleScreen screen(container(), {});
    screen.show();
    // 759 and 760 sit on either side of the switch. The last case goes back to 460, so the change
    // from wide to narrow is covered as well.
    struct Case {
        int width;
        bool wide;
    } cases[] = {{759, false}, {760, true}, {1240, true}, {460, false}};
    for (const auto& c : cases) {
        screen.resize(c.width, 800);
        featuretest::settle();
        EXPECT_EQ(screen.wide(), c.wide) << c.width;
        ASSERT_NE(byName<QWidget>(&screen, "empty"), nullptr);
        EXPECT_EQ(byName<QWidget>(&screen, "digest"), nullptr)
            << "nothing planned: no digest switch";
        const auto buttons = screen.findChildren<ui::QuietButton*>();
        const bool tasksButton = std::any_of(
            buttons.begin(), buttons.end(),
            [](ui::QuietButton* b) { return b->accessibleName() == en().planTasksNotFinished(); });
        // The tasks button belongs to the narrow layout alone. The search includes hidden buttons,
        // so in the wide layout it must be absent, not just hidden.
        EXPECT_EQ(tasksButton, !c.wide) << c.width;
    }
}

TEST_F(PlanFixture, TheDigestSwitchStoresTheSetting) {
    setNow(local(2026, 12, 14, 9, 30));
    addPreset("p1", "Study");
    addSchedule("s1", "p1", 127, 19 * 60);
    features::plan::ScheduleScreen screen(container(), {});
    screen.resize(460, 900);
    ASSERT_TRUE(spinUntil([&] { return byName<QWidget>(&screen, "digest") != nullptr; }));
    // Taken before the switch, so refreshes made while setting up are not mistaken for the one the
    // digest causes.
    const int plans = widgets->refreshes;
    screen.setDigest(true);
    // The setting is read back through the provider, which can have no value yet; the check on s
    // covers that case.
    ASSERT_TRUE(spinUntil([&] {
        const auto s = container().read(state::settingsProvider);
        return s && s->eveningDigest;
    }));
    // The reminders are planned again with the digest; the widgets get the plan last.
    ASSERT_TRUE(spinUntil([&] { return widgets->refreshes > plans; }));
}

// Switching the digest on rebuilds the tab's frame; the list stays where it was
// scrolled to.
TEST_F(PlanFixture, TheDigestSwitchKeepsTheScrollPosition) {
    setNow(local(2026, 12, 14, 9, 30));
    addPreset("p1", "Study");
    addSchedule("s1", "p1", 127, 19 * 60);
    // A second plan each day makes the list too long for the 600-pixel window; without overflow
    // there would be no position to keep.
    addSchedule("s2", "p1", 127, 7 * 60);
    features::plan::ScheduleScreen screen(container(), {});
    screen.resize(460, 600);
    screen.show();
    ASSERT_TRUE(spinUntil([&] { return byName<QWidget>(&screen, "digest") != nullptr; }));
    featuretest::settle();
    // Finds the bar afresh on each call, because the rebuild may replace the scroll area and leave
    // a stored pointer dangling. Areas with nothing to scroll are skipped, and the last match
    // wins.
    auto scrollBar = [&] {
        QScrollBar* deepest = nullptr;
        for (auto* area : screen.findChildren<QScrollArea*>())
            if (area->isVisibleTo(&screen) && area->verticalScrollBar()->maximum() > 0)
                deepest = area->verticalScrollBar();
        return deepest;
    };
    ASSERT_NE(scrollBar(), nullptr) << "a list longer than the window";
    scrollBar()->setValue(scrollBar()->maximum() / 2);
    const int position = scrollBar()->value();
    // From position 0, a list that jumped back to the top would pass unnoticed.
    ASSERT_GT(position, 0);
    const int plans = widgets->refreshes;
    screen.setDigest(true);
    ASSERT_TRUE(spinUntil([&] {
        const auto s = container().read(state::settingsProvider);
        return s && s->eveningDigest;
    }));
    // The reminders are planned again with the digest; the widgets get the plan last.
    ASSERT_TRUE(spinUntil([&] { return widgets->refreshes > plans; }));
    // Lets the rebuilt frame finish its layout, since a scroll bar can't hold a value above its
    // current maximum.
    featuretest::settle();
    ASSERT_NE(scrollBar(), nullptr);
    EXPECT_EQ(scrollBar()->value(), position);
}

TEST_F(PlanFixture, TheSheetSavesANewRepeatingScheduleWithItsDefaults) {
    setNow(local(2026, 12, 14, 9, 30));
    addPreset("p1", "Study");
    bool closed = false;
    ScheduleSheet sheet(container(), featuretest::preset(kFocus), std::nullopt,
                        [&] { closed = true; });
    EXPECT_EQ(byName<QWidget>(&sheet, "remove"), nullptr) << "nothing to remove yet";
    auto pills = sheet.findChildren<ui::Pill*>();
    QStringList labels;
    for (auto* p : pills) labels << p->accessibleName();
    sheet.save();
    // The callback marks the end of the save, so the store is read only after it has fired.
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    const auto saved = rows();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].days, 31);
    EXPECT_EQ(saved[0].minute, 1140);
    EXPECT_EQ(saved[0].start, "ask");
    EXPECT_EQ(saved[0].remindMinutes, std::optional<int64_t>(15));
    EXPECT_FALSE(saved[0].date);
}

TEST_F(PlanFixture, DayTogglesGateSavingAndOnceKeepsTheDaySet) {
    setNow(local(2026, 12, 14, 9, 30));
    ScheduleSheet sheet(container(), featuretest::preset(kFocus), std::nullopt, [] {});
    auto d = sheet.draft();
    // An empty day set blocks saving only while the schedule repeats. The same draft is then
    // changed step by step: as a one-off it can be saved with days still 0, and as a repeating one
    // it needs just a single bit.
    d.days = 0;
    sheet.setDraft(d);
    EXPECT_FALSE(byName<ui::PrimaryButton>(&sheet, "save")->isTapEnabled());
    d.repeats = false;
    sheet.setDraft(d);
    EXPECT_TRUE(byName<ui::PrimaryButton>(&sheet, "save")->isTapEnabled())
        << "a one-off needs no day";
    d.repeats = true;
    d.days = 1 << 6;
    sheet.setDraft(d);
    EXPECT_TRUE(byName<ui::PrimaryButton>(&sheet, "save")->isTapEnabled());
}

TEST_F(PlanFixture, OnceSavesDaysZeroWithTheDateAndNoReminderAsAbsent) {
    setNow(local(2026, 12, 14, 9, 30));
    addPreset("p1", "Study");
    addSchedule("s1", "p1", 31, 600, {.remindMinutes = std::optional<int64_t>(15)});
    bool closed = false;
    // Opening the sheet on a stored row makes saving an update: afterwards there is still one row,
    // with the id s1.
    ScheduleSheet sheet(container(), featuretest::preset(kFocus), rows()[0],
                        [&] { closed = true; });
    EXPECT_NE(byName<QWidget>(&sheet, "remove"), nullptr);
    auto d = sheet.draft();
    d.repeats = false;
    d.date = local(2026, 12, 20, 0, 0);
    d.remind = std::nullopt;
    sheet.setDraft(d);
    sheet.save();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    const auto saved = rows();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, "s1");
    // A one-off is stored as days 0 plus an ISO date string, and no reminder as an absent value,
    // not as 0 minutes.
    EXPECT_EQ(saved[0].days, 0);
    EXPECT_EQ(saved[0].date, std::optional<std::string>("2026-12-20"));
    EXPECT_FALSE(saved[0].remindMinutes);
}

TEST_F(PlanFixture, ReminderPillsReadTheirLengthsAndAnOddStoredOneSelectsNone) {
    setNow(local(2026, 12, 14, 9, 30));
    data::ScheduleRow odd = row(31, 600, "ask", 7);
    ScheduleSheet sheet(container(), featuretest::preset(kFocus), odd, [] {});
    QStringList selected;
    QStringList all;
    for (auto* pill : sheet.findChildren<ui::Pill*>()) {
        all << pill->accessibleName();
        if (pill->isSelected()) selected << pill->accessibleName();
    }
    EXPECT_TRUE(all.contains(en().scheduleNoReminder()));
    EXPECT_TRUE(all.contains("5 min before"));
    EXPECT_TRUE(all.contains("1 h before"));
    EXPECT_FALSE(selected.contains("5 min before"));
    // Counts the selected pills of the whole sheet, so another group of pills with a selection
    // would change this number.
    EXPECT_EQ(selected.size(), 2) << "Repeats and Ask first, no reminder pill";
}

TEST_F(PlanFixture, TheDatePickerOffersTodayToOneYearAhead) {
    setNow(local(2026, 12, 14, 9, 30));
    QWidget host;
    host.resize(460, 900);
    // Owned by host through the parent argument, so it is not deleted here.
    auto* sheet = new ScheduleSheet(
        container(), featuretest::preset(kFocus), row(0, 600, "ask", std::nullopt, "2026-12-01"),
        [] {}, &host);
    host.show();
    sheet->pickDate();
    featuretest::settle();
    auto* calendar = host.window()->findChild<quill::features::common::DatePicker*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 14)) << "a past date starts from today";
    // Past days are drawn dimmed and take no taps; the days ahead can be picked.
    ui::Pressable* past = featuretest::shownDay(calendar, QDate(2026, 12, 13));
    ASSERT_NE(past, nullptr);
    EXPECT_FALSE(past->isTapEnabled());
    EXPECT_TRUE(theme::hasDisabledLook(past));
    // Calls the picker directly, past the disabled day button, to show that the picker itself
    // refuses a day out of range: the selection stays on the 14th.
    calendar->pick(QDate(2026, 12, 13));
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 14));
    ui::Pressable* ahead = featuretest::shownDay(calendar, QDate(2026, 12, 24));
    ASSERT_NE(ahead, nullptr);
    ASSERT_TRUE(ahead->isTapEnabled());
    ahead->activate();
    featuretest::settle();
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 24));
    // From today to a year ahead, and the arrows go no further back than the first
    // month, nor past the last.
    featuretest::expectPickableDays(calendar, en(), QDate(2026, 12, 14), QDate(2027, 12, 14));
}

// Escape closes the schedule sheet, also after a date was picked in the picker
// that opened over it: closing the picker gives the keyboard back to the sheet.
TEST_F(PlanFixture, EscapeStillClosesTheSheetAfterTheDatePicker) {
    setNow(local(2026, 12, 14, 9, 30));
    QWidget host;
    host.resize(460, 900);
    host.show();
    // Qt reports a focus widget only within the active window, so without this the focus check
    // below could get null.
    QApplication::setActiveWindow(&host);
    bool closed = false;
    showScheduleSheet(&host, container(), featuretest::preset(kFocus),
                      row(0, 600, "ask", std::nullopt, "2026-12-20"), [&] { closed = true; });
    featuretest::settle();
    auto* sheet = host.findChild<ScheduleSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->pickDate();
    featuretest::settle();
    ui::PrimaryButton* ok = nullptr;
    // The schedule sheet under the picker has a primary button too, so the right one is told apart
    // by its label.
    for (auto* button : host.findChildren<ui::PrimaryButton*>())
        if (button->label() == en().scheduleOk()) ok = button;
    ASSERT_NE(ok, nullptr);
    featuretest::tap(ok);
    featuretest::settle();
    ASSERT_EQ(host.findChildren<QCalendarWidget*>().size(), 0) << "the picker is closed";
    ASSERT_FALSE(closed);

    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to whatever holds the focus, not to the sheet itself. An unhandled key event climbs
    // through the parent widgets, so it reaches the sheet only if the focus came back inside it.
    QApplication::sendEvent(focus, &escape);
    featuretest::settle();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(ui::sheetOpenOver(&host));
}

TEST_F(PlanFixture, AGroupScheduleOnlyExplains) {
    setNow(local(2026, 12, 14, 9, 30));
    QWidget host;
    host.resize(460, 900);
    host.show();
    data::ScheduleRow group = row(31, 600);
    // The group id alone changes the outcome: a sheet still opens over the host, but it is not the
    // editing ScheduleSheet.
    group.groupId = "g1";
    showScheduleSheet(&host, container(), featuretest::preset(kFocus), group);
    featuretest::settle();
    EXPECT_EQ(host.findChild<ScheduleSheet*>(), nullptr);
    EXPECT_TRUE(ui::sheetOpenOver(&host));
}
