#include "surfaces/scenes.h"
#include "run/run_support.h"
#include "surfaces/no_scenes.h"
#include "surfaces/number_text.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace quill::surfaces;
using quill::engine::LogType;
using runtest::ev;
using runtest::kStart;
using runtest::parse;
using runtest::runOf;

namespace {

// Scene values are written by position: dnd, ringer, then keepScreenOn. An empty value means the
// scene says nothing about that setting, which is not the same as false.
struct SceneJsonCase {
    const char* name;
    const char* json;
    Scene scene;
    const char* written;  // toJson of the read scene
};

class SceneJson : public testing::TestWithParam<SceneJsonCase> {};

TEST_P(SceneJson, ReadsWhatItCanAndWritesSetValuesOnly) {
    const auto& c = GetParam();
    const Scene scene = Scene::fromJson(parse(c.json));
    EXPECT_EQ(scene, c.scene);
    // Keys come out in a fixed order whatever the input order, and unset values are left out.
    EXPECT_EQ(scene.toJson().dump(), c.written);
}

// A bad value is dropped by itself and does not spoil the rest: the unknown ringer "loud" is lost
// while keepScreenOn stays. The text "true" is not taken as a boolean.
const SceneJsonCase kSceneJson[] = {
    {"Full",
     R"({"keepScreenOn":false,"ringer":"silent","dnd":true})",
     {true, Ringer::silent, false},
     R"({"dnd":true,"ringer":"silent","keepScreenOn":false})"},
    {"NotAMap", "[1]", {}, "{}"},
    {"DndAsText", R"({"dnd":"true"})", {}, "{}"},
    {"UnknownRinger",
     R"({"ringer":"loud","keepScreenOn":true})",
     {std::nullopt, std::nullopt, true},
     R"({"keepScreenOn":true})"},
};
INSTANTIATE_TEST_SUITE_P(Scenes, SceneJson, testing::ValuesIn(kSceneJson),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PresetScenes, MissingOrMalformedScenesAreEmpty) {
    for (const char* doc : {R"({"format":"seq/1"})", R"({"scenes":3})", R"({"scenes":[]})"}) {
        const auto scenes = PresetScenes::of(parse(doc));
        EXPECT_TRUE(scenes.isEmpty()) << doc;
        // Without scenes the result is nullopt and not an empty object, so a caller can tell that
        // there is nothing to write.
        EXPECT_EQ(scenes.toJson(), std::nullopt) << doc;
    }
}

TEST(PresetScenes, RoundTripsInKeyOrderAndSkipsBadOverrides) {
    // Of the four overrides two remain. The number 7 is no map, and a target that is a list drops
    // its override although the scene is valid. A missing target is accepted and read as the empty
    // one.
    const auto scenes = PresetScenes::of(parse(
        R"({"scenes":{"overrides":[7,{"scene":{"dnd":false},"target":{"period":"a","rounds":{"from":2}}},
             {"target":[1],"scene":{"dnd":true}},{"scene":{"ringer":"vibrate"}}],
             "break":{"ringer":"vibrate"}}})"));
    ASSERT_EQ(scenes.overrides.size(), 2u);
    EXPECT_EQ(scenes.overrides[1].target, quill::engine::PeriodTarget{});
    // "break" is written before "overrides" and "target" before "scene", although the input has
    // them the other way round. A lone "from" of 2 comes back with "to" filled in as 2.
    EXPECT_EQ(
        scenes.toJson()->dump(),
        R"({"break":{"ringer":"vibrate"},"overrides":[{"target":{"period":"a","rounds":{"from":2,"to":2}},)"
        R"("scene":{"dnd":false}},{"target":{},"scene":{"ringer":"vibrate"}}]})");
    // The second argument sets the break scene. The unset first one and the empty override list
    // leave no keys behind.
    const auto restOnly = PresetScenes{}.copyWith(std::nullopt, Scene{{}, Ringer::vibrate, {}});
    EXPECT_EQ(restOnly.toJson()->dump(), R"({"break":{"ringer":"vibrate"}})");
}

struct SceneForCase {
    const char* name;
    const char* scenes;  // the "scenes" value
    // Even indexes are period a and odd ones b, and the round is index / 2 + 1, so 4 is a in round
    // 3 and 3 is b in round 2.
    int periodIndex;     // in kRounds
    Scene expected;
};

// Round 1: a (focus), b (short break); round 2: a, b; round 3: a, b.
const char* kRounds =
    R"([{"repeat":3,"body":[{"kind":"focus","duration":"PT10M","id":"a"},
        {"kind":"short-break","duration":"PT5M","id":"b"}]}])";

class SceneForPeriod : public testing::TestWithParam<SceneForCase> {};

TEST_P(SceneForPeriod, LayersSettingsPresetAndOverrides) {
    const auto& c = GetParam();
    auto doc = runtest::docOf(kRounds);
    // The scenes are added before the document is expanded, so the timeline and PresetScenes::of
    // read the same document.
    doc["scenes"] = parse(c.scenes);
    const auto timeline = quill::engine::expand(doc);
    const auto& period = timeline.periods.at(static_cast<size_t>(c.periodIndex));
    // With these two flags the base is dnd on for a focus and off for a break, keepScreenOn off
    // and no ringer, as the first two cases show.
    const Scene base = defaultScene(period, false, true);
    EXPECT_EQ(sceneFor(PresetScenes::of(doc), period, base), c.expected);
}

// An override changes the values it sets and leaves the others to the layer below: index 4 gains
// keepScreenOn and keeps dnd from the base. Both parts of a target must match. Index 0 is period a
// but in round 1, outside 2 to 3, and index 3 is in round 2 but is period b. A lone "from" of 2
// hits index 3 and misses index 5, which is round 3. When two overrides set the same value, the
// later one wins.
const SceneForCase kSceneFor[] = {
    {"SettingsFocus", "{}", 0, {true, std::nullopt, false}},
    {"SettingsBreak", "{}", 1, {false, std::nullopt, false}},
    {"RestScene", R"({"break":{"ringer":"vibrate"}})", 1, {false, Ringer::vibrate, false}},
    {"PeriodAndRoundsHit",
     R"({"overrides":[{"target":{"period":"a","rounds":{"from":2,"to":3}},
        "scene":{"keepScreenOn":true}}]})",
     4,
     {true, std::nullopt, true}},
    {"PeriodAndRoundsMissRound",
     R"({"overrides":[{"target":{"period":"a","rounds":{"from":2,"to":3}},
        "scene":{"keepScreenOn":true}}]})",
     0,
     {true, std::nullopt, false}},
    {"PeriodAndRoundsMissPeriod",
     R"({"overrides":[{"target":{"period":"a","rounds":{"from":2,"to":3}},
        "scene":{"keepScreenOn":true}}]})",
     3,
     {false, std::nullopt, false}},
    {"OnlyFromIsOneRound",
     R"({"overrides":[{"target":{"rounds":{"from":2}},"scene":{"dnd":true}}]})",
     3,
     {true, std::nullopt, false}},
    {"OnlyFromMissesRoundThree",
     R"({"overrides":[{"target":{"rounds":{"from":2}},"scene":{"dnd":true}}]})",
     5,
     {false, std::nullopt, false}},
    {"EmptyTargetEverywhere",
     R"({"overrides":[{"target":{},"scene":{"ringer":"silent"}}]})",
     5,
     {false, Ringer::silent, false}},
    {"LaterOverrideWins",
     R"({"overrides":[{"target":{},"scene":{"ringer":"silent"}},
        {"target":{},"scene":{"ringer":"normal"}}]})",
     0,
     {true, Ringer::normal, false}},
};
INSTANTIATE_TEST_SUITE_P(Scenes, SceneForPeriod, testing::ValuesIn(kSceneFor),
                         [](const auto& info) { return std::string(info.param.name); });

struct WindowCase {
    const char* name;
    const char* sequence;
    const char* scenes;
    std::vector<quill::engine::LogEvent> log;
    double at;
    std::vector<SceneWindow> windows;  // offsets from kStart
};

class SceneWindows : public testing::TestWithParam<WindowCase> {};

TEST_P(SceneWindows, CoverSilencedStretches) {
    const auto& c = GetParam();
    auto doc = runtest::docOf(c.sequence);
    doc["scenes"] = parse(c.scenes);
    auto plan = quill::makeJson(doc);
    const quill::run::ActiveRun run(
        "r", std::nullopt, "Run", plan,
        std::make_shared<const quill::engine::Timeline>(quill::engine::expand(*plan)),
        quill::engine::Session{kStart, c.log});
    // Uses the same two flags as the layering test, so a focus turns dnd on and a break does not.
    const SceneOf sceneOf = [](const quill::run::ActiveRun& r, const quill::engine::Period& p) {
        return sceneOfSettings(r, p, false, true);
    };
    auto windows = sceneWindows(&run, sceneOf, kStart + c.at);
    // The windows come back in epoch seconds and are moved to offsets so that the table can hold
    // small numbers.
    for (auto& w : windows) {
        w.from -= kStart;
        w.to -= kStart;
    }
    EXPECT_EQ(windows, c.windows);
}

const char* kFocusBreakFocus =
    R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"},
        {"kind":"focus","duration":"PT25M"}])";

// A window holds its start, its end, dnd and the ringer. In the first case the break from 1500 to
// 1800 leaves a gap between two windows. Neighbouring periods with equal scenes join into one
// window, 0 to 1200, while a different ringer splits them at 600 with no gap. A paused run gives
// no windows at all.
const WindowCase kWindows[] = {
    {"OnePerFocus",
     kFocusBreakFocus,
     "{}",
     {},
     0,
     {{0, 1500, true, std::nullopt}, {1800, 3300, true, std::nullopt}}},
    {"SameSceneSpansTwoPeriods",
     R"([{"kind":"focus","duration":"PT10M"},{"kind":"focus","duration":"PT10M"}])",
     "{}",
     {},
     0,
     {{0, 1200, true, std::nullopt}}},
    {"RingerChangeAdjoins",
     R"([{"kind":"focus","duration":"PT10M","id":"a"},{"kind":"focus","duration":"PT10M","id":"b"}])",
     R"({"overrides":[{"target":{"period":"a"},"scene":{"ringer":"vibrate"}},
                      {"target":{"period":"b"},"scene":{"ringer":"silent"}}]})",
     {},
     0,
     {{0, 600, true, Ringer::vibrate}, {600, 1200, true, Ringer::silent}}},
    {"Paused", kFocusBreakFocus, "{}", {ev(LogType::pause, 10)}, 20, {}},
    {"BreakSilencesNothing", R"([{"kind":"short-break","duration":"PT5M"}])", "{}", {}, 0, {}},
};
INSTANTIATE_TEST_SUITE_P(Scenes, SceneWindows, testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoScenes, HoldsTheWindowsOfItsLastFollowAndHasNoDndAccess) {
    NoScenes scenes;
    // The run takes 3300 seconds and has two focus periods, hence two windows.
    auto run = std::make_shared<const quill::run::ActiveRun>(runOf(kFocusBreakFocus));
    QCoro::waitFor(scenes.follow(run, kStart));
    ASSERT_EQ(scenes.windows().size(), 2u);
    EXPECT_EQ(scenes.windows()[0].toString(),
              "SceneWindow(1700000000.0, 1700001500.0, dnd: true, ringer: null)");
    EXPECT_EQ((SceneWindow{1.5, 2, false, Ringer::vibrate}).toString(),
              "SceneWindow(1.5, 2.0, dnd: false, ringer: vibrate)");
    // Equal windows must have equal hashes, checked here on a copy.
    EXPECT_EQ(scenes.windows()[0].hash(), SceneWindow(scenes.windows()[0]).hash());
    // Following no run replaces the stored windows with an empty list, so nothing is left over
    // from the earlier run.
    QCoro::waitFor(scenes.follow(nullptr, kStart));
    EXPECT_TRUE(scenes.windows().empty());
    EXPECT_FALSE(QCoro::waitFor(scenes.hasDndAccess()));
}

}  // namespace

namespace {

// Whole numbers get ".0" so that they still read as fractions, and 1700000000 is written out in
// full where a default stream would shorten it to 1.7e+09. Very large values such as 1e21 keep
// their exponent.
TEST(NumberText, PlainDigitsWithAFraction) {
    const std::pair<double, const char*> cases[] = {
        {1700000000, "1700000000.0"},
        {1700000000.25, "1700000000.25"},
        {-3, "-3.0"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {0, "0.0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(numberText(value), text) << text;
}

}  // namespace
