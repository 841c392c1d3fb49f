/*
 * Checks the card that announces the next planned run, first through the plain functions that
 * choose its heading, skip label, caption and occurrence, then through the widget itself. The
 * widget tests write a preset and a schedule to the database, wait until the card shows, and then
 * move the clock, start a run, or use the card's own start and skip. Times are local Berlin times,
 * so a ZoneGuard has to be in place before local() builds one. The card answers later, through the
 * event loop, which is why the tests spin on a condition instead of checking at once.
 */
#include "features/plan/next_up_card.h"
#include "features/presets/presets_screen.h"

#include "l10n/l10n.h"
#include "run_fixture.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "util/format.h"
#include "util/zone_guard.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::plan;

namespace {

const l10n::AppLocalizations& en() {
    return *l10n::current();
}

QDateTime local(int y, int m, int d, int h, int min, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// kFocus runs as it stands. kAsks takes its length from the parameter "len", so starting it opens
// a sheet first, and the cancelled start is tested with that.
constexpr const char* kFocus =
    R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})";
constexpr const char* kAsks = R"({"format":"seq/1","params":[{"key":"len","label":"Focus length",
    "type":"duration","default":"PT25M"}],"sequence":[{"kind":"focus","duration":"{len}"}]})";

}  // namespace

// Headings and skip labels follow the calendar date of the start, also across the
// spring-forward night (29 March 2026 in Berlin has 23 hours).
TEST(NextUpHeading, FollowsCalendarDatesAcrossAClockChange) {
    // The guard comes before the cases because local() reads the process's time zone. The first
    // two cases sit on either side of the change from today to tonight: 16:59 is still today,
    // 17:00 is tonight.
    ZoneGuard zone("Europe/Berlin");
    struct Case {
        QDateTime now;
        QDateTime start;
        QString heading;
        QString skip;
    } cases[] = {
        {local(2026, 3, 28, 9, 0), local(2026, 3, 28, 16, 59), en().nextUpTodayAt("16:59"),
         en().nextUpSkipToday()},
        {local(2026, 3, 28, 9, 0), local(2026, 3, 28, 17, 0), en().nextUpTonightAt("17:00"),
         en().nextUpSkipTonight()},
        {local(2026, 3, 28, 15, 0), local(2026, 3, 29, 8, 0), en().nextUpTomorrowAt("08:00"),
         en().nextUpSkipTomorrow()},
        {local(2026, 3, 28, 23, 30), local(2026, 3, 29, 0, 15), en().nextUpTomorrowAt("00:15"),
         en().nextUpSkipTomorrow()},
        // Less than 48 wall-clock hours on, but two calendar days: the weekday.
        {local(2026, 3, 28, 23, 30), local(2026, 3, 30, 8, 0),
         en().missedAt(util::weekdayName(1), "08:00"), en().runSkip()},
        {local(2026, 3, 27, 23, 59), local(2026, 3, 29, 0, 1),
         en().missedAt(util::weekdayName(7), "00:01"), en().runSkip()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextUpHeading(en(), c.start, c.now), c.heading)
            << c.start.toString().toStdString();
        EXPECT_EQ(nextUpSkipLabel(en(), c.start, c.now), c.skip)
            << c.start.toString().toStdString();
    }
}

// Seconds are cut off, not rounded: 30 minutes 59 seconds ahead reads as 30 minutes. A reminder 15
// minutes before 10:00 falls at 09:45, after now, and is named; before 09:10 it would fall at
// 08:55, which is past, so the caption leaves it out.
TEST(NextUpCaption, WholeMinutesAndOnlyAReminderStillAhead) {
    ZoneGuard zone("Europe/Berlin");
    const QDateTime now = local(2026, 12, 14, 9, 0);
    struct Case {
        QDateTime start;
        std::optional<int64_t> remind;
        QString expected;
    } cases[] = {
        {local(2026, 12, 14, 9, 30, 59), std::nullopt,
         en().nextUpStartsIn(util::fmtDuration(30 * 60))},
        {local(2026, 12, 14, 10, 0), 15,
         en().nextUpStartsIn(util::fmtDuration(3600)) + " " + en().nextUpReminderAt("09:45")},
        {local(2026, 12, 14, 9, 10), 15, en().nextUpStartsIn(util::fmtDuration(600))},
    };
    for (const auto& c : cases) EXPECT_EQ(nextUpCaption(en(), c.start, now, c.remind), c.expected);
}

// The 18 hours are real hours: across the spring-forward night 09:00 the next day
// is 18 real hours after 14:00 and is left out, 08:59 is in.
TEST(NextUpOccurrence, EighteenRealHoursAndOnlyKnownPresets) {
    ZoneGuard zone("Europe/Berlin");
    const QDateTime now = local(2026, 3, 28, 14, 0);
    data::PresetRow row{};
    row.id = "p1";
    row.name = "Study";
    row.definition = kFocus;
    const std::vector<state::StoredPreset> presets{state::StoredPreset::fromRow(row)};
    // Builds an occurrence straight from a row, without the database; only the preset's id and the
    // time matter to the search.
    auto occurrence = [](const std::string& preset, const QDateTime& at) {
        data::ScheduleRow r{};
        r.id = "s-" + preset;
        r.presetId = preset;
        return schedule::Occurrence(r, at);
    };
    // In the last case the earlier occurrence names a preset that is not in the list, so the
    // search passes over it and finds the one at 16:00.
    struct Case {
        std::vector<schedule::Occurrence> upcoming;
        std::optional<QDateTime> expected;
    } cases[] = {
        {{occurrence("p1", local(2026, 3, 29, 9, 0))}, std::nullopt},
        {{occurrence("p1", local(2026, 3, 29, 8, 59))}, local(2026, 3, 29, 8, 59)},
        {{occurrence("gone", local(2026, 3, 28, 15, 0)),
          occurrence("p1", local(2026, 3, 28, 16, 0))},
         local(2026, 3, 28, 16, 0)},
    };
    for (const auto& c : cases) {
        const auto found = nextUpOccurrence(c.upcoming, presets, now);
        EXPECT_EQ(found ? std::optional<QDateTime>(found->at) : std::nullopt, c.expected);
    }
}

class NextUpCardTest : public featuretest::RunFixture {
protected:
    void SetUp() override {
        // Half an hour before the 10:00 run that plan() stores, which is why the card first says
        // 30 minutes.
        clock.set(static_cast<double>(local(2026, 12, 14, 9, 30).toSecsSinceEpoch()));
    }
    // Stores a run of "Study" at 10 * 60 minutes after midnight, 10:00, on the clock's own day,
    // with a reminder 10 minutes earlier, at 09:50. Both writes are waited for, the preset first
    // because the schedule refers to it as "p1".
    void plan(const char* definition) {
        wait(db->savePreset(data::PresetsCompanion::insert("p1", "Study", definition, 1, 1)));
        wait(db->saveSchedule(
            data::SchedulesCompanion::insert("s1", "p1", 0, 10 * 60, 1, 1,
                                             {.date = std::optional<std::string>("2026-12-14"),
                                              .remindMinutes = std::optional<int64_t>(10)})));
    }
    // Places the card on the presets tab, as start-up does.
    void placeOnPresetsTab() {
        // The presets screen knows the card only as a QWidget: one callback builds it, and the
        // other casts it back to pass on whether something runs.
        extraOverrides.push_back(features::presets::presetsTabPartsProvider.overrideWithValue(
            features::presets::PresetsTabParts{
                .nextUp = [](platform::ProviderContainer& c, features::common::Navigation nav)
                    -> QWidget* { return new NextUpCard(c, std::move(nav)); },
                .nextUpRunning =
                    [](QWidget* shown, bool running) {
                        qobject_cast<NextUpCard*>(shown)->setRunning(running);
                    }}));
    }
    // Looks for overlays from the window down and sends Escape to each directly, so it works
    // whichever widget has the keyboard focus.
    void dismissSheets(QWidget* host) {
        for (QWidget* overlay :
             host->window()->findChildren<QWidget*>(QStringLiteral("quillSheetOverlay"))) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(overlay, &esc);
        }
        featuretest::settle();
    }
    ZoneGuard zone{"Europe/Berlin"};
};

TEST_F(NextUpCardTest, ThePresetsTabShowsItOnlyWhileNothingRuns) {
    placeOnPresetsTab();
    plan(kFocus);
    features::presets::PresetsScreen screen(container(), navigation());
    screen.resize(460, 820);
    screen.show();
    auto* card = screen.findChild<NextUpCard*>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(spin([&] { return card->showing(); }));
    EXPECT_EQ(card->lines()[0], en().nextUpTodayAt("10:00"));
    EXPECT_EQ(card->lines()[1], "Study");
    EXPECT_EQ(card->lines()[2],
              en().nextUpStartsIn(util::fmtDuration(1800)) + " " + en().nextUpReminderAt("09:50"));
    EXPECT_TRUE(card->canStart());
    // A run begun elsewhere must reach the card through the screen's nextUpRunning callback, which
    // hides it although its occurrence is still ahead.
    startRun(R"([{"kind":"focus","duration":"PT25M"}])");
    ASSERT_TRUE(spin([&] { return card->isHidden(); }));
}

// The card follows the clock: its caption counts down whole minutes as time
// passes (no data changes meanwhile), and the reminder leaves it once it is due.
TEST_F(NextUpCardTest, TheCaptionFollowsTheClock) {
    plan(kFocus);
    QWidget host;
    host.resize(460, 820);
    auto* card = new NextUpCard(container(), navigation(), &host);
    host.show();
    ASSERT_TRUE(spin([&] { return card->showing(); }));
    const auto startsIn = [](int minutes) {
        return en().nextUpStartsIn(util::fmtDuration(minutes * 60));
    };
    EXPECT_EQ(card->lines()[2], startsIn(30) + " " + en().nextUpReminderAt("09:50"));
    // Kept to compare at the end: the same pointer after all the steps proves that the texts
    // changed in place.
    auto* body = card->findChild<QWidget*>(QStringLiteral("nextUp"));
    ASSERT_NE(body, nullptr);
    // The steps add up from 09:30:00. After 0.5, 59.5 and 1 seconds it is 09:31:01, with 28
    // minutes 59 seconds left, shown as 28. After 19 more minutes it is 09:50:01, so the reminder
    // is past and 9 minutes are shown. The last step ends one second before the start and shows 0.
    const struct {
        double seconds;  // the clock moves on by
        QString caption;
    } steps[] = {
        {0.5, startsIn(29) + " " + en().nextUpReminderAt("09:50")},  // 09:30:00.5
        {59.5, startsIn(29) + " " + en().nextUpReminderAt("09:50")},
        {1, startsIn(28) + " " + en().nextUpReminderAt("09:50")},  // 09:31:01
        {19 * 60, startsIn(9)},                                    // 09:50:01
        {6 * 60, startsIn(3)},                                     // 09:56:01
        {4 * 60 - 2, startsIn(0)},                                 // 09:59:59
    };
    for (const auto& step : steps) {
        tick(step.seconds);
        EXPECT_EQ(card->lines()[2], step.caption) << step.seconds;
        EXPECT_TRUE(card->findChild<ui::KitLabel*>()) << "the card still shows its texts";
    }
    // The texts changed in place: the card was not built anew.
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("nextUp")), body);
}

TEST_F(NextUpCardTest, StartNowSkipsTheOccurrenceEvenWhenTheStartIsCancelled) {
    plan(kAsks);
    QWidget host;
    host.resize(460, 820);
    auto* card = new NextUpCard(container(), navigation(), &host);
    host.show();
    ASSERT_TRUE(spin([&] { return card->showing(); }));
    card->startNow();
    featuretest::settle();
    // The sheet that asks for the focus length opens only after startNow() has returned, so the
    // test waits for its overlay before closing it.
    ASSERT_TRUE(spin([&] {
        return !host.window()
                    ->findChildren<QWidget*>(QStringLiteral("quillSheetOverlay"))
                    .isEmpty();
    }));
    dismissSheets(&host);
    // The skipped occurrence leaves the card with nothing to show.
    ASSERT_TRUE(spin([&] { return !card->isVisibleTo(&host); }));
    EXPECT_EQ(current(), nullptr) << "nothing started";
    EXPECT_TRUE(card->isHidden());
}

TEST_F(NextUpCardTest, AnUnexpandablePresetCannotStartButCanBeSkipped) {
    // The text "nonsense" is no duration, so the preset cannot be expanded into a run. The card
    // still shows it, with its start button off and its skip button working.
    plan(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"nonsense"}]})");
    QWidget host;
    auto* card = new NextUpCard(container(), navigation(), &host);
    host.show();
    ASSERT_TRUE(spin([&] { return card->showing(); }));
    EXPECT_FALSE(card->canStart());
    EXPECT_FALSE(card->findChild<ui::SecondaryButton*>("startNow")->isTapEnabled());
    featuretest::tap(card->findChild<ui::QuietButton*>("skip"));
    ASSERT_TRUE(spin([&] { return !card->isVisibleTo(&host); })) << "the skipped occurrence goes";
}
