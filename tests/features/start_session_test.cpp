/*
 * Runs the flow that starts a session over a real parent widget and checks what comes of it: the
 * current run, the routes pushed and the exception raised. The fixture launches each flow as a
 * coroutine that leaves its outcome in two members, so a test begins the flow, answers the sheets
 * that appear, waits for the end and only then asserts. Parameterised suites cover the answers to
 * a run already in progress and the range of start times. The closing tests build the run-with
 * sheet directly and check its ranges, its duration steps and the document it hands back.
 */
#include "features/run/start_session.h"
#include "features/presets/how_long_sheet.h"
#include "features/run/run_with_sheet.h"
#include "run_fixture.h"
#include "screen_checks.h"

#include "engine/duration.h"
#include "l10n/l10n.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/rhythm_strip.h"
#include "ui/toast.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quill::features::run {
namespace {

// Only the sequence list, so tests pass it to docOf or startRun; kWithParams is a whole document
// and goes to Json::parse instead.
constexpr const char* kPlain = R"([{"kind":"focus","duration":"PT25M"}])";
// The focus length is the placeholder {len}, so the flow has a value to ask for before it can
// start.
constexpr const char* kWithParams =
    R"({"format":"seq/1","name":"Knobs","params":[{"key":"len","label":"Focus length",
        "type":"duration","default":"PT25M"}],"sequence":[{"kind":"focus","duration":"{len}"}]})";

class StartSessionTest : public featuretest::RunFixture {
protected:
    // The host is sized and shown before any flow runs, because sheets open over it and are looked
    // up among its children.
    StartSessionTest() {
        host.resize(460, 820);
        host.show();
    }

    // Starts the flow; its outcome lands in `error` and `ended`.
    void begin(Json doc, std::string name = "New one",
               std::optional<double> startedAt = std::nullopt) {
        // The lambda captures nothing on purpose: a coroutine keeps copies of its parameters in
        // its frame, whereas captures would die with the lambda when begin returns, while the flow
        // may still be suspended at a sheet.
        auto flow = [](StartSessionTest* self, Json d, std::string n,
                       std::optional<double> at) -> QCoro::Task<> {
            try {
                co_await startSession(&self->host, self->container(), self->navigation(), d, n,
                                      "p2", at);
            } catch (...) {
                // Nobody awaits this task, so an exception has to be stored here for the test to
                // see it.
                self->error = std::current_exception();
            }
            // Placed after the catch, so that a failed start ends the wait in finishFlow as well.
            self->ended = true;
        };
        // The returned task is dropped and the coroutine runs on without it; settle then gives it
        // turns of the event loop to reach its first sheet or its end.
        flow(this, std::move(doc), std::move(name), startedAt);
        featuretest::settle();
    }

    // The same for a stored preset started through the length question.
    void beginWithLength(state::StoredPreset preset) {
        auto flow = [](StartSessionTest* self, state::StoredPreset p) -> QCoro::Task<> {
            try {
                co_await presets::startWithLength(&self->host, self->container(),
                                                  self->navigation(), p);
            } catch (...) {
                self->error = std::current_exception();
            }
            self->ended = true;
        };
        flow(this, std::move(preset));
        featuretest::settle();
    }

    // Waits a limited time for a T below the host. Gives the last match in child order, or null
    // when none has come, so callers assert on it before use.
    template <class T>
    T* sheet() {
        spin([&] { return !host.findChildren<T*>().isEmpty(); }, 1000);
        const auto found = host.findChildren<T*>();
        return found.isEmpty() ? nullptr : found.back();
    }

    // Sends Escape straight to each overlay, so no window has to be active. The settle afterwards
    // lets the waiting flow resume.
    void dismissSheet() {
        for (QWidget* overlay : host.findChildren<QWidget*>(QStringLiteral("quillSheetOverlay"))) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(overlay, &esc);
        }
        featuretest::settle();
    }

    // Answer every sheet before calling this: a flow that still waits at one does not set the
    // flag.
    void finishFlow() {
        spin([&] { return ended; });
    }

    QWidget host;
    std::exception_ptr error;
    // Not set back to false anywhere, so one fixture can wait for one flow only; after a second
    // begin, finishFlow could return at once.
    bool ended = false;
};

TEST_F(StartSessionTest, WithoutParamsOrRunItStartsAndOpensTheRun) {
    begin(runtest::docOf(kPlain));
    finishFlow();
    EXPECT_FALSE(error);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->name(), "New one");
    EXPECT_EQ(nav->calls, std::vector<std::string>{"push:/run"});
}

// The parameter sheet comes before the question about the current run. Cancelling it ends the
// whole flow, so the old run keeps its id and no route is pushed.
TEST_F(StartSessionTest, CancelledParamsNeverAskAboutTheRunningSession) {
    const std::string running = startRun(kPlain)->id();
    begin(Json::parse(kWithParams));
    ASSERT_NE(sheet<RunWithSheet>(), nullptr);
    dismissSheet();
    finishFlow();
    EXPECT_TRUE(host.findChildren<StillRunningSheet*>().isEmpty());
    EXPECT_EQ(current()->id(), running);
    EXPECT_TRUE(nav->calls.empty());
}

TEST_F(StartSessionTest, ParamsResolveBeforeTheStart) {
    begin(Json::parse(kWithParams));
    RunWithSheet* knobs = sheet<RunWithSheet>();
    ASSERT_NE(knobs, nullptr);
    knobs->setValue("len", "PT40M");
    knobs->startButton()->activate();
    finishFlow();
    ASSERT_NE(current(), nullptr);
    // PT40M is 40 * 60 = 2400 seconds, in place of the default's 1500.
    EXPECT_EQ(current()->timeline().periods[0].duration, 2400);
    // The run keeps the resolved document: the placeholder is filled in and the parameter list is
    // gone.
    EXPECT_FALSE(current()->plan().contains("params"));
}

// A preset in rounds first asks how long today, then starts the length chosen.
TEST_F(StartSessionTest, ARoundsPresetAsksHowLongThenStartsTheChosenLength) {
    const auto rounds = featuretest::preset(
        R"({"format":"seq/1","sequence":[{"repeat":2,"body":[{"kind":"focus","duration":"PT20S"},)"
        R"({"kind":"short-break","duration":"PT10S"}]}]})");
    beginWithLength(rounds);
    presets::HowLongSheet* asked = sheet<presets::HowLongSheet>();
    ASSERT_NE(asked, nullptr);
    asked->startButton()->activate();
    finishFlow();
    EXPECT_FALSE(error);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->name(), "Deep work");
    // Starting with the length the sheet offers keeps both rounds: 2 rounds of focus and break
    // make 4 periods.
    EXPECT_EQ(current()->timeline().periods.size(), 4u);
    EXPECT_EQ(nav->calls, std::vector<std::string>{"push:/run"});
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct RunningCase {
    const char* name;
    int answer;  // 0 keep, 1 dismiss, 2 end and start
};

class StartWhileRunning : public StartSessionTest,
                          public ::testing::WithParamInterface<RunningCase> {};

TEST_P(StartWhileRunning, OnlyEndAndStartReplacesTheRun) {
    const std::string running = startRun(kPlain)->id();
    // The first run is now 60 seconds into its 25 minutes, so it is still going when the second
    // start asks about it.
    advanceClock(60);
    begin(runtest::docOf(kPlain));
    StillRunningSheet* ask = sheet<StillRunningSheet>();
    ASSERT_NE(ask, nullptr);
    const l10n::AppLocalizations& t = *l10n::current();
    if (GetParam().answer == 1) {
        dismissSheet();
    } else {
        // Buttons are found by their localized labels. The end-and-start label contains the new
        // session's name, so "New one" here must match the default name in begin.
        ui::Pressable* answer = featuretest::shownControl(
            ask, GetParam().answer == 0 ? t.commonKeepRunning()
                                        : t.commonEndAndStart(QStringLiteral("New one")));
        ASSERT_NE(answer, nullptr);
        answer->activate();
    }
    finishFlow();
    if (GetParam().answer == 2) {
        EXPECT_NE(current()->id(), running);
        EXPECT_EQ(row(running).status, "ended");
        EXPECT_EQ(nav->calls, std::vector<std::string>{"push:/run"});
    } else {
        // Closing the sheet without an answer counts as keeping the run, so two of the cases share
        // these checks.
        EXPECT_EQ(current()->id(), running);
        EXPECT_EQ(row(running).status, "running");
        EXPECT_TRUE(nav->calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, StartWhileRunning,
                         ::testing::Values(RunningCase{"Keep", 0}, RunningCase{"Dismiss", 1},
                                           RunningCase{"EndAndStart", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The start lies 700 seconds back. The focus period takes the first 600, so at kStart the session
// is 100 seconds into the break, which is index 1.
TEST_F(StartSessionTest, AStartInThePastOpensOnTheCurrentPeriod) {
    begin(runtest::docOf(
              R"([{"kind":"focus","duration":"PT10M"},{"kind":"short-break","duration":"PT5M"}])"),
          "Room", runtest::kStart - 700);
    finishFlow();
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->stateAt(runtest::kStart).periodIndex, 1);
}

// NaN compares false with every bound, so a check such as "later than the limit" would let it
// through; it has to be refused in its own right.
TEST_F(StartSessionTest, ATimeThatIsNotFiniteIsRefused) {
    begin(runtest::docOf(kPlain), "Room", std::numeric_limits<double>::quiet_NaN());
    finishFlow();
    EXPECT_TRUE(error);
    EXPECT_EQ(current(), nullptr);
    EXPECT_TRUE(nav->calls.empty());
}

// The start is in seconds on the scale of runtest::kStart. The refused flag stands for three
// effects at once: an error, no current run and no route pushed.
struct StartTimeCase {
    const char* name;
    double startedAt;
    bool refused;
};

class StartTimes : public StartSessionTest, public ::testing::WithParamInterface<StartTimeCase> {};

// A shared start later than now leaves the session pending; one so far ahead that
// it would stay pending for good is refused before anything changes.
TEST_P(StartTimes, AStartFarInTheFutureIsRefused) {
    begin(runtest::docOf(kPlain), "Room", GetParam().startedAt);
    finishFlow();
    EXPECT_EQ(static_cast<bool>(error), GetParam().refused);
    EXPECT_EQ(current() == nullptr, GetParam().refused);
    EXPECT_EQ(nav->calls.empty(), GetParam().refused);
}

// A day has 86400 seconds. A start 365 days ahead is taken and one a second past 366 days is
// refused, so the limit lies between the two.
INSTANTIATE_TEST_SUITE_P(
    Values, StartTimes,
    ::testing::Values(StartTimeCase{"InAnHour", runtest::kStart + 3600, false},
                      StartTimeCase{"InAYear", runtest::kStart + 365 * 86400.0, false},
                      StartTimeCase{"JustPastTheLimit", runtest::kStart + 366 * 86400.0 + 1, true},
                      StartTimeCase{"InTheYear30000", 8.8e11, true},
                      StartTimeCase{"Largest", std::numeric_limits<double>::max(), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartSessionTest, AStartErrorReachesTheCallerWithoutARunScreen) {
    begin(runtest::docOf("[]"));
    finishFlow();
    // An assertion, not an expectation, because rethrowing a null exception pointer on the next
    // line would be undefined behaviour.
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), engine::SeqError);
    EXPECT_EQ(current(), nullptr);
    EXPECT_TRUE(nav->calls.empty());
}

TEST_F(StartSessionTest, LaunchShowsTheEngineMessage) {
    // The task goes to launch instead of the fixture's own wrapper, so error and ended stay
    // untouched and the toast is the only sign of the failure.
    common::launch(&host,
                   startSession(&host, container(), navigation(), runtest::docOf("[]"), "Bad"));
    spin([&] { return !host.window()->findChildren<ui::Toast*>().isEmpty(); }, 1000);
    EXPECT_FALSE(host.window()->findChildren<ui::Toast*>().isEmpty());
}

// The run-with sheet's steppers.
Json knobDoc(const std::string& param) {
    // The argument is one parameter as JSON text, spliced between the brackets. The sequence does
    // not refer to it, which is enough for reading ranges.
    return Json::parse(R"({"format":"seq/1","name":"K","params":[)" + param +
                       R"(],"sequence":[{"kind":"focus","duration":"PT25M"}]})");
}

TEST(RunWithSheetTest, RangesAndLadder) {
    const auto dur =
        engine::paramsOf(knobDoc(R"({"key":"a","label":"A","type":"duration","default":"PT25M"})"));
    // A parameter without its own min and max gets default bounds: one minute to one day for a
    // duration, 1 to 100 for a count.
    EXPECT_EQ(durationRange(dur[0]).min, 60);
    EXPECT_EQ(durationRange(dur[0]).max, 86400);
    const auto cnt =
        engine::paramsOf(knobDoc(R"({"key":"n","label":"N","type":"count","default":3})"));
    EXPECT_EQ(countRange(cnt[0]).min, 1);
    EXPECT_EQ(countRange(cnt[0]).max, 100);
    // A default between two ladder steps moves to the step below or above.
    const KnobRange r{60, 86400};
    EXPECT_EQ(stepDuration(1000, -1, r), 900);
    EXPECT_EQ(stepDuration(1000, +1, r), 1200);
    // At the lower bound a step down stays put instead of leaving the range.
    EXPECT_EQ(stepDuration(60, -1, r), 60);
}

TEST(RunWithSheetTest, StartFollowsTheValuesAndBadValuesDisableIt) {
    featuretest::InstantKit instant;
    const Json doc = Json::parse(
        R"({"format":"seq/1","name":"K","params":[
            {"key":"n","label":"Rounds","type":"count","default":2,"min":1,"max":3},
            {"key":"s","label":"Subject","type":"text","default":"Maths"}],
            "sequence":[{"repeat":"{n}","body":[{"kind":"focus","duration":"PT25M","label":"{s}"}]}]})");
    JsonPtr chosen;
    // The callback writes to chosen by reference, so chosen is declared first and outlives the
    // sheet.
    RunWithSheet sheet(l10n::current(), QStringLiteral("K"), doc, [&](JsonPtr d) { chosen = d; });
    ASSERT_TRUE(sheet.startButton()->isTapEnabled());
    const QString before = sheet.startButton()->label();
    sheet.setValue("n", 3);
    EXPECT_NE(sheet.startButton()->label(), before);
    // An empty label is refused by the engine: no preview, start disabled.
    sheet.setValue("s", "");
    EXPECT_FALSE(sheet.startButton()->isTapEnabled());
    EXPECT_EQ(sheet.startButton()->label(), QStringLiteral("Start"));
    EXPECT_TRUE(sheet.preview()->isHidden());
    // The refusal is not final: a good label makes the sheet startable again.
    sheet.setValue("s", "History");
    sheet.startButton()->activate();
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->contains("params"));
    // The count was raised to 3 and each round holds one period, so 3 periods come out; the
    // default of 2 would give 2.
    EXPECT_EQ(engine::expand(*chosen).periods.size(), 3u);
}

}  // namespace
}  // namespace quill::features::run
