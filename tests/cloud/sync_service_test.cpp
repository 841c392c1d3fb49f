/*
 * Runs the sync service against a test server and checks both ends: the request bodies the server
 * recorded and the rows and settings left in the local database. A test first stores local rows,
 * then queues scripted replies or adjusts the server's model, and then syncs. Scripted replies are
 * used up before the model answers, so they must be queued before the sync that should meet them.
 * Tests that expect a failure or change rows in mid-flight build their own service and wait on its
 * task. The cursor, the time of the last sync, the device id and the task lock are read back from
 * the settings table.
 */
#include "cloud/api_errors.h"
#include "cloud/sync.h"
#include "cloud/sync_rows.h"

#include "sync_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quill::cloud {
namespace {

using apitest::ScriptedReply;
using data::testing::presetInsert;
using data::testing::scheduleInsert;
using data::testing::sessionInsert;
using data::testing::taskInsert;

// Turns milliseconds since the epoch into the timestamp text used in sync rows: 2'000 gives
// 1970-01-01T00:00:02.000Z.
std::string at(int64_t ms) {
    return syncrows::iso(ms);
}

// Keeps the order of the list, because the batch tests compare order as well as content. A row
// without an id throws here instead of being passed over.
std::vector<std::string> idsIn(const Json& list) {
    std::vector<std::string> out;
    for (const Json& row : list) out.push_back(row.at("id").get<std::string>());
    return out;
}

// A complete reply that ends a sync: the four lists are present but empty, and more is false. The
// default cursor of 1 lies past the 0 that a fresh database sends.
Json emptyReply(int64_t cursor = 1) {
    return Json{{"presets", Json::array()},   {"sessions", Json::array()},
                {"schedules", Json::array()}, {"tasks", Json::array()},
                {"cursor", cursor},           {"more", false}};
}

// Leaves out color and icon on purpose for the fallback test, which checks what a received row
// gets when the server names neither.
Json serverPreset(const std::string& id, int64_t ms, const std::string& name = "From the server") {
    return Json{{"id", id},
                {"name", name},
                {"definition", {{"format", "seq/1"}}},
                {"updatedAt", at(ms)},
                {"deleted", false}};
}

class SyncServiceTest : public SyncFixture {};

TEST_F(SyncServiceTest, AFirstSyncSendsEveryDirtyRowInBatchesOfAHundredAndLeavesThemClean) {
    for (int i = 0; i < 250; ++i) {
        // The times run from 10 to 259 ms, so a row can be told by its updatedAt as well as its
        // id.
        wait(db->savePreset(presetInsert("p-" + std::to_string(i), 10 + i)));
    }
    wait(db->saveSession(sessionInsert("s-1", 1'700'000'000.5)));
    wait(db->saveSchedule(scheduleInsert("d-1", "p-0")));
    wait(db->saveTask(taskInsert("t-1", "p-0", 5)));
    // The clock counts seconds while lastSync is stored in milliseconds, so this value must come
    // back as 1700000100000.
    now = 1'700'000'100.0;

    const SyncResult result = sync();
    EXPECT_EQ(result.skipped, 0);
    const auto bodies = syncBodies();
    ASSERT_EQ(bodies.size(), 3u);
    std::vector<size_t> presets;
    for (const auto& body : bodies) presets.push_back(body.at("presets").size());
    // The limit of 100 applies to the 250 presets across requests: 100, 100, then the remaining
    // 50. The single session fits into the first request and is not repeated in the second.
    EXPECT_EQ(presets, (std::vector<size_t>{100, 100, 50}));
    EXPECT_EQ(bodies[0].at("sessions").size(), 1u);
    EXPECT_EQ(bodies[1].at("sessions").size(), 0u);
    EXPECT_EQ(bodies[0].at("cursor"), 0);
    // A request carries the cursor that the reply before it returned, so the number grows while
    // the batches go up.
    EXPECT_GT(bodies[2].at("cursor").get<int64_t>(), bodies[1].at("cursor").get<int64_t>());

    EXPECT_TRUE(wait(db->dirtyPresets()).empty());
    EXPECT_TRUE(wait(db->dirtySessions()).empty());
    EXPECT_TRUE(wait(db->dirtySchedules()).empty());
    EXPECT_TRUE(wait(db->dirtyTasks()).empty());
    const auto stored = server.model().sync().row(account, "presets", "p-249");
    ASSERT_TRUE(stored);
    // Row p-249 was saved at 10 + 249 = 259 ms. The server must hold that edit time and not the
    // time of the sync.
    EXPECT_EQ(stored->at("updatedAt"), "1970-01-01T00:00:00.259Z");
    const data::SettingsMap settings = wait(db->readSettings());
    EXPECT_EQ(settings.at("lastSync"), "1700000100000");
    // Session rows are stamped with the device id kept in this database's settings.
    EXPECT_EQ(server.model().sync().row(account, "sessions", "s-1")->at("deviceId"),
              settings.at("deviceId"));
}

// Pins the member order of the request and of its rows. The expected orders are not alphabetical,
// so the check holds only while Json keeps members in the order of insertion.
TEST_F(SyncServiceTest, RowsGoUpWithTheirMembersInOrder) {
    wait(db->savePreset(data::PresetsCompanion::insert(
        "p", "Deep work", R"({"format":"seq/1","name":"Deep work"})", 1, 1'000,
        {.source = std::optional<std::string>(R"({"slug":"deep","name":"Deep"})")})));
    wait(db->saveSession(sessionInsert("s", 1'700'000'000.25)));
    wait(db->saveSchedule(scheduleInsert("d", "p")));
    wait(db->saveTask(taskInsert("t", "p", 5)));
    // Deleting keeps the row and moves its updatedAt to 2'000. It therefore still goes up with all
    // its members, now marked as deleted, and the later time is the one sent.
    wait(db->deletePreset("p", 2'000));
    sync();
    const Json body = syncBodies().at(0);
    auto keysOf = [](const Json& object) {
        std::vector<std::string> keys;
        for (const auto& item : object.items()) keys.push_back(item.key());
        return keys;
    };
    using Keys = std::vector<std::string>;
    EXPECT_EQ(keysOf(body), (Keys{"cursor", "presets", "sessions", "schedules", "tasks"}));
    const Json& preset = body.at("presets").at(0);
    EXPECT_EQ(keysOf(preset), (Keys{"id", "name", "definition", "color", "icon", "updatedAt",
                                    "deleted", "sourceSlug"}));
    EXPECT_EQ(preset.at("deleted"), true);
    EXPECT_EQ(preset.at("updatedAt"), "1970-01-01T00:00:02.000Z");
    // The source is stored as JSON text with a slug and a name, but just the slug goes up, under a
    // member of its own.
    EXPECT_EQ(preset.at("sourceSlug"), "deep");
    // The definition is text in the database and must be parsed before sending; sent as a string
    // it would fail this check.
    EXPECT_TRUE(preset.at("definition").is_object());
    const Json& session = body.at("sessions").at(0);
    EXPECT_EQ(keysOf(session), (Keys{"id", "presetId", "preset", "run", "endedAt", "status",
                                     "deviceId", "updatedAt", "deleted"}));
    // The quarter second in startedAt must survive the trip, so the start of a run may not be
    // rounded to whole seconds.
    EXPECT_EQ(session.at("run"), (Json{{"startedAt", 1'700'000'000.25}, {"log", Json::array()}}));
    EXPECT_EQ(keysOf(body.at("schedules").at(0)),
              (Keys{"id", "presetId", "days", "date", "minute", "start", "remindMinutes",
                    "skipUntil", "updatedAt", "deleted"}));
    EXPECT_EQ(keysOf(body.at("tasks").at(0)),
              (Keys{"id", "presetId", "title", "period", "round", "roundTo", "every", "doneAt",
                    "position", "updatedAt", "deleted"}));
}

TEST_F(SyncServiceTest, WithNothingToSendOneRequestStillGoesAndTheLoopFollowsMore) {
    Json first = emptyReply(7);
    first["more"] = true;
    first["presets"].push_back(serverPreset("remote", 50));
    server.script("POST", "/sync", ScriptedReply::json(200, first));
    server.script("POST", "/sync", ScriptedReply::json(200, emptyReply(9)));
    // Settings are text, while the request carries the cursor as a number: the stored "4" goes up
    // as 4. The first reply then moves it to 7 for the second request, and the last reply leaves
    // "9" in the settings.
    wait(db->writeSetting("syncCursor", "4"));
    sync();
    const auto bodies = syncBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], (Json{{"cursor", 4},
                               {"presets", Json::array()},
                               {"sessions", Json::array()},
                               {"schedules", Json::array()},
                               {"tasks", Json::array()}}));
    EXPECT_EQ(bodies[1].at("cursor"), 7);
    EXPECT_EQ(wait(db->readSettings()).at("syncCursor"), "9");
    EXPECT_EQ(wait(db->preset("remote"))->name, "From the server");
}

// A refused request is tried again with half the batch size, rounded down: 100, 50, 25, 12, 6, 3,
// 1. A row that is refused on its own is left out and counted as skipped, so one oversized row
// cannot hold back the others.
TEST_F(SyncServiceTest, A413HalvesTheBatchDownToOneRowAndSkipsThatRow) {
    for (int i = 0; i < 8; ++i) wait(db->savePreset(presetInsert("p-" + std::to_string(i), 10)));
    wait(db->saveSession(sessionInsert("s-0", 1.0)));
    // The model now answers 413 to a request that carries p-3, whatever else is in it.
    server.model().sync().tooLarge = {"p-3"};
    const SyncResult result = sync();

    std::vector<std::vector<std::string>> sent;
    for (const auto& body : syncBodies()) sent.push_back(idsIn(body.at("presets")));
    using Ids = std::vector<std::string>;
    const Ids all{"p-0", "p-1", "p-2", "p-3", "p-4", "p-5", "p-6", "p-7"};
    // Sizes 100, 50, 25 and 12 all cover the eight rows, hence four equal requests. Six rows still
    // include p-3; three rows, p-0 to p-2, get through. The next three hold p-3 again, so the size
    // drops to one and stays there for the rest of the sync.
    const std::vector<Ids> expected{all,
                                    all,
                                    all,
                                    all,
                                    {"p-0", "p-1", "p-2", "p-3", "p-4", "p-5"},
                                    {"p-0", "p-1", "p-2"},
                                    {"p-3", "p-4", "p-5"},
                                    {"p-3"},
                                    {"p-4"},
                                    {"p-5"},
                                    {"p-6"},
                                    {"p-7"}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(result.skipped, 1);
    const auto dirty = wait(db->dirtyPresets());
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0].id, "p-3");
    // The session shared the refused requests with the presets, and it must still be delivered
    // once a smaller batch is accepted.
    EXPECT_TRUE(wait(db->dirtySessions()).empty());
}

// Servers that never let a sync end. Each scripted reply answers this many
// requests, then the model answers normally: a sync that does not stop by itself
// still ends, with success, and the test sees it.
constexpr int kEndless = 3000;

// One server that would keep a sync busy, with the bound on requests the sync must hold to by
// itself. The reply is a function, so it is built when the test runs and each run gets its own
// copy to change.
struct EndlessCase {
    const char* name;
    bool dirtyRow;
    std::function<ScriptedReply()> reply;
    // The most requests the sync may send before it ends with a failure.
    size_t requests;
};

class EndlessServerTest : public SyncFixture, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessServerTest, TheSyncEndsWithAFailureAndTheRowsStayDirty) {
    const EndlessCase& c = GetParam();
    if (c.dirtyRow) wait(db->savePreset(presetInsert("p", 10)));
    ScriptedReply reply = c.reply();
    reply.times = kEndless;
    server.script("POST", "/sync", reply);
    // The clock reads the fixture's now at the moment it is called, so a later change to now would
    // be seen by the service.
    SyncService service(db, api, keys, [this] { return now; });
    // The type is left open because the cases fail in different ways. The test for a 413 without
    // rows pins the exception and its detail for that case.
    EXPECT_ANY_THROW(wait(service.sync()));
    EXPECT_LE(syncBodies().size(), c.requests);
    EXPECT_EQ(wait(db->dirtyPresets()).size(), c.dirtyRow ? 1u : 0u);
    // A missing lastSync shows that the time is not written by a sync that failed.
    EXPECT_FALSE(wait(db->readSettings()).contains("lastSync"));
}

ScriptedReply moreWithCursor(int64_t cursor) {
    Json reply = emptyReply(cursor);
    reply["more"] = true;
    return ScriptedReply::json(200, reply);
}

// The two cursor cases stop as soon as a reply says more without moving the cursor. A fresh
// database sends 0, so a reply of 0 ends the sync after one request. A reply of 5 first moves it
// from 0 to 5, and the second reply of 5 does not, which makes two.
INSTANTIATE_TEST_SUITE_P(
    Servers, EndlessServerTest,
    ::testing::Values(
        // 100, 50, 25, 12, 6, 3 and 1 rows, then the row is left out and a request
        // without rows is refused too.
        EndlessCase{"too_large_with_a_row", true,
                    [] {
                        return ScriptedReply::json(413, {{"detail", "Too large"}});
                    },
                    8},
        EndlessCase{"too_large_without_rows", false,
                    [] {
                        return ScriptedReply::json(413, {{"detail", "Too large"}});
                    },
                    1},
        EndlessCase{"more_without_moving_on", false, [] { return moreWithCursor(0); }, 1},
        EndlessCase{"more_at_one_cursor", false, [] { return moreWithCursor(5); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncServiceTest, A413ToARequestWithoutRowsIsTheSyncsFailure) {
    ScriptedReply refused = ScriptedReply::json(413, {{"detail", "Too large"}});
    refused.times = kEndless;
    server.script("POST", "/sync", refused);
    SyncService service(db, api, keys, [this] { return now; });
    // Caught by hand because the status and the detail text are checked too, which EXPECT_THROW
    // cannot do. Without the ADD_FAILURE, a sync that succeeded would pass unnoticed.
    try {
        wait(service.sync());
        ADD_FAILURE() << "the sync ended without a failure";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.status(), 413);
        EXPECT_EQ(error.detail(), "Too large");
    }
}

// A server whose cursor keeps moving and that always has more: the sync stops
// after its bound of requests, and the next one goes on from the stored cursor.
TEST_F(SyncServiceTest, ASyncSendsAtMostItsBoundOfRequests) {
    // Shared ownership lets the handler and its copies count on one number, and keeps that number
    // alive for as long as the server holds the handler.
    auto cursor = std::make_shared<int64_t>(0);
    server.route("POST", "/sync", [cursor](const apitest::RecordedRequest&, apitest::ApiModel&) {
        ++*cursor;
        Json reply = emptyReply(*cursor);
        // More turns false at 3000, so a sync that ignored its bound would still finish, and the
        // checks below would show it.
        reply["more"] = *cursor < kEndless;
        return ScriptedReply::json(200, reply);
    });
    SyncService service(db, api, keys, [this] { return now; });
    service.limitRequests(5);
    EXPECT_THROW(wait(service.sync()), BadReplyError);
    EXPECT_EQ(syncBodies().size(), 5u);
    // The cursor is stored as the replies are taken in, not at the end: five replies leave 5 even
    // though the sync fails.
    EXPECT_EQ(wait(db->readSettings()).at("syncCursor"), "5");
    EXPECT_FALSE(wait(db->readSettings()).contains("lastSync"));
}

// A received row that the program could not read back once stored never takes the
// place of a working local row: the sync fails and says why.
struct UnreadableCase {
    const char* name;
    // Names the list in the reply that gets the row, and also decides which kind of row the test
    // builds.
    const char* table;
    // Damages one member of a row that is otherwise valid, so the failure can be put down to that
    // member.
    std::function<void(Json&)> spoil;
};

class UnreadableRowTest : public SyncFixture,
                          public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableRowTest, IsNotStoredOverTheLocalRowAndTheSyncFails) {
    const UnreadableCase& c = GetParam();
    wait(db->savePreset(presetInsert("p", 10, "Local")));
    // The local rows must be clean. A clean row gives way to whatever the server sends, so here
    // nothing but the refusal to store can keep it.
    wait(db->markPresetClean("p", 10));
    wait(db->saveSession(sessionInsert("s", 1'700'000'000.0)));
    wait(db->markSessionClean("s", 5000));
    const data::PresetRow presetBefore = *wait(db->preset("p"));
    const data::SessionRow sessionBefore = *wait(db->session("s"));

    Json row;
    if (std::string(c.table) == "presets") {
        row = serverPreset("p", 20'000, "Server");
    } else {
        row = Json{{"id", "s"},
                   {"preset", {{"format", "seq/1"}, {"name", "Server"}}},
                   {"run", {{"startedAt", 1'700'000'000.0}, {"log", Json::array()}}},
                   {"status", "done"},
                   {"updatedAt", at(20'000)},
                   {"deleted", false}};
    }
    c.spoil(row);
    Json reply = emptyReply();
    reply[c.table].push_back(row);
    server.script("POST", "/sync", ScriptedReply::json(200, reply));
    SyncService service(db, api, keys, [this] { return now; });
    EXPECT_THROW(wait(service.sync()), BadReplyError);

    // Whole rows are compared, which also catches a partial write that changed a time or a flag
    // and left the name alone.
    EXPECT_EQ(*wait(db->preset("p")), presetBefore);
    EXPECT_EQ(*wait(db->session("s")), sessionBefore);
}

// The definition given as text contains what would be a valid object, and it is still refused: the
// wire form has to be a JSON object. The last case has a well-formed log whose event type is
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnreadableRowTest,
    ::testing::Values(
        UnreadableCase{"definition_a_number", "presets", [](Json& r) { r["definition"] = 42; }},
        UnreadableCase{"definition_a_text", "presets",
                       [](Json& r) { r["definition"] = R"({"format":"seq/1"})"; }},
        UnreadableCase{"definition_a_list", "presets",
                       [](Json& r) { r["definition"] = Json::array(); }},
        UnreadableCase{"log_a_number", "sessions", [](Json& r) { r["run"]["log"] = 42; }},
        UnreadableCase{"log_event_unknown", "sessions",
                       [](Json& r) {
                           r["run"]["log"] = Json::array({Json{{"type", "dance"}, {"at", 1.0}}});
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// A row the server rejects does not fail the sync. One preset and one session are refused, so
// skipped is 2, and both stay dirty for a later sync while the good preset goes through.
TEST_F(SyncServiceTest, RejectedRowsStayDirtyAndAreCountedOnce) {
    wait(db->savePreset(presetInsert("good", 10)));
    wait(db->savePreset(presetInsert("refused", 10)));
    wait(db->saveSession(sessionInsert("refused-session", 1.0)));
    server.model().sync().rejected = {"refused", "refused-session"};
    EXPECT_EQ(sync().skipped, 2);
    const auto dirty = wait(db->dirtyPresets());
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0].id, "refused");
    EXPECT_EQ(wait(db->dirtySessions()).size(), 1u);
    EXPECT_FALSE(server.model().sync().row(account, "presets", "refused"));
}

// Times are in milliseconds. The flag localDirty tells whether the local row still holds an edit
// that has not been sent.
struct MergeCase {
    const char* name;
    bool localDirty;
    int64_t localAt;
    int64_t serverAt;
    bool serverWins;
};

class MergeRuleTest : public SyncFixture, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeRuleTest, TheLaterWriterWinsAndTiesGoToTheServer) {
    const MergeCase& c = GetParam();
    wait(db->savePreset(presetInsert("p", c.localAt, "Local")));
    // Saving leaves the row dirty, so the clean case has to clear the flag. The time passed is
    // that of the version being marked.
    if (!c.localDirty) wait(db->markPresetClean("p", c.localAt));
    Json reply = emptyReply();
    reply["presets"].push_back(serverPreset("p", c.serverAt, "Server"));
    // The reply is scripted, so the server's model does no merging and the result shows the rule
    // applied on this side.
    server.script("POST", "/sync", ScriptedReply::json(200, reply));
    sync();
    const data::PresetRow row = *wait(db->preset("p"));
    EXPECT_EQ(row.name, c.serverWins ? "Server" : "Local");
    EXPECT_EQ(row.updatedAt, c.serverWins ? c.serverAt : c.localAt);
    // A dirty local row that was sent is marked clean by its own send.
    EXPECT_FALSE(row.dirty);
}

// At 100 against 100 the server wins, and at 101 against 100 a dirty local row stays. The same 101
// against 100 with a clean row goes to the server, since a clean row has no unsent edit to
// protect.
INSTANTIATE_TEST_SUITE_P(Rows, MergeRuleTest,
                         ::testing::Values(MergeCase{"tie", true, 100, 100, true},
                                           MergeCase{"server later", true, 100, 101, true},
                                           MergeCase{"local later", true, 101, 100, false},
                                           MergeCase{"clean local later", false, 101, 100, true}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "server later" becomes "server_later".
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ') ch = '_';
                             }
                             return name;
                         });

TEST_F(SyncServiceTest, ARowEditedWhileItsBatchIsInFlightStaysDirty) {
    wait(db->savePreset(presetInsert("p", 10)));
    ScriptedReply held = ScriptedReply::json(200, emptyReply());
    // Holds the reply back until release() is called. This opens a gap in which the request has
    // arrived but the sync has not yet marked anything clean.
    held.holdHeaders = true;
    server.script("POST", "/sync", held);
    SyncService service(db, api, keys, [this] { return now; });
    QCoro::Task<SyncResult> running = service.sync();
    // The edit must wait until the request has reached the server; made earlier, it could be part
    // of the batch and the test would prove nothing.
    ASSERT_TRUE(apitest::spinUntil([&] { return !syncBodies().empty(); }));
    // Version 10 went up and the row is now at 11. The reply confirms the version that was sent,
    // so the newer edit must remain dirty.
    wait(db->savePreset(data::PresetsCompanion{.id = "p", .name = "Edited", .updatedAt = 11}));
    server.release();
    wait(std::move(running));
    const data::PresetRow row = *wait(db->preset("p"));
    EXPECT_TRUE(row.dirty);
    EXPECT_EQ(row.name, "Edited");
}

// The dirty list is read once, its rows page by page: a row edited before its page
// goes up is sent as it is then and left clean; a row that became dirty during the
// sync waits for the next one.
TEST_F(SyncServiceTest, EachPageGoesUpAsItsRowsAreWhenItIsSent) {
    // With 150 rows there are two pages, 100 and 50, so the second is still unsent while the first
    // reply is held.
    for (int i = 0; i < 150; ++i) {
        wait(db->savePreset(presetInsert("p-" + std::to_string(i), 10 + i)));
    }
    ScriptedReply held = ScriptedReply::json(200, emptyReply());
    held.holdHeaders = true;
    server.script("POST", "/sync", held);
    SyncService service(db, api, keys, [this] { return now; });
    QCoro::Task<SyncResult> running = service.sync();
    ASSERT_TRUE(apitest::spinUntil([&] { return !syncBodies().empty(); }));
    wait(db->savePreset(data::PresetsCompanion{.id = "p-120", .name = "Edited", .updatedAt = 500}));
    wait(db->savePreset(presetInsert("late", 600)));
    server.release();
    wait(std::move(running));

    const auto bodies = syncBodies();
    ASSERT_GE(bodies.size(), 2u);
    EXPECT_EQ(bodies[0].at("presets").size(), 100u);
    const Json& second = bodies[1].at("presets");
    ASSERT_EQ(second.size(), 50u);
    // Position 120 in the list is index 20 of the second page. The edit moved the time from 130 to
    // 500, yet the row keeps its place because the list is not read again.
    EXPECT_EQ(second[20].at("id"), "p-120");
    EXPECT_EQ(second[20].at("name"), "Edited");
    EXPECT_EQ(second[20].at("updatedAt"), at(500));
    for (const auto& body : bodies) {
        for (const std::string& id : idsIn(body.at("presets"))) EXPECT_NE(id, "late");
    }
    EXPECT_FALSE(wait(db->preset("p-120"))->dirty);
    EXPECT_TRUE(wait(db->preset("late"))->dirty);
}

TEST_F(SyncServiceTest, ReceivedRowsFallBackToTheLocalRowAndSoftDeletesComeAndGo) {
    // Created at 1 and last changed at 5. The server's row names neither color nor icon, so the
    // local values must stay, as must the time of creation.
    wait(db->savePreset(data::PresetsCompanion::insert("kept", "Kept", "{}", 1, 5,
                                                       {.color = "sea", .icon = "leaf"})));
    wait(db->markPresetClean("kept", 5));
    wait(db->savePreset(presetInsert("revived", 5)));
    wait(db->deletePreset("revived", 6));
    // The delete moved updatedAt from 5 to 6, so 6 is the version to mark clean.
    wait(db->markPresetClean("revived", 6));
    Json reply = emptyReply();
    reply["presets"].push_back(serverPreset("kept", 20));
    reply["presets"].push_back(serverPreset("new", 21));
    reply["presets"].push_back(serverPreset("revived", 22));
    Json gone = serverPreset("gone", 23);
    gone["deleted"] = true;
    reply["presets"].push_back(gone);
    server.script("POST", "/sync", ScriptedReply::json(200, reply));
    sync();

    const data::PresetRow kept = *wait(db->preset("kept"));
    EXPECT_EQ(kept.color, "sea");
    EXPECT_EQ(kept.icon, "leaf");
    EXPECT_EQ(kept.createdAt, 1);
    const data::PresetRow fresh = *wait(db->preset("new"));
    // With no local row to fall back on, defaults are used for color and icon, and the time of
    // creation is taken from the server's updatedAt.
    EXPECT_EQ(fresh.color, "lamp");
    EXPECT_EQ(fresh.icon, "none");
    EXPECT_EQ(fresh.createdAt, 21);
    EXPECT_FALSE(fresh.dirty);
    EXPECT_FALSE(wait(db->preset("revived"))->deletedAt);
    // A row first seen as deleted is stored all the same, with the server's updatedAt as its time
    // of deletion.
    EXPECT_EQ(wait(db->preset("gone"))->deletedAt, 23);
}

// The pair stored and storedDirty describes the local schedule before the sync, and changed is the
// value schedulesChanged must have after it.
struct ScheduleCase {
    const char* name;
    bool stored;
    bool storedDirty;
    std::function<void(Json&)> change;
    bool changed;
};

class ScheduleChangeTest : public SyncFixture,
                           public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(ScheduleChangeTest, OnlyWhatPlansASessionCountsAsAChange) {
    const ScheduleCase& c = GetParam();
    if (c.stored) {
        wait(db->saveSchedule(scheduleInsert("d", "p")));
        if (!c.storedDirty) wait(db->markScheduleClean("d", 1000));
    }
    // Must agree with scheduleInsert in the members that plan a session; otherwise the case named
    // "same" would report a change.
    Json schedule{{"id", "d"},
                  {"presetId", "p"},
                  {"days", 31},
                  {"date", nullptr},
                  {"minute", 540},
                  {"start", "ask"},
                  {"remindMinutes", nullptr},
                  {"skipUntil", nullptr},
                  {"groupId", nullptr},
                  {"updatedAt", at(2000)},
                  {"deleted", false}};
    // Runs after the row is complete, so a case can also replace updatedAt.
    c.change(schedule);
    Json reply = emptyReply();
    reply["schedules"].push_back(schedule);
    server.script("POST", "/sync", ScriptedReply::json(200, reply));
    EXPECT_EQ(sync().schedulesChanged, c.changed);
}

// A new schedule that arrives already deleted plans nothing, so it is no change, whereas deleting
// a stored one is. A different groupId alone does not count either.
INSTANTIATE_TEST_SUITE_P(
    Schedules, ScheduleChangeTest,
    ::testing::Values(
        ScheduleCase{"new", false, false, [](Json&) {}, true},
        ScheduleCase{"new_deleted", false, false, [](Json& s) { s["deleted"] = true; }, false},
        ScheduleCase{"same", true, false, [](Json&) {}, false},
        ScheduleCase{"group_only", true, false, [](Json& s) { s["groupId"] = "g"; }, false},
        ScheduleCase{"days", true, false, [](Json& s) { s["days"] = 1; }, true},
        ScheduleCase{"start", true, false, [](Json& s) { s["start"] = "auto"; }, true},
        ScheduleCase{"deleted", true, false, [](Json& s) { s["deleted"] = true; }, true},
        ScheduleCase{"not_applied_over_a_newer_local_row", true, true,
                     [](Json& s) {
                         s["days"] = 1;
                         // Time 10 is older than the dirty local row, so the new days are not
                         // applied and no change may be reported.
                         s["updatedAt"] = at(10);
                     },
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows are stored one after another without undoing earlier ones. The preset and the first session
// stay, and the session without a run ends the sync.
TEST_F(SyncServiceTest, AnUnreadableSessionFailsTheSyncAndKeepsWhatCameBeforeIt) {
    wait(db->writeSetting("syncCursor", "3"));
    Json reply = emptyReply(8);
    reply["presets"].push_back(serverPreset("first", 10));
    reply["sessions"].push_back(Json{{"id", "ok"},
                                     {"updatedAt", at(10)},
                                     {"preset", {{"name", "Deep"}}},
                                     {"run", {{"startedAt", 5.5}, {"log", Json::array()}}},
                                     {"status", "done"}});
    reply["sessions"].push_back(Json{
        {"id", "no-run"}, {"updatedAt", at(10)}, {"preset", Json::object()}, {"status", "done"}});
    server.script("POST", "/sync", ScriptedReply::json(200, reply));
    SyncService service(db, api, keys, [this] { return now; });
    EXPECT_THROW(wait(service.sync()), BadReplyError);
    EXPECT_TRUE(wait(db->preset("first")));
    const auto ok = wait(db->session("ok"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->presetName, "Deep");
    EXPECT_EQ(ok->startedAt, 5.5);
    EXPECT_FALSE(wait(db->session("no-run")));
    // The cursor stays at 3 and does not become 8, so the next sync asks for the same rows again
    // and the unread one is not lost.
    EXPECT_EQ(wait(db->readSettings()).at("syncCursor"), "3");
}

// Rows count as received only if the reply contains their list. The preset becomes clean because
// presets is there, even though empty; the schedule and the task wait for a later sync.
TEST_F(SyncServiceTest, AReplyWithoutSchedulesOrTasksLeavesThoseDirty) {
    wait(db->savePreset(presetInsert("p", 10)));
    wait(db->saveSchedule(scheduleInsert("d", "p")));
    wait(db->saveTask(taskInsert("t", "p", 5)));
    server.script(
        "POST", "/sync",
        ScriptedReply::json(
            200, Json{{"presets", Json::array()}, {"sessions", Json::array()}, {"cursor", 1}}));
    sync();
    EXPECT_TRUE(wait(db->dirtyPresets()).empty());
    EXPECT_EQ(wait(db->dirtySchedules()).size(), 1u);
    EXPECT_EQ(wait(db->dirtyTasks()).size(), 1u);
}

TEST_F(SyncServiceTest, TitlesGoUpSealedUnderTheLockAndComeBackOpen) {
    const TaskKey key{"salt-1", QByteArray(32, '\x07')};
    platform::waitTask(keys->write(key));
    // The setting names the lock in force by its salt. The stored key, this setting and the
    // server's account must all say salt-1, because a different lock on the server makes the sync
    // drop the key.
    wait(db->writeSetting("taskLock", "salt-1"));
    wait(db->saveTask(taskInsert("t", "p", 5)));
    server.model().sync().space(account).taskLock = "salt-1";
    sync();
    const std::string sent = syncBodies().at(0).at("tasks").at(0).at("title");
    EXPECT_TRUE(isSealed(sent));
    // Opening the sent text with the key proves that the title inside is intact, which the check
    // for a sealed form alone does not.
    EXPECT_EQ(open(key, sent), "Task t");

    Json reply = emptyReply();
    Json task{{"id", "u"},
              {"presetId", "p"},
              {"title", seal(key, "Write the essay")},
              {"updatedAt", at(30)},
              {"deleted", false}};
    reply["tasks"].push_back(task);
    server.script("POST", "/sync", ScriptedReply::json(200, reply));
    sync();
    EXPECT_EQ(wait(db->task("u"))->title, "Write the essay");
}

TEST_F(SyncServiceTest, ANewLockDropsTheKeyAndNoTaskGoesUpAfterIt) {
    const TaskKey key{"salt-1", QByteArray(32, '\x07')};
    platform::waitTask(keys->write(key));
    wait(db->writeSetting("taskLock", "salt-1"));
    for (int i = 0; i < 3; ++i) wait(db->saveTask(taskInsert("t-" + std::to_string(i), "p", 5)));
    server.model().sync().maxRowsPerList = 1;  // one task per request
    server.model().sync().space(account).taskLock = "salt-2";
    sync();
    const auto bodies = syncBodies();
    // Batches of 100, 50, 25, 12, 6 and 3 are refused; the batch of one that follows
    // carries the first task, whose reply names the new lock; after it no task goes up.
    size_t tasksSent = 0;
    // The refused requests carried all three tasks, so a body with exactly one task is the one the
    // server accepted.
    for (const auto& body : bodies) {
        if (body.at("tasks").size() == 1) ++tasksSent;
    }
    EXPECT_EQ(tasksSent, 1u);
    EXPECT_FALSE(platform::waitTask(keys->read()));
    EXPECT_EQ(wait(db->readSettings()).at("taskLock"), "salt-2");
    // Of the three tasks one was accepted. The other two have to stay dirty, as there is no longer
    // a key to seal them with.
    EXPECT_EQ(wait(db->dirtyTasks()).size(), 2u);
}

TEST_F(SyncServiceTest, ASealedTitleIsNeverSentAsItsSealedTextOnceTheLockIsGone) {
    const TaskKey old{"salt-1", QByteArray(32, '\x07')};
    // The title in the database is already sealed, with a key that is not in the key store. The
    // row is held back and stays dirty, while the plain task beside it goes up as usual.
    wait(db->saveTask(data::TasksCompanion::insert("t", "p", seal(old, "Private"), 5, 5)));
    wait(db->saveTask(taskInsert("plain", "p", 5)));
    // No lock in force and no key here.
    sync();
    const auto bodies = syncBodies();
    EXPECT_EQ(idsIn(bodies.at(0).at("tasks")), (std::vector<std::string>{"plain"}));
    const auto dirty = wait(db->dirtyTasks());
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0].id, "t");
}

TEST_F(SyncServiceTest, TwoProfilesOfOneAccountConvergeAfterAChangeOnEach) {
    QTemporaryDir otherDir;
    auto other = std::make_shared<data::AppDatabase>(
        data::AppDatabase::Options{.supportFolder = otherDir.path()});
    // The second profile needs a client of its own, signed in to the same account; with another
    // account the two would share no rows.
    auto otherApi = newClient();
    ASSERT_EQ(signIn(otherApi), account);

    wait(db->savePreset(presetInsert("from-here", 10, "Here")));
    wait(other->savePreset(presetInsert("from-there", 11, "There")));
    // Three syncs are needed: the first sends the row from here, the second fetches it and sends
    // its own, and the third brings that one back.
    syncOf(db, api);
    syncOf(other, otherApi);
    syncOf(db, api);
    // A change on each side of a row both hold.
    wait(db->savePreset(data::PresetsCompanion{
        .id = "from-there", .name = "Renamed here", .updatedAt = 20, .dirty = true}));
    wait(other->savePreset(data::PresetsCompanion{
        .id = "from-here", .name = "Renamed there", .updatedAt = 21, .dirty = true}));
    syncOf(db, api);
    syncOf(other, otherApi);
    syncOf(db, api);
    for (const auto& store : {db, other}) {
        EXPECT_EQ(wait(store->preset("from-there"))->name, "Renamed here");
        EXPECT_EQ(wait(store->preset("from-here"))->name, "Renamed there");
        EXPECT_TRUE(wait(store->dirtyPresets()).empty());
    }
    // The device id belongs to the local store and not to the account, so two profiles must not
    // share one.
    EXPECT_NE(wait(db->readSettings()).at("deviceId"), wait(other->readSettings()).at("deviceId"));
}

}  // namespace
}  // namespace quill::cloud
