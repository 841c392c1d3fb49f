/*
 * Checks how a room record is read from JSON, how a room is matched with the active run, and what
 * the room calls send to and get back from a local test server. The record tests start from one
 * valid JSON room and alter it, so a failure points at the altered member. The server tests share
 * a fixture in which one member's calls go through the client while the other member acts directly
 * on the server's model. Both the model's rooms and the client's timers follow one fake clock, so
 * a test moves time by advancing it. Calls return tasks, which the fixture runs to their end
 * before the next step.
 */
#include "cloud/rooms.h"

#include "api_server/test_api_server.h"
#include "cloud/api_errors.h"
#include "cloud/room_code.h"
#include "engine/expand.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/provider_container.h"
#include "platform/wait_task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quill;
using cloud::Room;
using cloud::RoomsApi;

namespace {

// 25 min focus, 5 min break.
const Json kPreset = Json::parse(
    R"({"format":"seq/1","name":"Pair","sequence":[{"id":"f","kind":"focus","duration":"PT25M"},)"
    R"({"id":"b","kind":"short-break","duration":"PT5M"}]})");

// The end fits the preset: 1000 + 25 * 60 + 5 * 60 = 2800. The second member's "here" is
// deliberately a string, and there is no "reactions" key, so tests that need reactions add them.
Json roomJson() {
    return Json{
        {"code", "QRMS2345"},
        {"name", "Maths"},
        {"url", "https://site.test/r#QRMS2345"},
        {"preset", kPreset},
        {"startedAt", 1000.0},
        {"endsAt", 2800.0},
        {"owner", true},
        {"moderator", true},
        {"members", Json::array({Json{{"id", "u1"}, {"displayName", "Ada"}, {"you", true}},
                                 Json{{"id", "u2"}, {"displayName", "Bo"}, {"here", "yes"}}})}};
}

// Expands the same preset as the room's, so a run made here differs from the room's own run just
// in its start and its log. An empty log means a run that was never paused.
run::ActiveRun runStartedAt(double start, std::vector<engine::LogEvent> log = {}) {
    auto timeline = std::make_shared<const engine::Timeline>(engine::expand(kPreset));
    return run::ActiveRun("s1", std::nullopt, "Pair", makeJson(kPreset), timeline,
                          engine::Session{start, std::move(log)});
}

TEST(RoomRecord, ReadsMembersFlagsAndOnlyTheSixReactionKindsInOrder) {
    Json json = roomJson();
    // The second entry has a numeric id and no member id, which would be an error for a known
    // kind. It is skipped instead, so the kind has to be judged before the other members are read.
    // The third entry's kind is not even text and is skipped too, which leaves r1 and r3 in their
    // order.
    json["reactions"] = Json::array({Json{{"id", "r1"}, {"memberId", "u2"}, {"kind", "wave"}},
                                     Json{{"id", 5}, {"kind", "party"}}, Json{{"kind", 7}},
                                     Json{{"id", "r3"}, {"memberId", "u1"}, {"kind", "heart"}}});
    const Room room = Room::fromJson(json);
    EXPECT_EQ(room.code, "QRMS2345");
    ASSERT_EQ(room.members.size(), 2u);
    EXPECT_TRUE(room.members[0].you);
    EXPECT_FALSE(room.members[1].here) << "only JSON true counts as true";
    EXPECT_EQ(room.startedAt, 1000.0);
    EXPECT_FALSE(room.groupId.has_value());
    ASSERT_EQ(room.reactions.size(), 2u) << "kinds outside the six are skipped, not an error";
    EXPECT_EQ(room.reactions[0].id, "r1");
    EXPECT_EQ(room.reactions[1].kind, "heart");
    // The heart is U+2764 followed by U+FE0F, the selector that asks for the colour form. The
    // comparison is exact, so the bare heart without the selector would fail.
    EXPECT_EQ(cloud::reactionEmoji("heart"), QString::fromUtf8("\u2764\uFE0F"));

    json.erase("reactions");
    EXPECT_TRUE(Room::fromJson(json).reactions.empty());
}

TEST(RoomRecord, AMissingOrMistypedRequiredMemberFailsTheWhole) {
    // A null value marks a key to remove; the other values replace the key with a wrong type. The
    // last entry is a list of the right type whose one member has no display name, which shows
    // that a fault inside a member also fails the room.
    const std::vector<std::pair<const char*, Json>> broken = {
        {"code", nullptr},     {"url", 5},
        {"preset", "text"},    {"members", Json::object()},
        {"startedAt", "soon"}, {"members", Json::array({Json{{"id", "u1"}}})}};
    for (const auto& [key, value] : broken) {
        Json json = roomJson();
        if (value.is_null())
            json.erase(key);
        else
            json[key] = value;
        EXPECT_THROW(Room::fromJson(json), cloud::BadReplyError) << key << " " << value.dump();
    }
    // The counterpart of the skipped kinds above: once the kind is known, a missing member id is
    // an error and not a reason to drop the reaction.
    Json kept = roomJson();
    kept["reactions"] = Json::array({Json{{"id", "r1"}, {"kind", "wave"}}});
    EXPECT_THROW(Room::fromJson(kept), cloud::BadReplyError)
        << "a reaction of a known kind needs its member id";
}

TEST(RoomRecord, SummariesAndCalendarEntriesReadCountsFromAnyNumber) {
    // The count 3.7 is cut to 3, not rounded to 4, and the absent "here" reads as 0. The owner
    // flag is the number 1, which does not count as true.
    const auto summary = cloud::RoomSummary::fromJson(
        Json{{"code", "A"}, {"name", "N"}, {"members", 3.7}, {"owner", 1}});
    EXPECT_EQ(summary.members, 3);
    EXPECT_EQ(summary.here, 0);
    EXPECT_FALSE(summary.owner);
    const auto entry = cloud::CalendarRoom::fromJson(
        Json{{"code", "A"}, {"name", "N"}, {"startedAt", 10}, {"endsAt", 20.5}, {"public", true}});
    EXPECT_EQ(entry.host, "");
    EXPECT_TRUE(entry.isPublic);
    EXPECT_EQ(entry.endsAt, 20.5);
    // The missing end throws, whereas the missing host of the entry above just read as empty text:
    // the times are required and the host is not.
    EXPECT_THROW(
        cloud::CalendarRoom::fromJson(Json{{"code", "A"}, {"name", "N"}, {"startedAt", 1}}),
        cloud::BadReplyError);
}

struct RunCase {
    const char* name;
    double offset;  // the run's start minus the room's
    bool roomRun;
};

// Parameterised cases run under the suite name Cases/IsRoomRun, so the plain tests named IsRoomRun
// further down form a separate suite and do not clash with this fixture class.
class IsRoomRun : public testing::TestWithParam<RunCase> {};

TEST_P(IsRoomRun, MatchesWithinOneSecond) {
    const Room room = Room::fromJson(roomJson());
    const run::ActiveRun run = runStartedAt(1000.0 + GetParam().offset);
    EXPECT_EQ(room.isRoomRun(&run), GetParam().roomRun);
}

// The tolerance includes its edge: an offset of exactly 1.0 still matches. NaN makes a comparison
// false, so a check written as "reject when the difference is above 1" would let it through; the
// match has to rest on a comparison that holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsRoomRun,
    testing::Values(RunCase{"Same", 0, true}, RunCase{"Later08", 0.8, true},
                    RunCase{"Earlier08", -0.8, true}, RunCase{"Exactly1", 1.0, true},
                    RunCase{"Later15", 1.5, false},
                    RunCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsRoomRun, FalseWithoutARunOrAStart) {
    Json json = roomJson();
    const run::ActiveRun run = runStartedAt(1000.0);
    EXPECT_FALSE(Room::fromJson(json).isRoomRun(nullptr));
    // A null start is read as no start and does not throw, unlike the text "soon" above. Without a
    // start there is nothing to compare, so even a valid run is refused.
    json["startedAt"] = nullptr;
    EXPECT_FALSE(Room::fromJson(json).isRoomRun(&run));
}

// The focus period spans 1000 to 2500 and the break 2500 to 2800. The start belongs to the run and
// the end does not, so 1000 counts and 2800 does not.
TEST(FocusingIn, OnlyWhileTheRoomsRunRunsAFocusPeriod) {
    const Room room = Room::fromJson(roomJson());
    const run::ActiveRun run = runStartedAt(1000.0);
    EXPECT_TRUE(room.focusingIn(&run, 1000.0)) << "at exactly the start";
    EXPECT_TRUE(room.focusingIn(&run, 2000.0));
    EXPECT_FALSE(room.focusingIn(&run, 2600.0)) << "in the break";
    EXPECT_FALSE(room.focusingIn(&run, 2800.0)) << "at exactly the end";
    EXPECT_FALSE(room.focusingIn(&run, 999.0)) << "before the start";
    // The log holds a pause at 1100 and no later event, so the run is still paused at 1200,
    // although that time lies within the first 25 minutes.
    const run::ActiveRun paused =
        runStartedAt(1000.0, {engine::LogEvent{engine::LogType::pause, 1100}});
    EXPECT_FALSE(room.focusingIn(&paused, 1200.0));
    // This run starts 300 seconds after the room, far outside the one-second match. At 2000 it is
    // in its own focus period, so the refusal comes from the start and not from the phase.
    const run::ActiveRun other = runStartedAt(1300.0);
    EXPECT_FALSE(room.focusingIn(&other, 2000.0)) << "a run of the same preset started by hand";
}

// Clearing takes a room code, so a call meant for another room leaves the held one in place. The
// state is read anew from the container after each step, since the notifier changes it there.
TEST(OpenRoom, ClearsOnlyTheRoomItHolds) {
    platform::ProviderContainer container;
    auto& open = container.read(cloud::openRoomProvider.notifier());
    EXPECT_FALSE(container.read(cloud::openRoomProvider).has_value());
    open.set(Room::fromJson(roomJson()));
    open.clear("OTHER234");
    EXPECT_TRUE(container.read(cloud::openRoomProvider).has_value());
    open.clear("QRMS2345");
    EXPECT_FALSE(container.read(cloud::openRoomProvider).has_value());
}

struct MakeCase {
    const char* name;
    cloud::NewRoom room;
    Json body;
};

class MakeBody : public testing::TestWithParam<MakeCase> {};

TEST_P(MakeBody, SendsOnlyWhatWasChosen) {
    EXPECT_EQ(GetParam().room.body(), GetParam().body);
}

// Holds no sequence, which is enough here: the body carries the preset along as it is given.
const Json kSmall = Json{{"format", "seq/1"}};

// The rooms are filled by position: name, preset, group, public flag, start. To reach a later
// member the earlier ones need a value, so "Later" passes no group and false, and the expected
// body shows that neither of them is sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeBody,
    testing::Values(
        MakeCase{
            "NowWithTheLinkOnly", {"Maths", kSmall}, Json{{"name", "Maths"}, {"preset", kSmall}}},
        MakeCase{"Anyone",
                 {"Maths", kSmall, std::nullopt, true},
                 Json{{"name", "Maths"}, {"preset", kSmall}, {"public", true}}},
        MakeCase{"AGroup",
                 {"Maths", kSmall, "g1"},
                 Json{{"name", "Maths"}, {"preset", kSmall}, {"groupId", "g1"}}},
        MakeCase{"Later",
                 {"Maths", kSmall, std::nullopt, false, 1700000000.5},
                 Json{{"name", "Maths"}, {"preset", kSmall}, {"startsAt", 1700000000.5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Against the test server: Ada signed in, Bo a second member the test drives ----

using apitest::ScriptedReply;

class RoomsOnServer : public ::testing::Test {
protected:
    // The model's rooms take their time from the fake clock, so advancing it moves the server's
    // idea of now as well. Signing in goes through the client, which makes the later calls Ada's;
    // Bo just gets an account in the model.
    void SetUp() override {
        server.model().rooms().now = [this] { return clock.nowSeconds(); };
        const std::string token = server.model().issueEmailToken("ada@example.com");
        const Json user =
            platform::waitTask(api->signIn("/auth/email/verify", Json{{"token", token}}));
        ada = user.at("id").get<std::string>();
        bo = server.model().account("bo@example.com").id;
    }
    template <class T>
    T wait(QCoro::Task<T> task) {
        return platform::waitTask(std::move(task));
    }
    QString made(std::optional<double> startsAt = std::nullopt) {
        return QString::fromStdString(
            server.model().rooms().make(bo, "Bo's room", kPreset, startsAt));
    }
    // Returns the status of a refused call, or 200 for one that succeeds; the 200 is a marker and
    // not the status the server sent. An exception that is not an ApiException passes through and
    // fails the test.
    int statusOf(QCoro::Task<Room> task) {
        try {
            platform::waitTask(std::move(task));
        } catch (const cloud::ApiException& error) {
            return error.status();
        }
        return 200;
    }

    // The order of these members matters. Each is built from ones above it: the timers from the
    // clock, the client from the server's address and the timers, the room calls from the client.
    // Destruction runs the other way, so the client goes before the server and the clock.
    platform::FakeClock clock{1'700'000'000};
    platform::FakeTimers timers{clock};
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    RoomsApi rooms{api};
    std::string ada;
    std::string bo;
};

TEST_F(RoomsOnServer, NotAMemberIs404ThenJoiningShowsBothMembers) {
    const QString code = made();
    // A room one has not joined answers 404, just as the unknown code at the end of this test
    // does, so the status does not reveal that the room exists.
    EXPECT_EQ(statusOf(rooms.get(code)), 404);
    const Room joined = wait(rooms.join(code));
    ASSERT_EQ(joined.members.size(), 2u);
    EXPECT_FALSE(joined.owner);
    // Bo made the room and comes first; Ada joined afterwards and is second. The other tests on
    // Bo's rooms rely on this order when they read members[1].
    EXPECT_TRUE(joined.members[1].you);
    EXPECT_EQ(joined.members[0].displayName, "bo");
    EXPECT_EQ(server.requestsTo("POST", "/rooms/join").at(0).json(),
              Json({{"code", code.toStdString()}}));
    EXPECT_EQ(wait(rooms.get(code)), joined);
    EXPECT_EQ(statusOf(rooms.join(QStringLiteral("NOROOM23"))), 404);
}

TEST_F(RoomsOnServer, ACodeIsOnePathSegment) {
    EXPECT_EQ(statusOf(rooms.get(QStringLiteral("A/B?c#d"))), 404);
    // Each reserved character has to be escaped. Left as it is, the slash would add a path
    // segment, the question mark would begin a query, and the hash would cut off the rest.
    EXPECT_EQ(server.requests().back().path, "/rooms/A%2FB%3Fc%23d");
}

TEST_F(RoomsOnServer, ReactingTooSoonIs429AndTheOtherMembersReactionsComeBack) {
    const QString code = made();
    wait(rooms.join(code));
    const Room first = wait(rooms.react(code, "wave"));
    ASSERT_EQ(first.reactions.size(), 1u);
    EXPECT_EQ(first.reactions[0].memberId, ada);
    EXPECT_EQ(statusOf(rooms.react(code, "clap")), 429);
    clock.advance(4);
    // Bo reacts directly in the model, so Ada's client learns of it through the reply to her next
    // check-in. Her own wave is still in that reply four seconds later, ahead of Bo's.
    EXPECT_EQ(server.model().rooms().react(code.toStdString(), bo, "fire"),
              apitest::RoomsModel::ReactResult::sent);
    const Room later = wait(rooms.checkIn(code, true));
    ASSERT_EQ(later.reactions.size(), 2u);
    EXPECT_EQ(later.reactions[1].kind, "fire");
    EXPECT_TRUE(later.members[1].focusing);
    EXPECT_EQ(server.requestsTo("POST", "/rooms/" + code.toUtf8() + "/presence").at(0).json(),
              Json({{"focusing", true}}));
}

TEST_F(RoomsOnServer, StartStopLeaveCloseAndRemove) {
    // Planned an hour ahead and made by Bo, so Ada is a plain member here and may not start it
    // early. The room below is her own, and there the same call succeeds.
    const QString ahead = made(clock.nowSeconds() + 3600);
    wait(rooms.join(ahead));
    EXPECT_EQ(statusOf(rooms.start(ahead)), 403) << "only a moderator starts before the plan";
    const QString code = QString::fromStdString(server.model().rooms().make(ada, "Mine", kPreset));
    const Room started = wait(rooms.start(code));
    EXPECT_EQ(started.startedAt, clock.nowSeconds());
    // The whole preset lasts 25 + 5 minutes, which is 1800 seconds.
    EXPECT_EQ(started.endsAt, clock.nowSeconds() + 1800);
    clock.advance(60);
    // Stopping moves the end to the present, 60 seconds after the start, in place of the planned
    // 1800.
    EXPECT_EQ(wait(rooms.stop(code)).endsAt, clock.nowSeconds());

    server.model().rooms().join(code.toStdString(), bo);
    wait(rooms.remove(code, QString::fromStdString(bo)));
    // A removal lasts: Bo, who could join a moment ago, is now turned away with a result of its
    // own.
    EXPECT_EQ(server.model().rooms().join(code.toStdString(), bo),
              apitest::RoomsModel::JoinResult::removed);
    wait(rooms.leave(ahead));
    EXPECT_EQ(statusOf(rooms.get(ahead)), 404);
    wait(rooms.close(code));
    EXPECT_EQ(statusOf(rooms.checkIn(code, false)), 404) << "a closed room is gone";
}

TEST_F(RoomsOnServer, ListMakeReportAndCalendarCarryTheirWireForms) {
    const Room room = wait(rooms.make(cloud::NewRoom{"Maths", kPreset, std::nullopt, true}));
    EXPECT_TRUE(room.owner);
    EXPECT_EQ(room.url, "https://quillmere.test/r#" + room.code);
    const auto list = wait(rooms.list());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].members, 1);
    EXPECT_TRUE(list[0].owner);

    wait(rooms.report(QString::fromStdString(room.code), {"display-name", "u9"}));
    wait(rooms.report(QString::fromStdString(room.code), {"room-name", std::nullopt}));
    const auto& reports = server.model().rooms().reports;
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].at("memberId"), "u9");
    // An unset member id is left out of the body, not sent as null.
    EXPECT_FALSE(reports[1].contains("memberId"));

    wait(rooms.calendar(100.7, 200.2));
    // The range is widened to whole seconds: the start 100.7 goes down to 100 and the end 200.2 up
    // to 201. Plain rounding would give 101 and 200 and cut off both edges.
    EXPECT_EQ(server.requests().back().query, "start=100&end=201");
}

TEST(RoomCodeText, ShowsTwoGroupsAndTheErrorTextOfEachFailure) {
    // A code of eight characters is split into two groups of four; a text of another length, such
    // as three characters, is shown unchanged.
    EXPECT_EQ(cloud::showCode(QStringLiteral("ABCD2345")), QStringLiteral("ABCD 2345"));
    EXPECT_EQ(cloud::showCode(QStringLiteral("ABC")), QStringLiteral("ABC"));
    // The server's own message is shown as it came, while a network failure gets a fixed sentence
    // and its inner text "down" stays hidden.
    EXPECT_EQ(cloud::roomsErrorText(std::make_exception_ptr(cloud::ApiException(403, "No"))),
              QStringLiteral("No"));
    EXPECT_EQ(cloud::roomsErrorText(std::make_exception_ptr(
                  cloud::TransportError(cloud::TransportError::Kind::network, "down"))),
              QStringLiteral("Could not reach Quillmere. Check the connection."));
}

}  // namespace
