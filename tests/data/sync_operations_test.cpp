/*
 * Runs the sync's store functions against a database in a temporary store and reads the rows back
 * to see what was written. Most tests save rows first, with a time for each, and then hand ids,
 * sent times or a merge function to the function under test. Each step is awaited before the next
 * one starts, so a read sees the writes above it. Refused writes are checked twice: by the kind of
 * the error, and by reading that no row stayed behind.
 */
#include "data/db.h"
#include "data/sync_store.h"

#include "db_test_support.h"

#include <atomic>

// The store operations that the sync leans on: partial-row saves, marking clean
// only while the sent time still stands, merges in one transaction, and a
// setting that is kept once stored.
namespace quill::data {
namespace {

using namespace quill::data::testing;

// Keeps the order of the rows, so the comparisons below check the order as well as the ids.
std::vector<std::string> idsOf(const std::vector<PresetRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
}

class SyncOperationsTest : public ::testing::Test {
protected:
    // Must stay above db: members are destroyed in reverse order, so the database goes before the
    // store it was opened on.
    TempStore store;
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(store.options());
};

TEST_F(SyncOperationsTest, APartialSaveOfAStoredRowWritesOnlyItsColumns) {
    await(db->savePreset(presetInsert("p", 10, "Deep work")));
    // Only the id and the icon are set here. Name, colour and time must come through from the
    // first save, not fall back to defaults.
    await(db->savePreset(PresetsCompanion{.id = "p", .icon = std::string("leaf")}));
    PresetRow row = *await(db->preset("p"));
    EXPECT_EQ(row.icon, "leaf");
    EXPECT_EQ(row.name, "Deep work");
    EXPECT_EQ(row.color, "lamp");
    EXPECT_EQ(row.updatedAt, 10);

    // A new row still needs every required column.
    DbError missing = awaitError(db->savePreset(PresetsCompanion{.id = "q", .name = "N"}));
    EXPECT_EQ(missing.kind(), DbError::Kind::invalidData);
    // A refused save must not leave half a row behind.
    EXPECT_FALSE(await(db->preset("q")));
}

TEST_F(SyncOperationsTest, MarkingManyCleanSkipsRowsChangedSinceTheyWereSent) {
    await(db->savePreset(presetInsert("a", 10)));
    await(db->savePreset(presetInsert("b", 10)));
    await(db->savePreset(presetInsert("c", 10)));
    // "b" changed after it was sent at 10.
    await(db->savePreset(PresetsCompanion{.id = "b", .updatedAt = 11, .dirty = true}));
    // "a" is still stored at 10 and becomes clean. "b" now stands at 11, so its 10 no longer
    // matches and it stays dirty. "missing" has no row and must not make the call fail, and "c" is
    // not named at all.
    await(markPresetsClean(*db, {{"a", 10}, {"b", 10}, {"missing", 10}}));
    EXPECT_FALSE(await(db->preset("a"))->dirty);
    EXPECT_TRUE(await(db->preset("b"))->dirty);
    EXPECT_TRUE(await(db->preset("c"))->dirty);
    EXPECT_EQ(idsOf(await(db->dirtyPresets())), (std::vector<std::string>{"b", "c"}));
}

TEST_F(SyncOperationsTest, TheDirtyIdsAndThePagesOfRowsTheSyncReads) {
    for (const char* id : {"a", "b", "c", "d"}) await(db->savePreset(presetInsert(id, 10)));
    await(markPresetsClean(*db, {{"b", 10}}));
    // A delete keeps the row and stamps it with 20, so the sync can still list and read it.
    await(db->deletePreset("c", 20));
    // Deleted rows go up too; clean ones do not.
    EXPECT_EQ(await(dirtyPresetIds(*db)), (std::vector<std::string>{"a", "c", "d"}));

    // A page is read as the rows are now, in the order asked; a missing id is left out.
    await(db->savePreset(PresetsCompanion{.id = "d", .name = "Edited", .updatedAt = 30}));
    const auto rows = await(presetsWithIds(*db, {"d", "missing", "c", "a"}));
    EXPECT_EQ(idsOf(rows), (std::vector<std::string>{"d", "c", "a"}));
    EXPECT_EQ(rows[0].name, "Edited");
    EXPECT_EQ(rows[0].updatedAt, 30);
    EXPECT_EQ(rows[1].deletedAt, std::optional<int64_t>(20));
    // No ids means no rows, not every row.
    EXPECT_TRUE(await(sessionsWithIds(*db, {})).empty());
}

TEST_F(SyncOperationsTest, AMergeWritesWhatItsFunctionAnswersAndReportsTheRowsBefore) {
    await(db->saveTask(taskInsert("kept", "p", 5)));
    await(db->saveTask(taskInsert("changed", "p", 5)));
    // Atomic because the merge function writes it on the database's worker thread while the test
    // reads it here. It can only turn false, so one call on a wrong thread is enough to fail.
    std::atomic<bool> onWorker{true};
    const QThread* worker = db->sql().workerThread();
    auto merged = await(mergeTasks(
        *db, {"kept", "changed", "new"},
        [&onWorker, worker](size_t i, const std::optional<TaskRow>& stored) {
            if (QThread::currentThread() != worker) onWorker = false;
            std::optional<TasksCompanion> write;
            // Names only the title and the dirty flag of a stored row. For index 0 the function
            // returns an empty optional, which leaves "kept" as it was.
            if (i == 1) write = TasksCompanion{.id = "changed", .title = "Renamed", .dirty = false};
            if (i == 2) write = TasksCompanion::insert("new", "p", "Fresh", 7, 7);
            // The first two ids have rows and "new" has none, so only index 2 gets an empty
            // optional.
            EXPECT_EQ(stored.has_value(), i < 2);
            return write;
        }));
    EXPECT_TRUE(onWorker);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_FALSE(merged[0].applied);
    EXPECT_TRUE(merged[1].applied);
    // The row as it stood before the write, hence the old title.
    EXPECT_EQ(merged[1].before->title, "Task changed");
    EXPECT_TRUE(merged[2].applied);
    EXPECT_FALSE(merged[2].before);
    EXPECT_EQ(await(db->task("changed"))->title, "Renamed");
    EXPECT_FALSE(await(db->task("changed"))->dirty);
    EXPECT_EQ(await(db->task("changed"))->createdAt, 5);  // unset columns keep their value
    EXPECT_EQ(await(db->task("new"))->title, "Fresh");
}

TEST_F(SyncOperationsTest, AFailingWriteRollsTheWholeMergeBack) {
    // "first" is a complete row that could be stored by itself. It has to vanish because it shares
    // one transaction with "broken", whose write fails after it.
    auto failed = awaitError(
        mergePresets(*db, {"first", "broken"}, [](size_t i, const std::optional<PresetRow>&) {
            // The second is a new row without its required columns.
            return i == 0 ? PresetsCompanion(presetInsert("first", 3))
                          : PresetsCompanion{.id = "broken", .name = "No definition"};
        }));
    EXPECT_EQ(failed.kind(), DbError::Kind::invalidData);
    EXPECT_FALSE(await(db->preset("first")));
}

TEST_F(SyncOperationsTest, AKeptSettingIsStoredOnceAndAnsweredAfterwards) {
    EXPECT_EQ(await(keepSetting(*db, "deviceId", "one")), "one");
    // The second value is dropped and the stored one comes back, so a caller must use the answer
    // and not the value it passed in.
    EXPECT_EQ(await(keepSetting(*db, "deviceId", "two")), "one");
    EXPECT_EQ(await(db->readSettings()).at("deviceId"), "one");
}

TEST_F(SyncOperationsTest, MarkAllDirtyThenCleanByTimeLeavesOnlyWhatChanged) {
    await(db->savePreset(presetInsert("p", 10)));
    await(db->saveSession(sessionInsert("s", 1.0)));
    await(db->saveSchedule(scheduleInsert("d", "p")));
    await(db->saveTask(taskInsert("t", "p", 5)));
    // The times for the preset and the task repeat those they were saved with, 10 and 5; any other
    // time would leave them dirty.
    await(markPresetsClean(*db, {{"p", 10}}));
    await(markSessionsClean(*db, {{"s", 5000}}));
    await(markSchedulesClean(*db, {{"d", 1000}}));
    await(markTasksClean(*db, {{"t", 5}}));
    EXPECT_TRUE(await(db->dirtyPresets()).empty());
    EXPECT_TRUE(await(db->dirtyTasks()).empty());
    // One row was saved in each of the four tables, so each dirty list must now hold exactly one.
    await(db->markAllDirty());
    EXPECT_EQ(await(db->dirtyPresets()).size(), 1u);
    EXPECT_EQ(await(db->dirtySessions()).size(), 1u);
    EXPECT_EQ(await(db->dirtySchedules()).size(), 1u);
    EXPECT_EQ(await(db->dirtyTasks()).size(), 1u);
}

}  // namespace
}  // namespace quill::data
