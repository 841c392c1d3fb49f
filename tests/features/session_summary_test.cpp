/*
 * Checks how a past session is summed up, first as plain computation and then on screen. The first
 * half feeds hand-made rows, each a preset document with an event log and an end time, through
 * SessionRecord into SessionSummary and compares its notes, facts and figures. The second half
 * mostly starts a run in the fixture, moves the clock, ends or completes the run, and opens a
 * DoneScreen on the stored id. That screen starts on a loading page, so tests wait for it to leave
 * that page before they read texts or press buttons.
 */
#include "features/run/session_summary.h"
#include "features/run/done_screen.h"
#include "l10n/l10n.h"
#include "run_fixture.h"
#include "screen_checks.h"

#include "ui/pressable.h"
#include "util/format.h"

#include <gtest/gtest.h>

namespace quill::features::run {
namespace {

constexpr double T0 = 1'700'000'000;

// Three focus periods of 25 minutes with 5-minute breaks.
constexpr const char* kThree =
    R"({"format":"seq/1","name":"P","sequence":[{"repeat":3,"body":[
        {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}]})";
// Runs 1500 + 300 + 1500 = 3300 seconds when nothing changes it, which the end offsets below build
// on.
constexpr const char* kPlain =
    R"({"format":"seq/1","name":"P","sequence":[{"kind":"focus","duration":"PT25M"},
        {"kind":"short-break","duration":"PT5M"},{"kind":"focus","duration":"PT25M"}]})";
constexpr const char* kCustom =
    R"({"format":"seq/1","name":"P","sequence":[{"kind":"custom","duration":"PT10M"}]})";
constexpr const char* kNewer = R"({"format":"seq/9","name":"P","sequence":[]})";

// Builds the row by hand and converts it with fromRow, so document, log and review start out as
// text, as in a stored row.
state::SessionRecord record(const char* doc, const std::string& log, std::optional<double> end,
                            const char* status, std::optional<std::string> review = std::nullopt) {
    data::SessionRow row{};
    row.id = "s1";
    row.presetId = "p1";
    row.presetName = "Deep work";
    row.preset = doc;
    row.startedAt = T0;
    row.log = log;
    row.endedAt = end;
    row.status = status;
    row.review = std::move(review);
    row.updatedAt = 0;
    row.dirty = false;
    return state::SessionRecord::fromRow(row);
}

// One log event at T0 + offset. extra is pasted in as it stands, so it must bring its own leading
// comma, as in ,"reason":"call".
std::string ev(const char* type, double offset, const char* extra = "") {
    return std::string(R"({"type":")") + type + R"(","at":)" + std::to_string(T0 + offset) + extra +
           "}";
}

// endOffset counts seconds from T0; an empty notes list means that the summary must say nothing.
struct NotesCase {
    const char* name;
    const char* doc;
    std::vector<std::string> log;
    double endOffset;
    const char* status;
    std::vector<QString> notes;
};

class SummaryNotes : public ::testing::TestWithParam<NotesCase> {};

TEST_P(SummaryNotes, NotesFollowTheLog) {
    const NotesCase& c = GetParam();
    std::string log = "[";
    for (size_t i = 0; i < c.log.size(); ++i) log += (i ? "," : "") + c.log[i];
    log += "]";
    // The last argument lies far beyond each end offset in the table, so an open pause measured to
    // it instead of to the session's end would give another figure.
    const SessionSummary s(record(c.doc, log, T0 + c.endOffset, c.status), T0 + 99999);
    EXPECT_EQ(s.notes(*l10n::current()), QStringList(c.notes.begin(), c.notes.end()));
}

// Pause time is rounded to whole minutes: 90 seconds reads as 120, and the open pause from 60 to
// 160 is 100 seconds and also reads as 120. A reason given twice is named once, at its first
// place. Of four skips only the first three get a line, and the closing line still follows; its 30
// seconds of focus are 0 to 10, 20 to 30 and 40 to 50, with breaks between.
INSTANTIATE_TEST_SUITE_P(
    Table, SummaryNotes,
    ::testing::Values(
        NotesCase{
            "AsPlanned", kPlain, {}, 3300, "done", {QStringLiteral("Ran exactly as planned.")}},
        // Too short for a pause note, yet the strip shows it: not "as planned" either.
        NotesCase{"ShortPause", kPlain, {ev("pause", 60), ev("resume", 119)}, 3359, "done", {}},
        NotesCase{
            "SixSecondPause", kPlain, {ev("pause", 600), ev("resume", 606)}, 3306, "done", {}},
        NotesCase{"PauseRoundsToMinutes",
                  kPlain,
                  {ev("pause", 60), ev("resume", 150)},
                  3390,
                  "done",
                  {QStringLiteral("Paused %1 in all.").arg(util::fmtDuration(120))}},
        NotesCase{
            "ReasonsOnceInOrder",
            kPlain,
            {ev("pause", 60, R"(,"reason":"visitor")"), ev("resume", 120),
             ev("pause", 200, R"(,"reason":"call")"), ev("resume", 260),
             ev("pause", 300, R"(,"reason":"visitor")"), ev("resume", 360)},
            3480,
            "done",
            {QStringLiteral("Paused %1 in all: visitor, phone call.").arg(util::fmtDuration(180))}},
        NotesCase{
            "OpenPauseCountsToTheEnd",
            kPlain,
            {ev("pause", 60), ev("end", 160)},
            160,
            "ended",
            {QStringLiteral("Paused %1 in all.").arg(util::fmtDuration(120)),
             QStringLiteral("Ended early. %1 of focus still counts.").arg(util::fmtDuration(60))}},
        NotesCase{
            "Kept",
            kPlain,
            {ev("extend", 1450, R"(,"seconds":300)")},
            3600,
            "done",
            {QStringLiteral("Kept focusing %1 longer than planned.").arg(util::fmtDuration(300))}},
        NotesCase{
            "FourSkipsThreeLines",
            kThree,
            {ev("advance", 10), ev("advance", 20), ev("advance", 30), ev("advance", 40),
             ev("end", 50)},
            50,
            "ended",
            {QStringLiteral("Moved on from focus in round 1 early."),
             QStringLiteral("Moved on from short break in round 1 early."),
             QStringLiteral("Moved on from focus in round 2 early."),
             QStringLiteral("Ended early. %1 of focus still counts.").arg(util::fmtDuration(30))}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionSummaryTest, EndedEarlyInTheFirstBreak) {
    // The first focus ends at 1500 and its break at 1800, so ending at 1600 leaves one focus done
    // of three.
    const std::string log = "[" + ev("end", 1600) + "]";
    const SessionSummary s(record(kThree, log, T0 + 1600, "ended"), T0 + 2000);
    EXPECT_TRUE(s.endedEarly());
    EXPECT_EQ(s.focusDone(), 1);
    EXPECT_EQ(s.focusPlanned(), 3);
    const auto facts = SummaryFacts::facts(*l10n::current(), s);
    // Facts are read by position; index 3 is the focus count.
    EXPECT_EQ(facts[3].second, QStringLiteral("1 of 3"));
}

TEST(SessionSummaryTest, CustomPeriodsAreNotFocus) {
    // The ten minutes did run, yet they add nothing to focus planned, done or timed.
    const SessionSummary s(record(kCustom, "[]", T0 + 600, "done"), T0 + 700);
    EXPECT_EQ(s.focusPlanned(), 0);
    EXPECT_EQ(s.focusDone(), 0);
    EXPECT_EQ(s.focusSeconds(), 0);
    EXPECT_EQ(SummaryFacts::facts(*l10n::current(), s)[3].second, QStringLiteral("0 of 0"));
}

TEST(SessionSummaryTest, RatingsAreClampedAndAveraged) {
    // Clamping comes before the mean: 5 and 9 become 5 and 5, so 5.0; unclamped the mean would be
    // 7.0.
    const SessionSummary s(record(kPlain, "[]", T0 + 3300, "done", R"({"ratings":{"0":5,"2":9}})"),
                           T0 + 4000);
    ASSERT_TRUE(s.rating());
    EXPECT_DOUBLE_EQ(*s.rating(), 5.0);
    EXPECT_EQ(SummaryFacts::facts(*l10n::current(), s).back().second, QStringLiteral("5.0 of 5"));
}

TEST(SessionSummaryTest, WithoutTimelineEverythingIsEmpty) {
    // This document yields no timeline, and the figures must then fall back to zero or empty
    // rather than fail.
    const SessionSummary s(record(kNewer, "[]", T0 + 60, "ended"), T0 + 100);
    EXPECT_FALSE(s.timeline());
    EXPECT_TRUE(s.skipped().empty());
    EXPECT_EQ(s.pausedSeconds(), 0);
    EXPECT_EQ(s.focusPlanned(), 0);
}

// The done screen over the store.
// What the done screen shows a person: its status line ("Ended early" or "Session
// done") is one of the texts; its buttons are known by their labels.
bool shows(DoneScreen& screen, const QString& text) {
    // Matches a whole shown text, not a part of one.
    return featuretest::everyShownText(&screen).contains(text);
}
ui::Pressable* button(DoneScreen& screen, const QString& label) {
    return featuretest::shownControl(&screen, label);
}

class DoneScreenTest : public featuretest::RunFixture {
protected:
    // Does not wait for the session to load; callers go on with settled().
    std::unique_ptr<DoneScreen> open(const std::string& id) {
        auto screen = std::make_unique<DoneScreen>(container(), navigation(), id);
        screen->resize(460, 820);
        screen->show();
        featuretest::settle();
        return screen;
    }
    // Turns the event loop until the screen has left its loading page and shows
    // the page it built instead: a page's parts show on the turn after it is built.
    void settled(DoneScreen& screen) {
        spin([&] { return screen.page() != DoneScreen::Page::loading; });
        featuretest::settle();
    }
};

TEST_F(DoneScreenTest, LoadingThenSummaryOfAnEndedSession) {
    const std::string id =
        startRun(
            R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])")
            ->id();
    advanceClock(600);
    wait(controller().end());
    // Built here rather than with open(), whose settling could already have moved the screen past
    // the loading page.
    auto screen = std::make_unique<DoneScreen>(container(), navigation(), id);
    EXPECT_EQ(screen->page(), DoneScreen::Page::loading);
    settled(*screen);
    ASSERT_EQ(screen->page(), DoneScreen::Page::summary);
    EXPECT_TRUE(shows(*screen, QStringLiteral("Ended early")));
    EXPECT_FALSE(shows(*screen, QStringLiteral("Session done")));
    EXPECT_NE(button(*screen, QStringLiteral("Start it again")), nullptr);
    ui::Pressable* done = button(*screen, QStringLiteral("Done"));
    ASSERT_NE(done, nullptr);
    done->activate();
    ASSERT_EQ(nav->calls.size(), 1u);
    EXPECT_EQ(nav->calls[0], "go:/focus");
}

TEST_F(DoneScreenTest, FinishedSessionHasNoStartAgain) {
    const std::string id = startRun(R"([{"kind":"focus","duration":"PT1M"}])")->id();
    advanceClock(61);
    // The clock stands one second past the only period, so there is something to complete; that
    // second does not spoil "as planned" below.
    wait(controller().completeIfDone());
    auto screen = open(id);
    settled(*screen);
    EXPECT_TRUE(shows(*screen, QStringLiteral("Session done")));
    EXPECT_FALSE(shows(*screen, QStringLiteral("Ended early")));
    EXPECT_EQ(button(*screen, QStringLiteral("Start it again")), nullptr);
    ASSERT_NE(screen->summary(), nullptr);
    EXPECT_EQ(screen->summary()->notes(*l10n::current()),
              QStringList{QStringLiteral("Ran exactly as planned.")});
}

TEST_F(DoneScreenTest, MissingSessionCannotBeShown) {
    // No row has this id, which must lead to a page with a way back, not to endless loading.
    auto screen = open("nope");
    settled(*screen);
    EXPECT_EQ(screen->page(), DoneScreen::Page::cannotShow);
    ui::Pressable* back = button(*screen, QStringLiteral("Back to presets"));
    ASSERT_NE(back, nullptr);
    back->activate();
    ASSERT_EQ(nav->calls.size(), 1u);
    EXPECT_EQ(nav->calls[0], "go:/focus");
}

}  // namespace
}  // namespace quill::features::run
