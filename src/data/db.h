#pragma once

#include "data/db_g.h"
#include "data/sql_database.h"
#include "engine/json.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::data {

// The settings rows as a map from key to value.
using SettingsMap = std::map<std::string, std::string>;

// Callbacks of watched queries: the current result, then each new one; or the
// failure of a run. Both are called on the UI thread and must not throw.
template <class T>
using OnRows = std::function<void(const T&)>;
using OnError = std::function<void(const DbError&)>;

// The only way into the local store: the file "larkspen.sqlite" in the
// application support folder, its schema kept at `schemaVersion`, and one named
// operation for every read, watch and write of the five tables.
//
// Every operation is called on the UI thread and returns at once. The statements
// run in order on the store's worker thread. Reads return a QFuture of the result,
// writes a QFuture<void> that completes once the statement has run; `co_await`
// them from a QCoro::Task (a failure rethrows its DbError). Watch operations return
// an SqlSubscription: the callback gets the current rows at once and again after
// every committed write that changed a row of the watched table; the deliveries
// stop when the handle is destroyed.
//
// Rows of presets, sessions, schedules and tasks are never removed by a delete:
// `deleted_at` is set, and list and watch operations hide such rows. Every local
// change sets `dirty`; only the mark-clean operations clear it.
//
// For example, from a QCoro::Task on the UI thread:
//     std::optional<PresetRow> row = co_await db.preset(id);   // throws DbError on failure
//     SqlSubscription watch = db.watchHistory(
//         [](const std::vector<SessionRow>& rows) { /* current rows, then each change */ },
//         [](const DbError& error) { /* a run of the query failed */ });
//
// One instance lives from start-up until the process ends. Construction runs no
// statement; the file opens and its schema is checked and migrated before the
// first statement. A failed schema check or migration fails that statement and
// every later one with the same error; a file that cannot be opened (not a
// database, locked by another process) fails the statement and the next one tries
// again. Destroying the instance lets the statements already issued finish.
class AppDatabase : public GeneratedAppDatabase {
public:
    // The current schema version, stored in the file's `PRAGMA user_version`.
    static constexpr int schemaVersion = 10;

    struct Options {
        QString supportFolder;  // where "larkspen.sqlite" lives
        QString tempFolder;     // SQLite's temporary files; empty leaves SQLite's own
        int busyTimeoutMs = 5000;
        // Runs right after the file opens, before the schema check (tests, tools).
        std::function<void(SqlConnection&)> afterOpen;
    };

    // The store in the platform's application support folder, with SQLite's
    // temporary files in the application's temporary folder.
    AppDatabase();
    explicit AppDatabase(Options options);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // The schema plan run at open: a new file (version 0) gets every table and the
    // version; an older one is upgraded step by step; a newer one, or one for whose
    // version no step exists, is refused unchanged. Worker thread.
    static void migration(SqlConnection& connection, int storedVersion);

    // The database file's full path.
    const QString& filePath() const { return m_filePath; }

    // Whether the store takes writes: false for a file, folder or mount that is
    // read-only. It tries a write and rolls it back, so nothing is stored. Fails
    // with any other error (another process's lock, a file that is not a store).
    QFuture<bool> canWrite();

    // ---- settings (key_values) ----
    QFuture<SettingsMap> readSettings();
    // Inserts the row, or replaces the value of an existing key.
    QFuture<void> writeSetting(std::string key, std::string value);
    // Stores every key of `values`: the keys whose stored text differs (or that are
    // not stored) are written in one transaction, so either all of them are
    // stored or none; when none differs nothing is written.
    QFuture<void> writeSettings(SettingsMap values);
    // "activeRun" to the session id, or to "" for none.
    QFuture<void> setActiveRun(std::optional<std::string> sessionId);

    // ---- presets ----
    // The row with that id, deleted or not.
    QFuture<std::optional<PresetRow>> preset(std::string id);
    SqlSubscription watchPreset(std::string id, OnRows<std::optional<PresetRow>> onRows,
                                OnError onError = {});
    // Live rows, most recently updated first.
    SqlSubscription watchPresets(OnRows<std::vector<PresetRow>> onRows, OnError onError = {});
    // Insert, or update the present columns of the row with the same id.
    QFuture<void> savePreset(PresetsCompanion companion);
    // Soft delete of that row only; its schedules and tasks stay.
    QFuture<void> deletePreset(std::string id, int64_t ms);
    QFuture<std::vector<PresetRow>> dirtyPresets();
    // Clears dirty only while the row's updated_at still equals `updatedAt`.
    QFuture<void> markPresetClean(std::string id, int64_t updatedAt);

    // ---- sessions ----
    QFuture<std::optional<SessionRow>> session(std::string id);
    SqlSubscription watchSession(std::string id, OnRows<std::optional<SessionRow>> onRows,
                                 OnError onError = {});
    // Live sessions that are not running, latest start first.
    SqlSubscription watchHistory(OnRows<std::vector<SessionRow>> onRows, OnError onError = {});
    // The session this device is running: the one "activeRun" names when it is
    // live and running; none when "activeRun" is ""; without the key (a file from
    // before the key existed) the live running session with the latest start.
    QFuture<std::optional<SessionRow>> runningSession();
    QFuture<void> saveSession(SessionsCompanion companion);
    // The session row and "activeRun" (to `activeRun`, or "" for none) in one
    // transaction, so that a process that dies meanwhile leaves both as they were.
    QFuture<void> saveActiveSession(SessionsCompanion companion,
                                    std::optional<std::string> activeRun);
    // Writes only `tasks` / `review` of that row (none stores null).
    QFuture<void> setSessionTasks(std::string id, std::optional<std::string> tasks);
    QFuture<void> setSessionReview(std::string id, std::optional<std::string> review);
    QFuture<void> deleteSession(std::string id, int64_t ms);
    QFuture<std::vector<SessionRow>> dirtySessions();
    QFuture<void> markSessionClean(std::string id, int64_t updatedAt);

    // ---- schedules ----
    QFuture<std::optional<ScheduleRow>> schedule(std::string id);
    QFuture<std::vector<ScheduleRow>> activeSchedules();
    SqlSubscription watchSchedules(OnRows<std::vector<ScheduleRow>> onRows, OnError onError = {});
    QFuture<void> saveSchedule(SchedulesCompanion companion);
    // Writes the companion's present columns into the row with that id.
    QFuture<void> updateSchedule(std::string id, SchedulesCompanion companion);
    QFuture<std::vector<ScheduleRow>> dirtySchedules();
    QFuture<void> markScheduleClean(std::string id, int64_t updatedAt);

    // ---- tasks ----
    QFuture<std::optional<TaskRow>> task(std::string id);
    // Every row, deleted ones included.
    QFuture<std::vector<TaskRow>> allTasks();
    // Live tasks of a preset by position, then creation time.
    SqlSubscription watchTasks(std::string presetId, OnRows<std::vector<TaskRow>> onRows,
                               OnError onError = {});
    // Live, not done, not recurring tasks, oldest first.
    SqlSubscription watchOpenTasks(OnRows<std::vector<TaskRow>> onRows, OnError onError = {});
    QFuture<void> saveTask(TasksCompanion companion);
    QFuture<void> updateTask(std::string id, TasksCompanion companion);
    // Writes only `title`.
    QFuture<void> setTaskTitle(std::string id, std::string title);
    // Every row, deleted ones included: updated_at = ms, dirty.
    QFuture<void> resendAllTasks(int64_t ms);
    QFuture<std::vector<TaskRow>> dirtyTasks();
    QFuture<void> markTaskClean(std::string id, int64_t updatedAt);

    // ---- whole store ----
    // One transaction: dirty on every row of presets, sessions, schedules, tasks.
    QFuture<void> markAllDirty();
    // One transaction: removes every row of every table, then stores "activeRun" as "".
    QFuture<void> wipe();

    // Calls `listener` on the UI thread after each committed write that changed rows
    // of any of `tables` (empty: any table), with the changed tables.
    SqlSubscription onTablesChanged(TableSet tables, std::function<void(const TableSet&)> listener);

    // The SQL layer underneath, for tests and tools.
    SqlDatabase& sql() { return *m_sql; }

private:
    template <class Row, class Table>
    QFuture<std::optional<Row>> byId(const Table& table, std::string id);
    template <class Row, class Table>
    QFuture<std::vector<Row>> rows(const Table& table, std::string sql, SqlParams params);
    template <class Row, class Table>
    SqlSubscription watchRows(const Table& table, std::string sql, SqlParams params,
                              OnRows<std::vector<Row>> onRows, OnError onError);
    template <class Row, class Table>
    SqlSubscription watchById(const Table& table, std::string id, OnRows<std::optional<Row>> onRows,
                              OnError onError);
    template <class Table, class Companion>
    QFuture<void> upsert(const Table& table, Companion companion);
    template <class Table, class Companion>
    QFuture<void> updateById(const Table& table, std::string id, Companion companion);
    QFuture<void> markClean(const TableInfo& table, std::string id, int64_t updatedAt);
    QFuture<void> softDelete(const TableInfo& table, std::string id, int64_t ms);

    QString m_filePath;
    std::unique_ptr<SqlDatabase> m_sql;
};

// Parses a stored JSON text that must hold an object and returns the object.
// Throws DbError: Kind::format for a text that is not JSON, Kind::type for JSON
// whose top level is not an object. Any thread.
Json decodeJson(std::string_view text);

}  // namespace quill::data
