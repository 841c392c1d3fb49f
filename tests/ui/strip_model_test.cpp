/*
 * Turning engine data into the blocks of a strip, from two directions. A planned Timeline gives
 * one block per period, with its cues, the brackets around repeated rounds and the target. A
 * replay, the periods as they were really walked plus the pauses taken, gives blocks cut at each
 * pause and carries no cues, brackets or target. The helpers build timelines the way the model
 * expects them, and the tables list the resulting blocks in order.
 */
#include "ui/strip_model.h"

#include <gtest/gtest.h>

using namespace quill::ui;
using quill::engine::Cue;
using quill::engine::CueMode;
using quill::engine::OpenRange;
using quill::engine::Period;
using quill::engine::Timeline;

namespace {

Period period(const std::string& kind, int64_t duration, std::optional<int> round = {},
              std::optional<int> of = {}) {
    Period p;
    p.kind = kind;
    p.duration = duration;
    p.base = duration;
    p.round = round;
    p.of = of;
    return p;
}

// Index and start are filled in here, so callers give only kinds and durations. Start is taken
// before the duration is added: 900, 600 and 300 seconds start at 0, 900 and 1500, with a total of
// 1800.
Timeline timeline(std::vector<Period> periods) {
    Timeline t;
    for (size_t i = 0; i < periods.size(); ++i) {
        periods[i].index = static_cast<int>(i);
        periods[i].start = t.total;
        t.total += periods[i].duration;
    }
    t.periods = std::move(periods);
    return t;
}

// A repeat group of `rounds` rounds of focus and short break.
std::vector<Period> group(int rounds) {
    std::vector<Period> out;
    // Rounds count from 1, and both periods of a round carry the same number; brackets are derived
    // from these two fields.
    for (int r = 1; r <= rounds; ++r) {
        out.push_back(period("focus", 1500, r, rounds));
        out.push_back(period("short-break", 300, r, rounds));
    }
    return out;
}

}  // namespace

TEST(StripModelTest, OneFocusPeriodWithACue) {
    Period p = period("focus", 1500);
    p.label = "Deep work";
    p.color = "rose";
    p.cues.push_back(Cue{600, 30, CueMode::pause, "Stretch"});
    const StripModel m = StripModel::fromTimeline(timeline({p}), 1800.0);
    ASSERT_EQ(m.blocks.size(), 1u);
    EXPECT_EQ(m.blocks[0].seconds, 1500.0);
    EXPECT_EQ(m.blocks[0].label, std::optional<std::string>("Deep work"));
    EXPECT_EQ(m.blocks[0].color, std::optional<std::string>("rose"));
    ASSERT_EQ(m.blocks[0].cues.size(), 1u);
    // Only the cue's time and mode reach the strip; its 30 and its text are left behind.
    EXPECT_EQ(m.blocks[0].cues[0], (StripCue{600.0, CueMode::pause}));
    EXPECT_TRUE(m.brackets.empty());
    EXPECT_EQ(m.target, std::optional<double>(1800.0));
    // The total is the blocks' own time, and the longer target does not raise it.
    EXPECT_EQ(m.total(), 1500.0);
}

TEST(StripModelTest, BracketsOfRepeatGroups) {
    struct Case {
        const char* name;
        std::vector<Period> periods;
        std::vector<StripBracket> brackets;
    };
    // Both groups have two rounds, so the count cannot tell them apart. The round falling from 2
    // back to 1 is what must start a second bracket at block 4.
    std::vector<Period> twoGroups = group(2);
    for (const Period& p : group(2)) twoGroups.push_back(p);
    // The leading transition shifts the group to blocks 1 to 6, which shows that bracket indexes
    // count all blocks and not just the repeated ones.
    std::vector<Period> withOutside = {period("transition", 60)};
    for (const Period& p : group(3)) withOutside.push_back(p);
    withOutside.push_back(period("long-break", 900));
    // These periods carry round 1 of 1, and a group that does not repeat gets no bracket.
    std::vector<Period> single = {period("focus", 60, 1, 1), period("focus", 60, 1, 1)};
    const Case cases[] = {
        {"one group of four", group(4), {{0, 7, 4}}},
        {"two groups back to back", twoGroups, {{0, 3, 2}, {4, 7, 2}}},
        {"periods outside a group", withOutside, {{1, 6, 3}}},
        {"a count of one", single, {}},
    };
    for (const Case& c : cases) {
        const StripModel m = StripModel::fromTimeline(timeline(c.periods));
        EXPECT_EQ(m.blocks.size(), c.periods.size()) << c.name;
        EXPECT_EQ(m.brackets, c.brackets) << c.name;
    }
}

TEST(StripModelTest, EmptyTimelineGivesAnEmptyModel) {
    const StripModel m = StripModel::fromTimeline(Timeline{});
    EXPECT_TRUE(m.blocks.empty());
    EXPECT_EQ(m.total(), 0.0);
}

namespace {

// The fields of a block that cutting in pauses can change, kept small so the table stays readable.
struct Block {
    std::string kind;
    double seconds;
    bool pause;
    bool open;
};

struct WalkCase {
    const char* name;
    std::vector<StripWalked> periods;
    std::vector<StripPause> pauses;
    std::vector<Block> blocks;
};

}  // namespace

TEST(StripModelTest, ReplayCutsPausesIn) {
    Period focus = period("focus", 900);
    Period open = period("custom", 600);
    // Having a range makes the period an open one; it is index 1, the one the open case walks.
    open.open = OpenRange{60, std::nullopt};
    const Timeline t = timeline({focus, open, period("short-break", 300)});
    // Walked times are clock positions, and each pause is clipped to its period: one from 50 to
    // 200 in a period starting at 100 counts 100 seconds. A pause without an end runs to the
    // period's end, 700 to 1000. Pauses may come unsorted and overlap: after 400 to 500, the one
    // from 450 to 550 adds only its last 50, so 300 + 100 + 50 + 450 still makes 900.
    const WalkCase cases[] = {
        {"a pause inside",
         {{0, 100, 1000.0}},
         {{400, 500.0}},
         {{"focus", 300, false, false}, {"pause", 100, true, false}, {"focus", 500, false, false}}},
        {"a pause that began before the period",
         {{0, 100, 1000.0}},
         {{50, 200.0}},
         {{"pause", 100, true, false}, {"focus", 800, false, false}}},
        {"a pause still open",
         {{0, 100, 1000.0}},
         {{700, std::nullopt}},
         {{"focus", 600, false, false}, {"pause", 300, true, false}}},
        {"overlapping pauses count their time once",
         {{0, 100, 1000.0}},
         {{450, 550.0}, {400, 500.0}},
         {{"focus", 300, false, false},
          {"pause", 100, true, false},
          {"pause", 50, true, false},
          {"focus", 450, false, false}}},
        {"a period still running has no block",
         {{0, 0, 900.0}, {1, 900, std::nullopt}},
         {},
         {{"focus", 900, false, false}}},
        {"only the last block of an open period is open",
         {{1, 0, 700.0}},
         {{200, 300.0}},
         {{"custom", 200, false, false},
          {"pause", 100, true, false},
          {"custom", 400, false, true}}},
        {"an index outside the timeline is skipped", {{7, 0, 10.0}}, {}, {}},
    };
    for (const WalkCase& c : cases) {
        const StripModel m = StripModel::fromWalk(t, c.periods, c.pauses);
        // The loop indexes both lists, so a wrong count has to end the test first.
        ASSERT_EQ(m.blocks.size(), c.blocks.size()) << c.name;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            EXPECT_EQ(m.blocks[i].kind, c.blocks[i].kind) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(m.blocks[i].seconds, c.blocks[i].seconds) << c.name << " " << i;
            EXPECT_EQ(m.blocks[i].pause, c.blocks[i].pause) << c.name << " " << i;
            EXPECT_EQ(m.blocks[i].open, c.blocks[i].open) << c.name << " " << i;
            EXPECT_TRUE(m.blocks[i].cues.empty());
        }
        EXPECT_TRUE(m.brackets.empty());
        EXPECT_FALSE(m.target.has_value());
    }
}

// Local structs stand in for the replay: the conversion depends on the member names periods,
// pauses, index, start and end, not on a particular type.
TEST(StripModelTest, FromReplayReadsAnyReplayShape) {
    struct Walked {
        int index;
        double start;
        std::optional<double> end;
    };
    struct Pause {
        double start;
        std::optional<double> end;
    };
    struct Replay {
        std::vector<Walked> periods;
        std::vector<Pause> pauses;
    };
    const Timeline t = timeline({period("focus", 900)});
    const StripModel m = StripModel::fromReplay(t, Replay{{{0, 0, 900.0}}, {{100, 160.0}}});
    ASSERT_EQ(m.blocks.size(), 3u);
    // The pause from 100 to 160 splits the period into 100, 60 and 740 seconds; the total includes
    // the pause and so equals the walked 900.
    EXPECT_EQ(m.total(), 900.0);
}
