/*
 * Checks the rules that turn a copy of a room, the present time and the run on this device into
 * what the room screen shows, without a screen or a server. Rooms are built by hand around one
 * fixed moment, wrapped in a RoomCopy and passed to roomView(), whose result is compared field by
 * field. The floating reactions are tested apart, as a small state that remembers what it has seen
 * from copy to copy.
 */
#include "features/rooms/room_view.h"

#include "engine/expand.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <optional>

namespace quill::features::rooms {
namespace {

// A fixed time in seconds; starts and ends are offsets from it, so no result depends on when the
// test runs.
constexpr double kNow = 1'700'000'000;

// 25 min focus, 5 min break.
const Json kPreset = Json::parse(
    R"({"format":"seq/1","name":"Pair","sequence":[{"id":"f","kind":"focus","duration":"PT25M"},)"
    R"({"id":"b","kind":"short-break","duration":"PT5M"}]})");

cloud::RoomMember member(const char* id, const char* name, bool you = false) {
    cloud::RoomMember m;
    m.id = id;
    m.displayName = name;
    m.you = you;
    m.here = true;
    return m;
}

// One row of the rule table: the role, the start and the company that go in, then the view
// expected to come out.
struct ViewCase {
    const char* name;
    std::optional<double> start;  // relative to now
    bool owner;
    bool moderator;
    bool group;
    int others;
    bool live;
    RoomPrimary primary;
    bool stop;
    bool rowCloses;
    bool extraClose;
    const char* section;
};

class RoomViewRules : public testing::TestWithParam<ViewCase> {};

TEST_P(RoomViewRules, FollowTheRoleAndTheClock) {
    const ViewCase& c = GetParam();
    cloud::Room room;
    room.code = "QRMS2345";
    room.name = "Maths";
    room.preset = kPreset;
    if (c.start) {
        room.startedAt = kNow + *c.start;
        // 1800 s is the length of the preset, 25 + 5 minutes, so the end agrees with the plan.
        room.endsAt = *room.startedAt + 1800;
    }
    room.owner = c.owner;
    room.moderator = c.moderator;
    if (c.group) room.groupId = "g1";
    room.members.push_back(member("u1", "Ada", true));
    const char* names[] = {"Bo", "Cy", "Di"};
    // There are three names, so `others` can be 3 at most. Each name serves as the id too.
    for (int i = 0; i < c.others; ++i) room.members.push_back(member(names[i], names[i]));

    // The copy expands the preset once and keeps the timeline for the views made from it. The null
    // run means that none is active on this device.
    const RoomCopy copy(room);
    const RoomView view = roomView(*l10n::current(), copy, kNow, nullptr);
    EXPECT_EQ(view.live, c.live);
    EXPECT_EQ(view.primary, c.primary);
    EXPECT_EQ(view.stop, c.stop);
    EXPECT_EQ(view.rowCloses, c.rowCloses);
    EXPECT_EQ(view.extraClose, c.extraClose);
    EXPECT_EQ(view.removes, c.moderator);
    EXPECT_EQ(view.section, QString::fromUtf8(c.section));
}

// A start of -60 leaves 1740 s to go, so the room is live; -4000 ended 2200 s ago and can be
// started again. A start of exactly 0 is already live. Before a planned start only a moderator may
// begin. An owner closes from the row, except in a group's room, where the extra close takes over.
// The section counts the user: three others make "4 people".
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomViewRules,
    testing::Values(
        // name, start, owner, moderator, group, others, live, primary, stop, rowCloses,
        // extraClose, section
        ViewCase{"NotStartedMember", std::nullopt, false, false, false, 1, false,
                 RoomPrimary::startEveryone, false, false, false, "You and Bo"},
        ViewCase{"LiveMember", -60, false, false, false, 2, true, RoomPrimary::joinSession, false,
                 false, false, "3 people"},
        ViewCase{"LiveOwner", -60, true, true, false, 0, true, RoomPrimary::joinSession, true, true,
                 false, "1 person"},
        ViewCase{"FinishedMember", -4000, false, false, false, 1, false, RoomPrimary::startEveryone,
                 false, false, false, "You and Bo"},
        ViewCase{"AheadMember", 600, false, false, false, 1, false, RoomPrimary::none, false, false,
                 false, "You and Bo"},
        ViewCase{"AheadModerator", 600, false, true, false, 1, false, RoomPrimary::startEveryone,
                 false, false, true, "You and Bo"},
        ViewCase{"GroupRoomOwner", -60, true, true, true, 3, true, RoomPrimary::joinSession, true,
                 false, true, "4 people"},
        ViewCase{"StartsNowExactly", 0, false, false, false, 1, true, RoomPrimary::joinSession,
                 false, false, false, "You and Bo"}),
    [](const auto& info) { return std::string(info.param.name); });

cloud::Room liveRoom(Json preset) {
    cloud::Room room;
    room.code = "QRMS2345";
    room.name = "Maths";
    room.preset = std::move(preset);
    // One minute into the 30, so 1740 s remain.
    room.startedAt = kNow - 60;
    room.endsAt = kNow + 1740;
    room.members.push_back(member("u1", "Ada", true));
    room.members[0].focusing = true;
    return room;
}

TEST(RoomViewCard, ShowsTheCurrentPeriodItsTimeLeftAndWhereTheStripIs) {
    const RoomCopy copy(liveRoom(kPreset));
    const RoomView view = roomView(*l10n::current(), copy, kNow, nullptr);
    EXPECT_EQ(view.card, RoomCard::current);
    EXPECT_EQ(view.title, QStringLiteral("Focus"));
    // Sixty seconds into the 25 minute focus leave 24:00, and the strip stands at 60 s.
    EXPECT_EQ(view.clock, QStringLiteral("24:00"));
    EXPECT_EQ(view.position, 60.0);
    EXPECT_EQ(view.counts, QStringLiteral("1 here, 1 focusing"));
}

// A document the engine refuses would throw on every repaint if it were expanded
// there; the copy expands it once and the room shows that it cannot be read.
TEST(RoomViewCard, APresetTheEngineRefusesShowsCannotBeReadAndOffersNoRun) {
    const RoomCopy copy(liveRoom(Json{{"format", "seq/1"}, {"sequence", "nonsense"}}));
    // The refused document leaves no timeline, and the view tells from that what to show. The room
    // is live by its times, yet it offers no run.
    EXPECT_FALSE(copy.timeline.has_value());
    const RoomView view = roomView(*l10n::current(), copy, kNow, nullptr);
    EXPECT_EQ(view.card, RoomCard::unreadable);
    EXPECT_EQ(view.title, QStringLiteral("Cannot be read"));
    EXPECT_EQ(view.primary, RoomPrimary::none);
}

TEST(RoomViewCard, TheRoomsOwnRunOpensTheTimer) {
    const cloud::Room room = liveRoom(kPreset);
    const RoomCopy copy(room);
    auto timeline = std::make_shared<const engine::Timeline>(engine::expand(kPreset));
    // Both runs share name and plan and differ in their start. 0.8 s away from the room's start
    // still counts as its run, 1.5 s away does not.
    const quill::run::ActiveRun own("s1", std::nullopt, "Maths", makeJson(kPreset), timeline,
                                    engine::Session{*room.startedAt + 0.8, {}});
    EXPECT_EQ(roomView(*l10n::current(), copy, kNow, &own).primary, RoomPrimary::openTimer);
    const quill::run::ActiveRun other("s2", std::nullopt, "Maths", makeJson(kPreset), timeline,
                                      engine::Session{*room.startedAt + 1.5, {}});
    EXPECT_EQ(roomView(*l10n::current(), copy, kNow, &other).primary, RoomPrimary::joinSession);
}

TEST(ReactionFloatsTest, FirstCopyNeverFloatsLaterOnesFloatOnceForFourSeconds) {
    cloud::Room room = liveRoom(kPreset);
    room.reactions = {{"r1", "u2", "wave"}};
    ReactionFloats floats;
    EXPECT_FALSE(floats.takeIn(room, kNow)) << "what the room held on entry does not float";
    EXPECT_EQ(floats.shownFor("u2", kNow), nullptr);

    room.reactions.push_back({"r2", "u2", "clap"});
    room.reactions.push_back({"r3", "u2", "fire"});
    // Taken in one second after the first copy, so the float lasts from 1 s up to 5 s: still there
    // at 4.9, gone at 5.
    EXPECT_TRUE(floats.takeIn(room, kNow + 1));
    const auto* shown = floats.shownFor("u2", kNow + 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->reaction.id, "r3") << "the last new one of a member wins";
    EXPECT_NE(floats.shownFor("u2", kNow + 4.9), nullptr);
    EXPECT_EQ(floats.shownFor("u2", kNow + 5), nullptr);
    // The ids stay known after their float has ended; otherwise the same list would float again
    // with each check-in.
    EXPECT_FALSE(floats.takeIn(room, kNow + 6)) << "a reaction seen before does not float again";
}

}  // namespace
}  // namespace quill::features::rooms
