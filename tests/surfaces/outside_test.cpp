/*
 * Tests where a start from outside leads and what the launcher and the home-screen widget are
 * handed. The fixture fills the database and the overrides, which go in before a test's first
 * container() call, and the fakes write down the calls they get for comparison. Shortcuts are
 * published while the event loop turns, so those tests spin until a list arrives; starts and frame
 * refreshes are tasks that are waited for directly.
 */
#include "run/run_controller.h"
#include "state/app_settings.h"
#include "state/app_state.h"
#include "state/store_fixture.h"
#include "surfaces/home_screen.h"
#include "surfaces/outside_start.h"
#include "surfaces/shortcuts.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::surfaces;

namespace {

const char* kDoc =
    R"({"format":"seq/1","name":"A","sequence":[{"kind":"focus","duration":"PT25M"}]})";
// Valid JSON, but with an empty sequence: it parses and still gives nothing to run.
const char* kBadDoc = R"({"format":"seq/1","name":"A","sequence":[]})";

// The navigation calls a start from outside made.
class FakeHost final : public OutsideStartHost {
public:
    QString location() const override { return where; }
    void push(const QString& path) override { calls.push_back("push " + path.toStdString()); }
    void go(const QString& path) override { calls.push_back("go " + path.toStdString()); }
    bool hasMountedContext() const override { return mounted; }
    QCoro::Task<> startSession(JsonPtr, std::string name, std::string presetId) override {
        calls.push_back("start " + name + " " + presetId);
        co_return;
    }

    QString where = "/focus";
    bool mounted = true;
    std::vector<std::string> calls;
};

class OutsideFixture : public StoreFixture {
protected:
    void settings(bool onboarded) {
        auto s = std::make_shared<state::AppSettings>();
        s->onboarded = onboarded;
        extraOverrides.push_back(
            state::initialSettingsProvider.overrideWithValue(state::AppSettingsPtr(std::move(s))));
    }

    // Writes to the database past the container, so a sync already at work has to notice the
    // change by itself. Presets with a higher updatedAt are listed first.
    void savePreset(const std::string& id, const std::string& name, int64_t updatedAt,
                    const char* doc = kDoc) {
        wait(db->savePreset(data::PresetsCompanion::insert(id, name, doc, 1, updatedAt)));
    }

    // The run always uses kDoc; only the id ties it to a preset, and that preset need not be
    // saved, as with "other" in the cases below.
    void startRun(const std::string& presetId) {
        wait(container()
                 .read(run::runProvider.notifier())
                 .start("Run", makeJson(*json::parse(kDoc)), presetId));
    }
};

struct OutsideCase {
    const char* name;
    bool onboarded;
    const char* presetId;
    const char* runningPresetId;  // nullptr for no run
    const char* location;
    bool mounted;
    std::vector<std::string> calls;
};

class StartFromOutside : public OutsideFixture, public testing::WithParamInterface<OutsideCase> {};

TEST_P(StartFromOutside, GoesWhereThePresetLeads) {
    const auto& c = GetParam();
    settings(c.onboarded);
    savePreset("good", "Deep work", 2);
    savePreset("bad", "Broken", 1, kBadDoc);
    if (c.runningPresetId) startRun(c.runningPresetId);
    FakeHost host;
    host.where = c.location;
    host.mounted = c.mounted;
    wait(startPresetFromOutside(container(), host, c.presetId));
    EXPECT_EQ(host.calls, c.calls);
}

// Pairs of cases differ in one field to show what decides. The id "nope" gives nothing before
// onboarding and "go /focus" after it, so onboarding counts first. With "good" running, the
// location alone decides between "push /run" and nothing. A run of another preset does not prevent
// the start, which goes through startSession.
const OutsideCase kOutside[] = {
    {"BeforeOnboardingNothing", false, "nope", nullptr, "/focus", true, {}},
    {"StartsThePreset", true, "good", nullptr, "/focus", true, {"start Deep work good"}},
    {"NoContextNothing", true, "good", nullptr, "/focus", false, {}},
    {"UnknownGoesToPresets", true, "nope", nullptr, "/focus", true, {"go /focus"}},
    {"PathLikeIdIsJustUnknown", true, "../good", nullptr, "/focus", true, {"go /focus"}},
    {"NotExpandingGoesToPresets", true, "bad", nullptr, "/focus", true, {"go /focus"}},
    {"RunningShowsTheRun", true, "good", "good", "/focus", true, {"push /run"}},
    {"RunningAlreadyShown", true, "good", "good", "/run", true, {}},
    {"OtherRunningStartsThroughTheFlow",
     true,
     "good",
     "other",
     "/run",
     true,
     {"start Deep work good"}},
};
INSTANTIATE_TEST_SUITE_P(Outside, StartFromOutside, testing::ValuesIn(kOutside),
                         [](const auto& info) { return std::string(info.param.name); });

// Records what the launcher was handed.
class RecordingShortcuts final : public LauncherShortcuts {
public:
    QCoro::Task<> prepare() override {
        ++prepared;
        co_return;
    }
    QCoro::Task<> publish(std::vector<Shortcut> shortcuts) override {
        published.push_back(std::move(shortcuts));
        co_return;
    }
    int prepared = 0;
    std::vector<std::vector<Shortcut>> published;
};

TEST_F(OutsideFixture, ShortcutSyncPublishesOnlyChanges) {
    auto launcher = std::make_shared<RecordingShortcuts>();
    extraOverrides.push_back(
        launcherShortcutsProvider.overrideWithValue(std::shared_ptr<LauncherShortcuts>(launcher)));
    savePreset("a", "A", 1);
    savePreset("b", "B", 2);
    ShortcutSync sync(container());
    ASSERT_TRUE(spinUntil([&] { return !launcher->published.empty(); }));
    EXPECT_EQ(launcher->prepared, 1);
    // b was updated at 2 and a at 1, so b leads until a run of a moves that one ahead.
    EXPECT_EQ(launcher->published.back(),
              (std::vector<Shortcut>{{"none", "b", "B"}, {"none", "a", "A"}}));

    startRun("a");
    ASSERT_TRUE(spinUntil([&] { return launcher->published.size() == 2; }));
    EXPECT_EQ(launcher->published.back().front().presetId, "a");

    // A change that leaves the order as it is publishes nothing.
    savePreset("c", "C", 0, kBadDoc);
    // The condition never holds, so the event loop turns for the full 100 ms and an unwanted
    // publication has time to arrive. The false result is expected and ignored.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(launcher->published.size(), 2u);
}

TEST_F(OutsideFixture, ShortcutSyncWithoutAServiceDoesNothing) {
    ShortcutSync sync(container());
    // nullopt means that nothing was published, which differs from having published an empty list.
    EXPECT_EQ(sync.published(), std::nullopt);
}

TEST_F(OutsideFixture, WidgetSyncKeepsWhatItWasGiven) {
    ZoneGuard zone("UTC");
    auto widget = std::make_shared<NoHomeScreenWidget>();
    extraOverrides.push_back(
        homeScreenWidgetProvider.overrideWithValue(std::shared_ptr<HomeScreenWidget>(widget)));
    data::PresetRow presetRow{};
    presetRow.id = "p";
    presetRow.name = "Reading";
    presetRow.definition = kDoc;
    presetRow.icon = "none";
    data::ScheduleRow schedule{};
    schedule.id = "s";
    schedule.presetId = "p";
    // 127 is binary 1111111, a bit for each of the seven days, and minute 9 * 60 = 540 is 09:00.
    schedule.days = 127;
    schedule.minute = 9 * 60;
    schedule.start = "ask";
    WidgetSync sync(container());
    wait(sync.refresh(std::vector<data::ScheduleRow>{schedule},
                      std::map<std::string, state::StoredPreset>{
                          {"p", state::StoredPreset::fromRow(presetRow)}}));
    ASSERT_FALSE(widget->frames().empty());
    // The clock stands at 22:13 UTC, past that day's 09:00, so the next time is tomorrow's.
    EXPECT_EQ(widget->frames().front().label, "Tomorrow at 09:00");
    EXPECT_EQ(widget->frames().front().title, "Reading");

    now += 12 * 3600;  // 10:13 the next day
    // Without arguments the sync works from the schedule and presets of the first call. At 10:13
    // that day's 09:00 has passed too, so the label stays the same; the frame's start, equal to
    // the new now, shows that it was computed afresh.
    wait(sync.refresh());
    EXPECT_EQ(widget->frames().front().label, "Tomorrow at 09:00");
    EXPECT_EQ(widget->frames().front().from, now);
}

}  // namespace

namespace {

TEST(PlatformStandIns, DeliverNothingAndAnswerAtOnce) {
    AndroidHomeScreenWidget widget;
    // Done before the event loop turns: there is nothing to deliver to.
    QCoro::Task<> first = widget.show({WidgetFrame{}});
    // Asked without a wait() before it, so a show that was still pending would fail here, with one
    // frame as with none.
    EXPECT_TRUE(first.isReady());
    QCoro::Task<> second = widget.show({});
    EXPECT_TRUE(second.isReady());
}

}  // namespace
