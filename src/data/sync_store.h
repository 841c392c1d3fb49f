#pragma once

#include "data/db.h"

#include <QFuture>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The store operations of the sync: marking many rows clean at once, merging
// received rows in one transaction, and a setting kept once stored. Like the
// store's own operations, each is called on the UI thread, returns at once and runs
// on the store's worker; a failure is the future's DbError.
namespace quill::data {

// A row that may be marked clean: its id and the updated_at that was sent.
struct CleanMark {
    std::string id;
    int64_t updatedAt = 0;
};

// What a merge did with one row: the stored row as it was before (deleted or not;
// none when there was none) and whether the merge took the write (a stored row that
// already holds every value of the write is left untouched, so that watchers of the
// table hear of no change).
template <class Row>
struct Merged {
    std::optional<Row> before;
    bool applied = false;
};

// Decides the write for the row at `index` of a merge from the stored row (none
// when there is none): the companion to write, or none to leave the row as it is.
// Called on the store's worker thread: it may only read what it captured.
template <class Row, class Companion>
using MergeFn = std::function<std::optional<Companion>(size_t index, const std::optional<Row>&)>;

// The ids of a table's dirty rows (deleted ones included), in the table's stored
// order: the light list a sync reads once at its start.
QFuture<std::vector<std::string>> dirtyPresetIds(AppDatabase& db);
QFuture<std::vector<std::string>> dirtySessionIds(AppDatabase& db);
QFuture<std::vector<std::string>> dirtyScheduleIds(AppDatabase& db);
QFuture<std::vector<std::string>> dirtyTaskIds(AppDatabase& db);

// The stored rows with these ids (deleted ones included), in the order of `ids`, as
// they are now; an id without a row is left out. One page of a sync's rows.
QFuture<std::vector<PresetRow>> presetsWithIds(AppDatabase& db, std::vector<std::string> ids);
QFuture<std::vector<SessionRow>> sessionsWithIds(AppDatabase& db, std::vector<std::string> ids);
QFuture<std::vector<ScheduleRow>> schedulesWithIds(AppDatabase& db, std::vector<std::string> ids);
QFuture<std::vector<TaskRow>> tasksWithIds(AppDatabase& db, std::vector<std::string> ids);

// In one transaction, clears dirty on each row whose id and updated_at both equal
// a mark's; a row changed since it was sent keeps dirty.
QFuture<void> markPresetsClean(AppDatabase& db, std::vector<CleanMark> marks);
QFuture<void> markSessionsClean(AppDatabase& db, std::vector<CleanMark> marks);
QFuture<void> markSchedulesClean(AppDatabase& db, std::vector<CleanMark> marks);
QFuture<void> markTasksClean(AppDatabase& db, std::vector<CleanMark> marks);

// In one transaction, for each id in order: reads the stored row (deleted or not),
// asks `merge` for the write, and writes the companion it answers: into the stored
// row (only its present columns, and only when one of them changes) or as a new row
// (which needs every required column). Answers what happened to each id, in order; a failing write
// rolls every write of the call back.
QFuture<std::vector<Merged<PresetRow>>> mergePresets(AppDatabase& db, std::vector<std::string> ids,
                                                     MergeFn<PresetRow, PresetsCompanion> merge);
QFuture<std::vector<Merged<SessionRow>>> mergeSessions(
    AppDatabase& db, std::vector<std::string> ids, MergeFn<SessionRow, SessionsCompanion> merge);
QFuture<std::vector<Merged<ScheduleRow>>> mergeSchedules(
    AppDatabase& db, std::vector<std::string> ids, MergeFn<ScheduleRow, SchedulesCompanion> merge);
QFuture<std::vector<Merged<TaskRow>>> mergeTasks(AppDatabase& db, std::vector<std::string> ids,
                                                 MergeFn<TaskRow, TasksCompanion> merge);

// Stores `value` under `key` unless the key is stored already; answers the stored
// value either way, in one step, so two callers never store two values.
QFuture<std::string> keepSetting(AppDatabase& db, std::string key, std::string value);

}  // namespace quill::data
