#include "features/presets/presets_screen.h"

#include "cloud/api.h"
#include "engine/expand.h"
#include "features/common/shared_views.h"
#include "presets_fixture.h"
#include "screen_checks.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"

#include <QScrollBar>

#include <map>

#include <gtest/gtest.h>

using namespace quill;
using features::presets::PresetsScreen;
using features::presets::RunningNowCard;
using Content = PresetsScreen::Content;

namespace {

run::RunPtr runningSession(double startedAt) {
    const JsonPtr plan = makeJson(Json::parse(kTwoPeriods));
    auto timeline = std::make_shared<const engine::Timeline>(engine::expand(*plan));
    return std::make_shared<const run::ActiveRun>("run-1", std::nullopt, "Morning pages", plan,
                                                  timeline, engine::Session{startedAt, {}});
}

// The names of the presets whose rows the tab built, in order: each row's spoken
// name up to its first comma (what follows tells the preset's length).
std::vector<std::string> rowNames(const PresetsScreen& screen) {
    std::vector<std::string> out;
    for (auto* row : screen.rows()) {
        const QString name = featuretest::shownPart<ui::ListRow>(row)->accessibleName();
        out.push_back(name.left(name.indexOf(',')).toStdString());
    }
    return out;
}

enum class Presets { loading, failed, none, two };

struct CardCase {
    const char* name;
    Presets presets;
    bool running;
    Content content;
    bool runningCard;
    // The bound cards at the top: set-up (no session running) and continue-here.
    bool setupCard;
    bool continueCard;
};

class PresetsTabCardsTest : public PresetScreensTest,
                            public ::testing::WithParamInterface<CardCase> {};

}  // namespace

TEST_P(PresetsTabCardsTest, ShowsTheCardsForTheState) {
    const CardCase& c = GetParam();
    platform::StreamController<state::StoredPresets> presets;
    feedPresets(presets);
    if (c.running)
        extraOverrides.push_back(run::initialRunProvider.overrideWithValue(runningSession(now)));
    QWidget* setup = nullptr;
    QWidget* continueHere = nullptr;
    extraOverrides.push_back(features::presets::presetsTabPartsProvider.overrideWithValue(
        features::presets::PresetsTabParts{
            .setupCard = [&](platform::ProviderContainer&,
                             features::common::Navigation) { return setup = new QWidget(); },
            .continueHere =
                [&](platform::ProviderContainer&, features::common::Navigation) {
                    return continueHere = new QWidget();
                }}));
    PresetsScreen screen(container(), navigation());
    screen.resize(460, 820);
    screen.show();

    switch (c.presets) {
        case Presets::loading:
            break;
        case Presets::failed:
            presets.addError(std::make_exception_ptr(std::runtime_error("disk")));
            break;
        case Presets::none:
            presets.add(std::make_shared<const std::vector<state::StoredPreset>>());
            break;
        case Presets::two: {
            auto list = std::make_shared<std::vector<state::StoredPreset>>();
            list->push_back(featuretest::preset(kTwoPeriods));
            data::PresetRow row{};
            row.id = "p2";
            row.name = "Broken";
            row.definition = kUnreadable;
            list->push_back(state::StoredPreset::fromRow(row));
            presets.add(list);
            break;
        }
    }
    featuretest::settle();
    EXPECT_EQ(screen.content(), c.content);
    auto* running = featuretest::shownPart<RunningNowCard>(&screen);
    EXPECT_EQ(running != nullptr, c.runningCard);
    EXPECT_EQ(screen.rows().size(), c.presets == Presets::two ? 2 : 0);
    if (running) {
        EXPECT_TRUE(featuretest::shownTexts(running).contains(QStringLiteral("Morning pages")));
    }
    ASSERT_TRUE(setup && continueHere);
    EXPECT_EQ(setup->isVisibleTo(&screen), c.setupCard);
    EXPECT_EQ(continueHere->isVisibleTo(&screen), c.continueCard);
}

INSTANTIATE_TEST_SUITE_P(
    States, PresetsTabCardsTest,
    ::testing::Values(
        CardCase{"loading", Presets::loading, false, Content::loading, false, false, false},
        CardCase{"failed", Presets::failed, false, Content::failed, false, false, false},
        CardCase{"failedWhileRunning", Presets::failed, true, Content::failed, false, false, false},
        CardCase{"empty", Presets::none, false, Content::empty, false, true, true},
        CardCase{"emptyWhileRunning", Presets::none, true, Content::empty, true, false, true},
        CardCase{"list", Presets::two, false, Content::list, false, true, true},
        CardCase{"listWhileRunning", Presets::two, true, Content::list, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetScreensTest, RowsOpenTheirPresetAndOneChangeRebuildsOneRow) {
    const std::string a = save(kTwoPeriods, "First");
    now += 10;
    const std::string b = save(kTwoPeriods, "Second");
    PresetsScreen screen(container(), navigation());
    screen.resize(460, 820);
    ASSERT_TRUE(spinUntil([&] { return screen.rows().size() == 2; }));
    EXPECT_EQ(screen.rowsBuilt(), 2);

    featuretest::tap(featuretest::shownPart<ui::ListRow>(screen.rows()[0]));
    ASSERT_EQ(visits().size(), 1);
    EXPECT_EQ(visits().back(), QString::fromStdString("push /preset/" + b));  // newest first

    // Renaming the older preset moves it to the top and rebuilds only its row.
    QPointer<features::common::PresetRow> kept = screen.rows()[0];
    now += 10;
    wait(container()
             .read(state::presetActionsProvider)
             .save(Json::parse(kTwoPeriods), "First again", {.id = a}));
    ASSERT_TRUE(spinUntil([&] { return screen.rowsBuilt() == 3; }));
    featuretest::settle();
    ASSERT_EQ(screen.rows().size(), 2);
    EXPECT_EQ(screen.rows()[1], kept.data());
    EXPECT_NE(screen.rows()[0], kept.data());

    // Deleting leaves the other row alone.
    wait(container().read(state::presetActionsProvider).remove(a));
    ASSERT_TRUE(spinUntil([&] { return screen.rows().size() == 1; }));
    EXPECT_EQ(screen.rows()[0], kept.data());
    EXPECT_EQ(screen.rowsBuilt(), 3);
}

TEST_F(PresetScreensTest, TheNewPresetActionAndTheEmptyStateLeadToTheTechniques) {
    // A build that names an account server, where the directory can load.
    extraOverrides.push_back(
        cloud::apiBaseProvider.overrideWithValue(QStringLiteral("https://api.example")));
    PresetsScreen screen(container(), navigation());
    ASSERT_TRUE(spinUntil([&] { return screen.content() == Content::empty; }));
    for (auto* button : screen.findChildren<ui::Pressable*>()) {
        if (button->isVisibleTo(&screen) && button->isTapEnabled()) button->activate();
    }
    // The row to the directory of published presets closes the list, empty or not.
    QStringList sorted = visits();
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({"push /directory", "push /techniques", "push /techniques"}));
}

struct MarkerCase {
    const char* name;
    std::optional<int> period;
    double elapsed;
    std::optional<double> marker;
};

class RunningMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(RunningMarkerTest, StandsInTheCurrentPeriodCappedAtItsLength) {
    const engine::Timeline timeline = engine::expand(Json::parse(kTwoPeriods));
    std::optional<engine::RunState> state;
    if (GetParam().period || GetParam().elapsed >= 0) {
        state.emplace();
        state->periodIndex = GetParam().period;
        state->elapsed = GetParam().elapsed;
    }
    EXPECT_EQ(features::presets::runningMarker(timeline, state), GetParam().marker);
}

INSTANTIATE_TEST_SUITE_P(
    Marker, RunningMarkerTest,
    ::testing::Values(MarkerCase{"noState", std::nullopt, -1, std::nullopt},
                      MarkerCase{"waitingBeforeTheFirst", std::nullopt, 0, std::nullopt},
                      MarkerCase{"inTheFirst", 0, 600, 600.0},
                      MarkerCase{"inTheSecond", 1, 60, 1560.0},
                      MarkerCase{"overtimeIsCapped", 0, 4000, 1500.0},
                      MarkerCase{"notANumberIsTheLength", 1, std::nan(""), 1800.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The marker follows the ticks while the card shows; hidden (the run screen over the
// tab), it follows none and is where it should be as soon as the card shows again.
TEST_F(PresetScreensTest, TheRunningStripMarkerMovesInPlaceOnEveryTick) {
    extraOverrides.push_back(run::initialRunProvider.overrideWithValue(runningSession(now)));
    QWidget host;
    host.resize(460, 820);
    auto* screen = new PresetsScreen(container(), navigation(), &host);
    screen->resize(host.size());
    host.show();
    ASSERT_TRUE(spinUntil([&] { return screen->content() == Content::empty; }));
    auto* card = featuretest::shownPart<RunningNowCard>(screen);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    ui::RhythmStrip* strip = featuretest::shownPart<ui::RhythmStrip>(card);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->options().now, std::optional<double>(0.0));
    now += 120;
    container().invalidate(run::runStateProvider);
    EXPECT_TRUE(spinUntil([&] { return strip->options().now == std::optional<double>(120.0); }));
    EXPECT_EQ(featuretest::shownPart<ui::RhythmStrip>(card), strip) << "the same strip moves";

    screen->hide();
    now += 60;
    container().invalidate(run::runStateProvider);
    featuretest::settle();
    EXPECT_EQ(strip->options().now, std::optional<double>(120.0));
    screen->show();
    EXPECT_TRUE(spinUntil([&] { return strip->options().now == std::optional<double>(180.0); }));
    now += 60;
    container().invalidate(run::runStateProvider);
    EXPECT_TRUE(spinUntil([&] { return strip->options().now == std::optional<double>(240.0); }));
}

// A list of thousands builds rows for what is in view and near it only; scrolling
// to its end shows the last presets, and the first ones' rows are gone.
TEST_F(PresetScreensTest, ALongListBuildsOnlyTheRowsInViewAndFollowsTheScroll) {
    platform::StreamController<state::StoredPresets> presets;
    feedPresets(presets);
    PresetsScreen screen(container(), navigation());
    screen.resize(460, 820);
    screen.show();
    constexpr int kCount = 3000;
    auto list = std::make_shared<std::vector<state::StoredPreset>>();
    for (int i = 0; i < kCount; ++i) {
        data::PresetRow row{};
        row.id = "p" + std::to_string(i);
        row.name = "Preset " + std::to_string(i);
        row.definition = kTwoPeriods;
        list->push_back(state::StoredPreset::fromRow(row));
    }
    presets.add(list);
    featuretest::settle();
    ASSERT_FALSE(screen.rows().isEmpty());
    EXPECT_LT(screen.rows().size(), 100);
    EXPECT_EQ(rowNames(screen).front(), "Preset 0");
    // The list is as tall as all its rows, so the scroll bar reaches the last one.
    const features::presets::RowStack& stack = screen.rowsView()->stack();
    ASSERT_EQ(stack.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(screen.rowsView()->height(), stack.total());

    QScrollBar* bar = screen.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    featuretest::settle();
    ASSERT_FALSE(screen.rows().isEmpty());
    // The rows built are those at the end, not the first ones.
    EXPECT_NE(rowNames(screen).front(), "Preset 0");
    EXPECT_EQ(rowNames(screen).back(), "Preset " + std::to_string(kCount - 1));
    EXPECT_LT(screen.rowsBuilt(), 300);

    // One more preset at the top while the end is shown builds at most the rows
    // around the view again, never the list.
    const int builtBefore = screen.rowsBuilt();
    auto longer = std::make_shared<std::vector<state::StoredPreset>>();
    data::PresetRow added{};
    added.id = "new";
    added.name = "Newest";
    added.definition = kTwoPeriods;
    longer->push_back(state::StoredPreset::fromRow(added));
    longer->insert(longer->end(), list->begin(), list->end());
    presets.add(longer);
    featuretest::settle();
    EXPECT_EQ(screen.rowsView()->stack().size(), static_cast<size_t>(kCount + 1));
    EXPECT_LT(screen.rowsBuilt() - builtBefore, 60);
}

// Lists that arrive in one turn of the event loop while a list is shown (the pages
// of a sync) are shown once, as the last of them; a state that follows them in the
// same turn (none left, a failure) is what stays.
TEST_F(PresetScreensTest, ListsArrivingInOneTurnAreShownOnceAndALaterStateWins) {
    platform::StreamController<state::StoredPresets> presets;
    feedPresets(presets);
    PresetsScreen screen(container(), navigation());
    screen.resize(460, 820);
    screen.show();
    // One record per preset, as the store keeps an unchanged preset's record.
    std::map<std::string, state::StoredPreset> records;
    auto listOf = [&records](std::vector<std::string> ids) {
        auto list = std::make_shared<std::vector<state::StoredPreset>>();
        for (const std::string& id : ids) {
            if (!records.count(id)) {
                data::PresetRow row{};
                row.id = id;
                row.name = "Preset " + id;
                row.definition = kTwoPeriods;
                records.emplace(id, state::StoredPreset::fromRow(row));
            }
            list->push_back(records.at(id));
        }
        return state::StoredPresets(list);
    };
    presets.add(listOf({"a", "b"}));
    featuretest::settle();
    ASSERT_EQ(rowNames(screen), (std::vector<std::string>{"Preset a", "Preset b"}));
    const int built = screen.rowsBuilt();

    presets.add(listOf({"x", "a", "b"}));
    presets.add(listOf({"y", "a", "b"}));
    featuretest::settle();
    EXPECT_EQ(rowNames(screen), (std::vector<std::string>{"Preset y", "Preset a", "Preset b"}));
    EXPECT_EQ(screen.rowsBuilt() - built, 1) << "only the last list's new row is built";

    presets.add(listOf({"z", "a", "b"}));
    presets.add(listOf({}));
    featuretest::settle();
    EXPECT_EQ(screen.content(), Content::empty);

    presets.add(listOf({"a"}));
    featuretest::settle();
    presets.add(listOf({"a", "b"}));
    presets.addError(std::make_exception_ptr(std::runtime_error("disk")));
    featuretest::settle();
    EXPECT_EQ(screen.content(), Content::failed);
}

// Where rows stand: tops with a divider between neighbours, and which rows a band
// of the list overlaps.
struct BandCase {
    const char* name;
    std::vector<int> heights;
    int from;
    int to;
    size_t first;
    size_t last;
};

class RowStackBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(RowStackBands, FindTheRowsABandOverlaps) {
    const BandCase& c = GetParam();
    features::presets::RowStack stack;
    stack.assign(c.heights);
    EXPECT_EQ(stack.rowsIn(c.from, c.to), std::make_pair(c.first, c.last));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowStackBands,
    ::testing::Values(
        // Rows at 0..9, 11..30, 32..41 (dividers at 10 and 31); 42 high in all.
        BandCase{"All", {10, 20, 10}, -100, 100, 0, 3},
        BandCase{"TheFirstOnly", {10, 20, 10}, 0, 10, 0, 1},
        BandCase{"TheDividerUnderTheFirst", {10, 20, 10}, 10, 11, 1, 1},
        BandCase{"FromTheDividerOn", {10, 20, 10}, 10, 12, 1, 2},
        BandCase{"TheLastPixelOfTheMiddle", {10, 20, 10}, 30, 31, 1, 2},
        BandCase{"PastTheEnd", {10, 20, 10}, 42, 500, 3, 3},
        BandCase{"AboveTheStart", {10, 20, 10}, -50, 0, 0, 0},
        BandCase{"NoRows", {}, 0, 100, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowStack, TopsHeightsAndTotal) {
    features::presets::RowStack stack;
    stack.assign({10, 20, 10});
    EXPECT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack.top(1), 11);
    EXPECT_EQ(stack.height(1), 20);
    EXPECT_EQ(stack.top(2), 32);
    EXPECT_EQ(stack.total(), 42);
    stack.assign({});
    EXPECT_EQ(stack.total(), 0);
}
