/*
 * Drives the local SQLite store through its calls and checks rows, watches, change lists and
 * errors. Writes go in as companions, which name the columns to set, and each returned future is
 * awaited before the next step. Watches deliver later through callbacks, so a test waits for a
 * number of deliveries, or settles the database before it claims that nothing more came. The
 * change-list tests run two watches of the same data side by side and rebuild the list from the
 * changes to compare them. The dirty flag and updated_at tie the writes together: marking a row
 * clean works only while its updated_at is still the one that was read.
 */
#include "data/db.h"
#include "data/history_changes.h"
#include "data/sync_store.h"

#include "db_test_support.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <string_view>

namespace quill::data {
namespace {

using namespace quill::data::testing;

class AppDatabaseTest : public ::testing::Test {
protected:
    // Declared before `db`, so that its options exist when the database opens, and so that the
    // database is closed before the temporary store goes away.
    TempStore store;
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(store.options());
};

// Reduces rows to their ids in list order, so that one comparison checks both which rows are there
// and how they are sorted.
std::vector<std::string> ids(const std::vector<SessionRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}
template <class Row>
std::vector<std::string> idsOf(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

// One change of a table and the rows its changes watch must send for it.
struct ChangeStep {
    const char* name;
    // Has to finish its writes before it returns, since the runner settles the database right
    // after it. The steps in this code do that by awaiting each write.
    std::function<void(AppDatabase&)> change;
    // Counts rows and not deliveries. A deletion expects 0: the list gets shorter, but no row has
    // to be sent for that.
    size_t sent;
};

// Runs `steps` under a watch of the whole list and a watch of its changes side by
// side: after each step the changes, applied in order, give what the whole list
// delivers, and they send only the step's rows. Returns the list the changes built.
template <class Row, class WatchWhole, class WatchChanges>
std::vector<Row> followChanges(AppDatabase& db, const std::vector<ChangeStep>& steps,
                               WatchWhole watchWhole, WatchChanges watchChanges) {
    // Declared before the subscriptions that fill them, so that they are destroyed after them and
    // no callback writes into a dead object.
    Deliveries<std::vector<Row>> whole;
    Deliveries<ListChanges<Row>> changes;
    auto wholeSub = watchWhole(whole);
    auto changesSub = watchChanges(changes);
    std::vector<Row> rebuilt;
    // Both watches must have delivered once, because the code below reads whole.values.back(),
    // which is undefined on an empty vector. ASSERT macros need a function returning void, hence
    // the recorded failure and the plain return.
    if (!whole.waitFor(1) || !changes.waitFor(1)) {
        ADD_FAILURE() << "the watches delivered nothing";
        return rebuilt;
    }
    // Index of the first delivery not applied yet. It moves only forward, so when one step causes
    // several deliveries each is applied once, in order, and their row counts are added up.
    size_t applied = 0;
    // Each delivery follows the one before it.
    auto applyNew = [&] {
        size_t sent = 0;
        for (; applied < changes.values.size(); ++applied) {
            rebuilt = changes.values[applied].applyTo(rebuilt);
            sent += changes.values[applied].rows.size();
        }
        return sent;
    };
    // The first delivery must hold no rows, so a caller has to start with no rows in the watched
    // table.
    EXPECT_EQ(applyNew(), 0u);
    EXPECT_TRUE(rebuilt.empty());
    for (const ChangeStep& step : steps) {
        step.change(db);
        // Both watches must have caught up before the comparison; otherwise the last whole list
        // could still belong to the step before.
        settle(db);
        // Later steps build on the list as this one leaves it, so the run stops at the first
        // error.
        if (!changes.errors.empty()) {
            ADD_FAILURE() << step.name << ": the changes watch failed";
            break;
        }
        EXPECT_EQ(applyNew(), step.sent) << step.name;
        // Compares complete rows in order and not just ids, so a changed column that was not sent
        // would show up here.
        EXPECT_EQ(rebuilt, whole.values.back()) << step.name;
    }
    return rebuilt;
}

TEST_F(AppDatabaseTest, FreshFileHasEveryTableAtTheCurrentVersionAndNoRunningSession) {
    SettingsMap settings = await(db->readSettings());
    // The activeRun key is there from the start. Its presence matters: when the key is missing,
    // the newest running row is taken for this device's session, and the session saved below would
    // be picked up.
    EXPECT_EQ(settings, (SettingsMap{{"activeRun", ""}}));
    EXPECT_TRUE(QFile::exists(db->filePath()));
    EXPECT_TRUE(db->filePath().endsWith("/larkspen.sqlite"));
    // Reads SQLite's own user_version through the raw connection, as the typed calls used here do
    // not give it.
    int version = await(db->sql().run<int>([](SqlConnection& c) { return c.userVersion(); }));
    EXPECT_EQ(version, AppDatabase::schemaVersion);
    // This SQLite variable belongs to the whole process and not to one connection; it has to be
    // set once a store is open.
    ASSERT_NE(sqlite3_temp_directory, nullptr);

    // A running session synced in from another device is not taken for this one's.
    await(db->saveSession(sessionInsert("remote", 2.0, "running")));
    EXPECT_FALSE(await(db->runningSession()));
}

TEST_F(AppDatabaseTest, InsertsTakeColumnDefaults) {
    await(db->savePreset(presetInsert("p", 1)));
    await(db->saveTask(taskInsert("t", "p", 5)));
    await(db->saveSchedule(scheduleInsert("s", "p")));
    await(db->saveSession(sessionInsert("x", 100.0)));
    PresetRow preset = *await(db->preset("p"));
    EXPECT_EQ(preset.color, "lamp");
    EXPECT_EQ(preset.icon, "none");
    EXPECT_TRUE(preset.dirty);
    TaskRow task = *await(db->task("t"));
    EXPECT_FALSE(task.every);
    EXPECT_EQ(task.position, 0);
    EXPECT_TRUE(task.dirty);
    EXPECT_EQ(await(db->schedule("s"))->start, "ask");
    // The start time is the one given, and an end time that was not given stays null.
    SessionRow session = *await(db->session("x"));
    EXPECT_EQ(session.startedAt, 100.0);
    EXPECT_FALSE(session.endedAt);
}

TEST_F(AppDatabaseTest, SaveUpdatesPresentColumnsAndKeepsAbsentOnes) {
    await(db->saveSession(sessionInsert("s", 10.0, "running")));
    await(db->setSessionTasks("s", R"({"t1":true})"));
    await(db->setSessionReview("s", R"({"ratings":{}})"));
    SessionRow before = *await(db->session("s"));
    EXPECT_EQ(before.updatedAt, 5000);

    // Starts from the row as it was read and replaces three columns by position: endedAt, status
    // and updatedAt. The end time is nullable, so its new value comes wrapped in an optional.
    auto closed = before.toCompanion().copyWith(std::optional<double>(20.0), std::string("done"),
                                                int64_t{6000});
    await(db->saveSession(closed));
    SessionRow after = *await(db->session("s"));
    EXPECT_EQ(after.status, "done");
    EXPECT_EQ(after.endedAt, 20.0);
    EXPECT_EQ(after.tasks, R"({"t1":true})");
    EXPECT_EQ(after.review, R"({"ratings":{}})");

    // Passing nullopt writes NULL and so clears the column, whereas a column that is absent from a
    // companion keeps its value.
    await(db->setSessionTasks("s", std::nullopt));
    // The 6000 matches the updated_at saved above, so the row does become clean. The review is
    // cleared after that, to show that such a write does not make the row dirty again.
    await(db->markSessionClean("s", 6000));
    SessionRow cleared = *await(db->session("s"));
    EXPECT_FALSE(cleared.tasks);
    EXPECT_FALSE(cleared.dirty);
    await(db->setSessionReview("s", std::nullopt));
    SessionRow noReview = *await(db->session("s"));
    EXPECT_FALSE(noReview.review);
    EXPECT_FALSE(noReview.dirty);  // neither write touches dirty or updated_at
    EXPECT_EQ(noReview.updatedAt, 6000);
}

TEST_F(AppDatabaseTest, RefusedCompanionsWriteNothing) {
    // Three required columns are left out at once, and the one error has to name them all, so that
    // a caller does not find them one at a time.
    DbError missing = awaitError(db->savePreset(PresetsCompanion{.id = "p", .name = "N"}));
    EXPECT_EQ(missing.kind(), DbError::Kind::invalidData);
    for (const char* field : {"definition", "createdAt", "updatedAt"}) {
        EXPECT_NE(missing.message().find(field), std::string::npos) << missing.message();
    }
    EXPECT_NE(missing.message().find("PresetsCompanion("), std::string::npos);
    EXPECT_FALSE(await(db->preset("p")));

    // SQLite's own checks refuse what the types let through.
    DbError check = awaitError(db->sql().run<void>([](SqlConnection& c) {
        // A raw statement is needed for this: `every` is a bool in the companions, which could not
        // carry a 2. The table's own constraint has to refuse it.
        c.write(R"(INSERT INTO "tasks" ("id","preset_id","title","created_at","updated_at","every")
                   VALUES ('t','p','x',1,1,2))",
                {}, "tasks");
    }));
    EXPECT_EQ(check.kind(), DbError::Kind::sqlite);
    // This is the primary result code. An extended one such as SQLITE_CONSTRAINT_CHECK has a
    // different value and would not match.
    EXPECT_EQ(check.sqliteCode(), SQLITE_CONSTRAINT);
}

TEST_F(AppDatabaseTest, UpdateByIdWritesPresentColumnsOnly) {
    await(db->saveTask(taskInsert("t", "p", 5)));
    // Cleans the row first, so that the check below can tell whether one of the later updates made
    // it dirty again.
    await(db->markTaskClean("t", 5));
    await(db->setTaskTitle("t", "Renamed"));
    await(db->updateTask("t", TasksCompanion{.doneAt = int64_t{77}, .updatedAt = 8}));
    // An unknown id is no error and must not insert a row. The empty companion after it has no
    // column to set and has to pass as well.
    await(db->updateTask("unknown", TasksCompanion{.title = "x"}));
    await(db->updateTask("t", TasksCompanion{}));
    TaskRow task = *await(db->task("t"));
    EXPECT_EQ(task.title, "Renamed");
    EXPECT_EQ(task.doneAt, 77);
    EXPECT_EQ(task.updatedAt, 8);
    EXPECT_FALSE(task.dirty);  // setTaskTitle and an update without dirty keep it
    EXPECT_FALSE(await(db->task("unknown")));

    await(db->saveSchedule(scheduleInsert("s", "p")));
    await(db->updateSchedule("s", SchedulesCompanion{.skipUntil = int64_t{99}, .dirty = true}));
    EXPECT_EQ(await(db->schedule("s"))->skipUntil, 99);
    await(db->updateSchedule("s", SchedulesCompanion{.remindMinutes = int64_t{5}}));
    // Naming the field with nullopt writes NULL, which is not the same as leaving it out: the 5
    // written just before must be gone.
    await(db->updateSchedule("s", SchedulesCompanion{.remindMinutes = std::nullopt}));
    EXPECT_FALSE(await(db->schedule("s"))->remindMinutes);
}

TEST_F(AppDatabaseTest, SoftDeleteHidesRowsFromListsOnly) {
    await(db->savePreset(presetInsert("a", 1)));
    await(db->savePreset(presetInsert("b", 2)));
    await(db->saveTask(taskInsert("t", "a", 1)));
    await(db->saveSchedule(scheduleInsert("s", "a")));
    Deliveries<std::vector<PresetRow>> presets;
    auto sub = db->watchPresets(presets.onRows());
    ASSERT_TRUE(presets.waitFor(1));
    // The latest change comes first: b was saved with 2 and a with 1.
    EXPECT_EQ(idsOf(presets.values.back()), (std::vector<std::string>{"b", "a"}));

    await(db->deletePreset("a", 500));
    ASSERT_TRUE(presets.waitFor(2));
    EXPECT_EQ(idsOf(presets.values.back()), (std::vector<std::string>{"b"}));
    // The row stays readable by its id. The deletion time is also written to updated_at and the
    // row is dirty, so dirtyPresets still returns it, which the count of 2 below includes.
    PresetRow deleted = *await(db->preset("a"));
    EXPECT_EQ(deleted.deletedAt, 500);
    EXPECT_EQ(deleted.updatedAt, 500);
    EXPECT_TRUE(deleted.dirty);
    // Deleting a preset leaves its tasks and schedules as they were; the schedule is still listed
    // as active.
    EXPECT_EQ(await(db->task("t"))->deletedAt, std::nullopt);
    EXPECT_EQ(await(db->activeSchedules()).size(), 1u);
    EXPECT_EQ(await(db->dirtyPresets()).size(), 2u);
}

TEST_F(AppDatabaseTest, MarkCleanOnlyMatchesTheUpdatedAtThatWasRead) {
    await(db->savePreset(presetInsert("p", 10)));
    Deliveries<std::optional<PresetRow>> watched;
    auto sub = db->watchPreset("p", watched.onRows());
    ASSERT_TRUE(watched.waitFor(1));

    // The row stands at 10, so 9 is what a caller would pass if the row had changed since it was
    // read. Cleaning it anyway would take that newer change out of dirtyPresets.
    await(db->markPresetClean("p", 9));
    // A delivery that must not come cannot be waited for, so the database is settled first; a
    // wrong notification would have arrived by then.
    settle(*db);
    EXPECT_EQ(watched.values.size(), 1u) << "a mark-clean that matched nothing notifies nobody";
    EXPECT_TRUE(await(db->preset("p"))->dirty);

    await(db->markPresetClean("p", 10));
    ASSERT_TRUE(watched.waitFor(2));
    EXPECT_FALSE(watched.values.back()->dirty);
    EXPECT_TRUE(await(db->dirtyPresets()).empty());
}

TEST_F(AppDatabaseTest, HistoryShowsFinishedLiveSessionsLatestFirst) {
    await(db->saveSession(sessionInsert("old", 100.0, "done")));
    await(db->saveSession(sessionInsert("new", 300.0, "ended")));
    // These two must stay out of the history: `run` has not finished, and `gone` is done but
    // deleted. The other two are sorted by start time, 300 before 100.
    await(db->saveSession(sessionInsert("run", 400.0, "running")));
    await(db->saveSession(sessionInsert("gone", 200.0, "done")));
    await(db->deleteSession("gone", 9));
    Deliveries<std::vector<SessionRow>> history;
    auto sub = db->watchHistory(history.onRows(), history.onError());
    ASSERT_TRUE(history.waitFor(1));
    EXPECT_EQ(ids(history.values.back()), (std::vector<std::string>{"new", "old"}));

    await(db->writeSetting("theme", "dark"));  // another table: no re-run
    await(db->saveSession(sessionInsert("newest", 500.0, "done")));
    ASSERT_TRUE(history.waitFor(2));
    // The second delivery has been seen already; settling gives a third one, caused by the
    // settings write, time to arrive before the count is checked.
    settle(*db);
    EXPECT_EQ(history.values.size(), 2u);
    EXPECT_EQ(ids(history.values.back()), (std::vector<std::string>{"newest", "new", "old"}));
}

// Every kind of change of the history, with the rows each sends.
std::vector<ChangeStep> historySteps() {
    // Start times are in seconds, so 11.5 * day is noon of a day: 993600. As a constexpr it can be
    // used in the lambdas below without being captured.
    constexpr double day = 86400;
    // The order is fixed, because steps use sessions that earlier ones left behind: `d` is saved
    // at day 8, later moved to day 11.5 and deleted near the end. Adding or moving a step changes
    // the row counts of those after it.
    return {
        {"first session into an empty history",
         [](AppDatabase& d) { await(d.saveSession(sessionInsert("a", 10 * day, "done"))); }, 1},
        {"more sessions, older and newer",
         [](AppDatabase& d) {
             await(d.saveSession(sessionInsert("b", 9 * day)));
             await(d.saveSession(sessionInsert("c", 11 * day, "ended")));
             await(d.saveSession(sessionInsert("d", 8 * day)));
         },
         3},
        {"a new session on top",
         [](AppDatabase& d) { await(d.saveSession(sessionInsert("new", 12 * day))); }, 1},
        {"a session rated",
         [](AppDatabase& d) { await(d.setSessionReview("b", R"({"ratings":{"0":4}})")); }, 1},
        {"a session moved to another day",
         [](AppDatabase& d) {
             // Saving under an id that exists updates that row. It leaves one place in the list
             // and enters another, yet it is sent once.
             auto moved = sessionInsert("d", 11.5 * day);
             await(d.saveSession(moved));
         },
         1},
        {"a session deleted", [](AppDatabase& d) { await(d.deleteSession("c", 7)); }, 0},
        {"a running session is not history",
         [](AppDatabase& d) { await(d.saveSession(sessionInsert("run", 13 * day, "running"))); },
         0},
        {"the running session finishes",
         [](AppDatabase& d) {
             // The session has been in the table since the step before, but for the history it
             // arrives only now that its status is "done", so one row is sent.
             auto done = sessionInsert("run", 13 * day, "done");
             done.endedAt = std::optional<double>(13 * day + 1500);
             await(d.saveSession(done));
         },
         1},
        {"another table changes nothing",
         [](AppDatabase& d) { await(d.writeSetting("theme", "dark")); }, 0},
        {"every session deleted",
         [](AppDatabase& d) {
             // `c` is not in this list because an earlier step deleted it. Five rows leave the
             // history and none is sent.
             for (const char* id : {"a", "b", "d", "new", "run"}) await(d.deleteSession(id, 8));
         },
         0},
        {"a first session again",
         [](AppDatabase& d) { await(d.saveSession(sessionInsert("again", 14 * day))); }, 1},
    };
}

// The history told as changes rebuilds, after every kind of change, the list the
// whole query gives, and sends only the rows that arrived or changed.
TEST_F(AppDatabaseTest, HistoryChangesRebuildTheWholeList) {
    const std::vector<ChangeStep> steps = historySteps();
    // The row type has to be named, because the compiler cannot deduce it from the arguments. The
    // two lambdas start the same query in its two forms, and each connects its error callback, so
    // a failing watch is noticed and does not just stay silent.
    const std::vector<SessionRow> rebuilt = followChanges<SessionRow>(
        *db, steps, [&](auto& whole) { return db->watchHistory(whole.onRows(), whole.onError()); },
        [&](auto& changes) {
            return watchHistoryChanges(*db, changes.onRows(), changes.onError());
        });
    // What is left is the one session saved after all the others were deleted, so the list was
    // rebuilt from empty as well.
    EXPECT_EQ(ids(rebuilt), (std::vector<std::string>{"again"}));
}

// Makes a row into an equal record, so that the rebuilt list can be compared directly with the
// rows of the whole-list watch.
std::optional<SessionRow> sameRow(const SessionRow& row) {
    return row;
}

// The history told as records made on the worker rebuilds the same lists, and
// sends (and makes) only the rows that arrived or changed.
TEST_F(AppDatabaseTest, HistoryRecordsRebuildTheWholeList) {
    const std::vector<SessionRow> rebuilt = followChanges<SessionRow>(
        *db, historySteps(),
        [&](auto& whole) { return db->watchHistory(whole.onRows(), whole.onError()); },
        [&](auto& changes) {
            return watchHistoryRecords<SessionRow>(*db, &sameRow, changes.onRows(),
                                                   changes.onError());
        });
    EXPECT_EQ(ids(rebuilt), (std::vector<std::string>{"again"}));
}

// Rows made into records, counted; a row named "broken" cannot be made.
std::atomic<int> madeRows{0};
std::optional<SessionRow> unlessBroken(const SessionRow& row) {
    // Counted before the check, so a row that cannot be made counts as an attempt too. The tests
    // use this to see whether it is tried again.
    ++madeRows;
    if (row.presetName == "broken") return std::nullopt;
    return row;
}

// A row that cannot be made is left out and not tried again until it changes;
// the others are made once each.
TEST_F(AppDatabaseTest, HistoryRecordsLeaveOutRowsThatCannotBeMade) {
    // The counter is shared by the whole process, so it starts over here. It is atomic because the
    // rows are made on the worker while the test reads the count on its own thread.
    madeRows = 0;
    auto broken = sessionInsert("b", 200.0);
    broken.presetName = std::string("broken");
    await(db->saveSession(broken));
    await(db->saveSession(sessionInsert("a", 100.0)));
    Deliveries<ListChanges<SessionRow>> changes;
    auto sub =
        watchHistoryRecords<SessionRow>(*db, &unlessBroken, changes.onRows(), changes.onError());
    ASSERT_TRUE(changes.waitFor(1));
    std::vector<SessionRow> list = changes.values.back().applyTo({});
    EXPECT_EQ(ids(list), (std::vector<std::string>{"a"}));
    // One attempt for each of the two rows, including the one that was left out.
    EXPECT_EQ(madeRows, 2);

    await(db->saveSession(sessionInsert("c", 300.0)));
    ASSERT_TRUE(changes.waitFor(2));
    list = changes.values.back().applyTo(list);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"c", "a"}));
    // 2 + 1 = 3. If the broken row had been tried again along with the new one, the count would be
    // 4.
    EXPECT_EQ(madeRows, 3) << "only the new row is made";

    // The new preset name replaces "broken", and because the row changed it is tried again, which
    // brings the count to 4. Its start time of 200 puts it between c at 300 and a at 100.
    await(db->saveSession(sessionInsert("b", 200.0)));  // mended
    ASSERT_TRUE(changes.waitFor(3));
    list = changes.values.back().applyTo(list);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(madeRows, 4);
    EXPECT_TRUE(changes.errors.empty());
}

// The presets told as changes rebuild the list the whole query gives, sending only
// the presets that arrived or changed.
TEST_F(AppDatabaseTest, PresetChangesRebuildTheWholeList) {
    const std::vector<ChangeStep> steps = {
        {"a page of presets arrives",
         [](AppDatabase& d) {
             // The three presets arrive in one merge with the times 10, 11 and 12, which leaves
             // `a` the oldest for the next step. The callback gets an index into this vector, so
             // the vector has to live until the merge has been awaited.
             std::vector<std::string> page{"a", "b", "c"};
             await(mergePresets(d, page,
                                [&page](size_t i, const std::optional<PresetRow>&)
                                    -> std::optional<PresetsCompanion> {
                                    return presetInsert(page[i], 10 + static_cast<int64_t>(i));
                                }));
         },
         3},
        {"the oldest preset renamed goes on top",
         [](AppDatabase& d) { await(d.savePreset(presetInsert("a", 20, "Renamed"))); }, 1},
        {"a preset deleted", [](AppDatabase& d) { await(d.deletePreset("b", 30)); }, 0},
        {"another table changes nothing",
         [](AppDatabase& d) { await(d.writeSetting("theme", "dark")); }, 0},
    };
    const std::vector<PresetRow> rebuilt = followChanges<PresetRow>(
        *db, steps, [&](auto& whole) { return db->watchPresets(whole.onRows(), whole.onError()); },
        [&](auto& changes) {
            return watchPresetChanges(*db, changes.onRows(), changes.onError());
        });
    // `a` was renamed at 20 and so stands before `c` at 12; `b` is deleted.
    EXPECT_EQ(idsOf(rebuilt), (std::vector<std::string>{"a", "c"}));
}

// Counts the rows that statements reading the presets table step through.
int countPresetRows(unsigned, void* counter, void* statement, void*) {
    // For a row event SQLite passes the statement as the third argument, after the pointer given
    // when the trace was set. sqlite3_sql can return null, so the text is checked before it is
    // searched.
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    // Matches the exact text with the quoted table name, so a query that spelled it without quotes
    // would not be counted.
    if (sql && std::string_view(sql).find("FROM \"presets\"") != std::string_view::npos)
        ++*static_cast<std::atomic<int>*>(counter);
    return 0;
}

// A page of presets merged into a long list reads that page, not the list again.
TEST(PresetChanges, APageReadsOnlyItsRows) {
    TempStore store;
    // Declared before the database, because the trace keeps a pointer to it until the connection
    // closes. It is atomic because SQLite calls the counter on the thread that runs the statement.
    std::atomic<int> rowsRead{0};
    AppDatabase::Options options = store.options();
    // A trace belongs to one connection, so it has to be set on the one the store itself uses; the
    // hook hands that over once it is open.
    options.afterOpen = [&rowsRead](SqlConnection& c) {
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_ROW, &countPresetRows, &rowsRead);
    };
    AppDatabase db(options);
    auto mergePage = [&db](int first, int count) {
        std::vector<std::string> ids;
        for (int i = first; i < first + count; ++i) ids.push_back("p" + std::to_string(i));
        await(mergePresets(db, ids,
                           [&ids, first](size_t i, const std::optional<PresetRow>&)
                               -> std::optional<PresetsCompanion> {
                               // The time is the page's start plus the index, so a later page is
                               // newer than an earlier one. The page from 3000 gets the times 3000
                               // to 3099 and goes on top of the list, with p3099 first.
                               return presetInsert(ids[i], first + static_cast<int64_t>(i));
                           }));
    };
    mergePage(0, 3000);
    Deliveries<ListChanges<PresetRow>> changes;
    auto sub = watchPresetChanges(db, changes.onRows(), changes.onError());
    ASSERT_TRUE(changes.waitFor(1));
    settle(db);
    std::vector<PresetRow> list = changes.values.back().applyTo({});
    ASSERT_EQ(list.size(), 3000u);

    const size_t delivered = changes.values.size();
    // Reset only after the database has settled, so that the 3000 rows of the watch's first
    // reading do not count against the page.
    rowsRead = 0;
    mergePage(3000, 100);
    ASSERT_TRUE(changes.waitFor(delivered + 1));
    settle(db);
    // The merge looks up the page's 100 rows; the watch reads them once more.
    EXPECT_LE(rowsRead.load(), 200);
    // The page may have come in more than one delivery. Each builds on the list the one before it
    // gave, so they are applied in turn and none is skipped.
    for (size_t i = delivered; i < changes.values.size(); ++i)
        list = changes.values[i].applyTo(list);
    EXPECT_EQ(list.size(), 3100u);
    EXPECT_EQ(list.front().id, "p3099");
    EXPECT_EQ(changes.values.back().rows.size(), 100u);
    EXPECT_TRUE(changes.errors.empty());
}

TEST_F(AppDatabaseTest, RunningSessionFollowsTheActiveRunKey) {
    struct Case {
        const char* name;
        std::optional<std::string> activeRun;  // nullopt: key missing
        std::optional<std::string> expected;
    } cases[] = {
        {"no key: newest running row", std::nullopt, "b"},
        {"empty key: none", std::string(""), std::nullopt},
        {"key names a running row", std::string("a"), "a"},
        {"key names a done row", std::string("done"), std::nullopt},
        {"key names a deleted running row", std::string("deleted"), std::nullopt},
        {"key names an unknown row", std::string("nope"), std::nullopt},
    };
    // Without a key the latest running start wins: `b` at 200 before `a` at 100. `done` and
    // `deleted` started later still, so they would win if the status or the deletion were not
    // looked at.
    await(db->saveSession(sessionInsert("a", 100.0, "running")));
    await(db->saveSession(sessionInsert("b", 200.0, "running")));
    await(db->saveSession(sessionInsert("done", 300.0, "done")));
    await(db->saveSession(sessionInsert("deleted", 400.0, "running")));
    await(db->deleteSession("deleted", 1));
    for (const auto& c : cases) {
        // Takes the key out before each case. A fresh store has it already, and the first case
        // needs it to be missing, which writing a setting cannot bring about.
        await(db->sql().run<void>([](SqlConnection& conn) {
            conn.write(R"(DELETE FROM "key_values" WHERE "key" = 'activeRun')", {}, "key_values");
        }));
        if (c.activeRun) await(db->writeSetting("activeRun", *c.activeRun));
        auto running = await(db->runningSession());
        // Compared by id, with nullopt for no session, so that one check covers both kinds of
        // case.
        EXPECT_EQ(running ? std::optional<std::string>(running->id) : std::nullopt, c.expected)
            << c.name;
    }
    await(db->setActiveRun(std::string("a")));
    EXPECT_EQ(await(db->readSettings())["activeRun"], "a");
    await(db->setActiveRun(std::nullopt));
    EXPECT_EQ(await(db->readSettings())["activeRun"], "");
}

TEST_F(AppDatabaseTest, TasksWatchesOrderAndFilter) {
    await(db->saveTask(taskInsert("c", "p", 30, 1)));
    await(db->saveTask(taskInsert("b", "p", 20, 1)));
    await(db->saveTask(taskInsert("a", "p", 10, 2)));
    await(db->saveTask(taskInsert("other", "q", 5, 0)));
    await(db->saveTask(
        TasksCompanion::insert("every", "p", "E", 1, 1, TasksInsertOptions{.every = true})));
    await(db->saveTask(
        TasksCompanion::insert("done", "p", "D", 2, 2, TasksInsertOptions{.doneAt = int64_t{3}})));
    Deliveries<std::vector<TaskRow>> ofPreset;
    Deliveries<std::vector<TaskRow>> open;
    auto s1 = db->watchTasks("p", ofPreset.onRows());
    auto s2 = db->watchOpenTasks(open.onRows());
    ASSERT_TRUE(ofPreset.waitFor(1));
    ASSERT_TRUE(open.waitFor(1));
    // Within a preset the order is position first and then time: `every` and `done` have position
    // 0 with the times 1 and 2, b and c share position 1 with 20 and 30, and a is last at position
    // 2.
    EXPECT_EQ(idsOf(ofPreset.values.back()),
              (std::vector<std::string>{"every", "done", "b", "c", "a"}));
    // Over all presets only the time decides: 5, 10, 20, 30. Position plays no part, since a has a
    // higher one than b and still comes first. Tasks that are done or marked `every` are left out.
    EXPECT_EQ(idsOf(open.values.back()), (std::vector<std::string>{"other", "a", "b", "c"}));
}

TEST_F(AppDatabaseTest, ResendAndMarkAllDirty) {
    await(db->saveTask(taskInsert("t1", "p", 10)));
    await(db->saveTask(taskInsert("t2", "p", 20)));
    // Deleting a session that does not exist must finish without an error.
    await(db->deleteSession("none", 1));
    await(db->savePreset(presetInsert("p", 10)));
    await(db->markTaskClean("t1", 10));
    await(db->markPresetClean("p", 10));
    // t1 is clean and t2 still dirty at this point; afterwards both must be dirty and both must
    // carry the new time.
    await(db->resendAllTasks(999));
    for (const auto& task : await(db->allTasks())) {
        EXPECT_EQ(task.updatedAt, 999);
        EXPECT_TRUE(task.dirty);
    }
    // Unlike resending, this sets the flag and leaves updated_at alone, so the cleaned preset is
    // dirty again but still stands at 10.
    await(db->markAllDirty());
    PresetRow preset = *await(db->preset("p"));
    EXPECT_TRUE(preset.dirty);
    EXPECT_EQ(preset.updatedAt, 10);
}

TEST_F(AppDatabaseTest, WipeEmptiesEveryTableAndLeavesNoRunAdopted) {
    await(db->savePreset(presetInsert("p", 1)));
    await(db->saveSession(sessionInsert("s", 1.0, "running")));
    await(db->saveTask(taskInsert("t", "p", 1)));
    await(db->saveSchedule(scheduleInsert("sc", "p")));
    await(db->writeSetting("theme", "dark"));
    // Writing the same key twice replaces its value and is not refused as a duplicate.
    await(db->writeSetting("theme", "light"));
    EXPECT_EQ(await(db->readSettings())["theme"], "light");
    Deliveries<std::vector<PresetRow>> presets;
    auto sub = db->watchPresets(presets.onRows());
    ASSERT_TRUE(presets.waitFor(1));

    await(db->wipe());
    // A watch that was open before the wipe stays alive and hears of it as an empty list.
    ASSERT_TRUE(presets.waitFor(2));
    EXPECT_TRUE(presets.values.back().empty());
    // The wipe leaves the settings as a fresh file has them, with the activeRun key in place. If
    // the key were gone, the running session saved below would be taken up as this device's own.
    EXPECT_EQ(await(db->readSettings()), (SettingsMap{{"activeRun", ""}}));
    EXPECT_TRUE(await(db->allTasks()).empty());
    EXPECT_TRUE(await(db->activeSchedules()).empty());

    // A running session synced in from another device after the wipe is not ours.
    await(db->saveSession(sessionInsert("remote", 2.0, "running")));
    EXPECT_FALSE(await(db->runningSession()));
}

TEST_F(AppDatabaseTest, HostileTextsAreStoredAsPlainData) {
    const std::vector<std::string> texts = {
        "'; DROP TABLE presets; --",
        R"(" OR 1=1 --)",
        "Robert'); DELETE FROM sessions WHERE ('1'='1",
        std::string("nul\0inside", 10),
        "\xF0\x9F\x8C\xB8 \xE2\x80\xAE right-to-left",
        "excluded\".\"name",
    };
    int n = 0;
    for (const auto& text : texts) {
        // The number keeps each id different from its bare text, so the clean mark at the end of
        // the loop, which passes the bare text, has no row to match.
        std::string id = text + std::to_string(n++);
        await(db->savePreset(PresetsCompanion::insert(
            id, text, text, 1, 2,
            PresetsInsertOptions{.color = text, .groupName = text, .source = text})));
        await(db->writeSetting(text, text));
        PresetRow row = *await(db->preset(id));
        EXPECT_EQ(row.name, text);
        EXPECT_EQ(row.definition, text);
        EXPECT_EQ(row.color, text);
        EXPECT_EQ(row.groupName, text);
        EXPECT_EQ(await(db->readSettings())[text], text);
        await(db->markPresetClean(text, 2));  // an id that is a hostile text matches nothing
    }
    // Each preset was saved with updated_at 2, the value passed to the clean mark. All of them
    // being dirty still shows that no id matched.
    EXPECT_EQ(await(db->dirtyPresets()).size(), texts.size());
    await(db->saveSession(sessionInsert("s", 1.0)));
    EXPECT_TRUE(await(db->session("s")));
}

TEST_F(AppDatabaseTest, TableChangeListenersHearCommittedChangesOnly) {
    std::vector<TableSet> heard;
    auto sub = db->onTablesChanged({"presets", "sessions", "schedules", "tasks"},
                                   [&](const TableSet& tables) { heard.push_back(tables); });
    // Neither this write nor the next may be heard: settings are not among the tables listened to,
    // and the clean mark meets no row. The first entry must therefore come from the preset.
    await(db->writeSetting("k", "v"));
    await(db->markTaskClean("nothing", 1));
    await(db->savePreset(presetInsert("p", 1)));
    // Waits for the first notification before the second write starts, so that each can be checked
    // as an entry of its own.
    ASSERT_TRUE(spinUntil([&] { return heard.size() >= 1; }));
    await(db->markAllDirty());
    ASSERT_TRUE(spinUntil([&] { return heard.size() >= 2; }));
    settle(*db);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], (TableSet{"presets"}));
    EXPECT_EQ(heard[1], (TableSet{"presets"}));  // the other tables are empty: nothing changed
    // Ends the subscription. The save after it would have been heard otherwise, so settling and
    // counting again shows that no late call comes.
    sub.reset();
    await(db->savePreset(presetInsert("q", 1)));
    settle(*db);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(AppDatabaseTest, EachWatchFollowsItsOwnTableOnly) {
    // Each table gets a row so that the writes in the cases below change something; a write that
    // changes no row notifies nobody.
    await(db->savePreset(presetInsert("p", 1)));
    await(db->saveSession(sessionInsert("s", 1.0)));
    await(db->saveSchedule(scheduleInsert("sc", "p")));
    await(db->saveTask(taskInsert("t", "p", 1)));
    // One counter for each watch. The numbers in `rerun` refer to these places, so a new watch has
    // to be added at the end, and the size and the loop bound below changed with it.
    int counts[7] = {};
    std::vector<SqlSubscription> subs;
    subs.push_back(db->watchPreset("p", [&](const auto&) { ++counts[0]; }));
    subs.push_back(db->watchPresets([&](const auto&) { ++counts[1]; }));
    subs.push_back(db->watchSession("s", [&](const auto&) { ++counts[2]; }));
    subs.push_back(db->watchHistory([&](const auto&) { ++counts[3]; }));
    subs.push_back(db->watchSchedules([&](const auto&) { ++counts[4]; }));
    subs.push_back(db->watchTasks("p", [&](const auto&) { ++counts[5]; }));
    subs.push_back(db->watchOpenTasks([&](const auto&) { ++counts[6]; }));
    // The first delivery of each watch has to be over; a late one would be counted as a re-run by
    // the first case.
    ASSERT_TRUE(spinUntil([&] {
        for (int c : counts) {
            if (c < 1) return false;
        }
        return true;
    }));
    struct Case {
        const char* name;
        std::function<QFuture<void>()> write;
        std::vector<int> rerun;  // indexes of the watches that must run again
    } cases[] = {
        {"preset", [&] { return db->savePreset(presetInsert("p", 2)); }, {0, 1}},
        {"session", [&] { return db->setSessionReview("s", "{}"); }, {2, 3}},
        {"schedule", [&] { return db->updateSchedule("sc", {.minute = 61}); }, {4}},
        {"task", [&] { return db->setTaskTitle("t", "x"); }, {5, 6}},
        {"setting", [&] { return db->writeSetting("k", "v"); }, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> before(std::begin(counts), std::end(counts));
        await(c.write());
        settle(*db);
        for (int i = 0; i < 7; ++i) {
            bool expected = std::find(c.rerun.begin(), c.rerun.end(), i) != c.rerun.end();
            // Wants exactly one more run, so a watch that runs twice fails as well as one that
            // stays silent. Taking the difference from `before` keeps the cases apart.
            EXPECT_EQ(counts[i] - before[i], expected ? 1 : 0) << c.name << " watch " << i;
        }
    }
}

TEST(DecodeJson, ObjectsOnly) {
    // `b` comes first although `a` sorts before it, so the decoded object keeps the order of the
    // text.
    EXPECT_EQ(decodeJson(R"({"b":1,"a":null})").begin().key(), "b");
    // Text that is no JSON gives a format error, while valid JSON that is not an object, such as a
    // list, gives a type error. A caller can so tell damaged text from a wrong shape.
    struct Case {
        const char* text;
        DbError::Kind kind;
    } cases[] = {{"not json", DbError::Kind::format},
                 {"[1,2]", DbError::Kind::type},
                 {"\"text\"", DbError::Kind::type},
                 {"", DbError::Kind::format}};
    for (const auto& c : cases) {
        try {
            decodeJson(c.text);
            // Reached only when nothing was thrown; without it a text that was wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << c.text;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.text;
        }
    }
}

}  // namespace
}  // namespace quill::data
