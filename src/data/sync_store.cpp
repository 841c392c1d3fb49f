/*
 * Each exported function picks a table and its row types and forwards to one of four helpers,
 * except keepSetting, which builds its own statements. The SQL text is built on the calling
 * thread, then moved with the arguments into a closure that db.sql().run executes on the store's
 * worker, and the returned future carries the outcome. Several closures hold the table by
 * reference, so the AppDatabase must outlive the queued work. Clearing dirty and merging run
 * inside a transaction, while the plain reads do not.
 */
#include "data/sync_store.h"

#include "data/row_writes.h"
#include "data/sql_transaction.h"

#include <optional>
#include <variant>

namespace quill::data {

namespace {

// Takes the record field name, not the SQL name: a column described as created_at / createdAt is
// asked for as "createdAt" and comes back as "created_at" in double quotes.
std::string col(const TableInfo& table, std::string_view field) {
    return quoteIdentifier(table.column(field).name);
}

// Clears dirty by compare and set, one update per mark, keyed on the id and guarded by updated_at.
// With a mark of {a, 100} and a row edited in the meantime to 105, the update matches no row, so
// that newer edit stays dirty for a later sync.
QFuture<void> markClean(AppDatabase& db, const TableInfo& table, std::vector<CleanMark> marks) {
    // The map is keyed by SQL column name and only selects which column the statement sets; its 0
    // is not taken from here but bound again with each write.
    ColumnMap columns{{"dirty", int64_t{0}}};
    std::string sql = table.updateByKeyStatement(columns, col(table, "updatedAt") + " = ?");
    return db.sql().run<void>(
        [&table, sql = std::move(sql), marks = std::move(marks)](SqlConnection& c) {
            // Returns before a transaction is opened, so an empty list touches nothing.
            if (marks.empty()) return;
            SqlTransaction transaction(c);
            for (const CleanMark& mark : marks) {
                // The values follow the placeholders of the statement: the new dirty value, then
                // the key, then the updated_at of the extra condition.
                c.write(sql, {int64_t{0}, mark.id, mark.updatedAt}, table.actualTableName());
            }
            // Reached only once every mark was written; an exception from a write leaves the
            // closure before the commit.
            transaction.commit();
        });
}

QFuture<std::vector<std::string>> dirtyIds(AppDatabase& db, const TableInfo& table) {
    std::string sql = "SELECT " + col(table, "id") + " FROM " +
                      quoteIdentifier(table.actualTableName()) + " WHERE " + col(table, "dirty") +
                      " <> 0";
    return db.sql().run<std::vector<std::string>>([sql = std::move(sql)](SqlConnection& c) {
        std::vector<std::string> ids;
        // The statement selects a single column, so the front value is the id.
        for (const SqlRow& row : c.query(sql, {})) ids.push_back(readText(row.values().front()));
        return ids;
    });
}

// Runs one query per id instead of a single IN list, which is what keeps the answer in the order
// of the ids and gives a repeated id its row twice. The answer can be shorter than the ids, so a
// caller must match rows by their id and not by position.
template <class Row, class Table>
QFuture<std::vector<Row>> rowsWithIds(AppDatabase& db, const Table& table,
                                      std::vector<std::string> ids) {
    std::string sql = "SELECT " + table.selectList() + " FROM " +
                      quoteIdentifier(table.actualTableName()) + " WHERE " + col(table, "id") +
                      " = ?";
    return db.sql().run<std::vector<Row>>(
        [&table, sql = std::move(sql), ids = std::move(ids)](SqlConnection& c) {
            std::vector<Row> out;
            out.reserve(ids.size());
            for (const std::string& id : ids) {
                auto found = c.query(sql, {id});
                // The row can be moved into the mapping because nothing reads it afterwards;
                // mergeRows still needs its row and passes it unmoved.
                if (!found.empty()) out.push_back(table.map(std::move(found.front())));
            }
            return out;
        });
}

// Values of the same type are compared directly. Across types only whole numbers and doubles can
// match: 3 equals 3.0, but the text "3" does not equal 3, and a null does not equal 0.
bool sameValue(const SqlValue& a, const SqlValue& b) {
    if (a.index() == b.index()) return a == b;
    // A whole number may come back from a REAL column as a double, and the reverse.
    const auto asDouble = [](const SqlValue& v) -> std::optional<double> {
        if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(&v)) return *d;
        return std::nullopt;
    };
    const auto x = asDouble(a);
    const auto y = asDouble(b);
    return x && y && *x == *y;
}

// Whether writing `columns` into the stored row would leave every cell as it is.
bool changesNothing(const ColumnMap& columns, const SqlRow& stored) {
    // Only the columns present in the write are compared, so a difference in a column it leaves
    // out does not matter. A name the stored row does not carry counts as a change, which sends
    // the row on to the write.
    for (const auto& [name, value] : columns) {
        const SqlValue* cell = stored.find(name);
        if (!cell || !sameValue(*cell, value)) return false;
    }
    return true;
}

// Answers one entry per id, at the same position, even where no row was found or nothing was
// written. Reads and writes share one connection and transaction, so an id given twice sees on its
// second turn what the first turn wrote. The merge function runs inside the open transaction, and
// an exception from it skips the commit.
template <class Row, class Companion, class Table>
QFuture<std::vector<Merged<Row>>> mergeRows(AppDatabase& db, const Table& table,
                                            std::vector<std::string> ids,
                                            MergeFn<Row, Companion> merge) {
    std::string sql = "SELECT " + table.selectList() + " FROM " +
                      quoteIdentifier(table.actualTableName()) + " WHERE " + col(table, "id") +
                      " = ?";
    return db.sql().run<std::vector<Merged<Row>>>([&table, sql = std::move(sql),
                                                   ids = std::move(ids),
                                                   merge = std::move(merge)](SqlConnection& c) {
        std::vector<Merged<Row>> out;
        out.reserve(ids.size());
        if (ids.empty()) return out;
        SqlTransaction transaction(c);
        for (size_t i = 0; i < ids.size(); ++i) {
            Merged<Row> merged;
            auto found = c.query(sql, {ids[i]});
            // Mapped without a move, because the raw row is compared with the write a few lines
            // below.
            if (!found.empty()) merged.before = table.map(found.front());
            if (std::optional<Companion> write = merge(i, merged.before)) {
                // A row that already holds what arrives is not written again: the
                // write would tell every watcher of the table of a change.
                if (!merged.before || !changesNothing(write->toColumns(), found.front())) {
                    // The last argument tells writeRow whether a stored row exists for this id.
                    detail::writeRow(c, table, *write, merged.before.has_value());
                }
                // Set even when the write was skipped as unchanged, so applied is false only where
                // merge answered none.
                merged.applied = true;
            }
            out.push_back(std::move(merged));
        }
        transaction.commit();
        return out;
    });
}

}  // namespace

QFuture<std::vector<std::string>> dirtyPresetIds(AppDatabase& db) {
    return dirtyIds(db, db.presets);
}
QFuture<std::vector<std::string>> dirtySessionIds(AppDatabase& db) {
    return dirtyIds(db, db.sessions);
}
QFuture<std::vector<std::string>> dirtyScheduleIds(AppDatabase& db) {
    return dirtyIds(db, db.schedules);
}
QFuture<std::vector<std::string>> dirtyTaskIds(AppDatabase& db) {
    return dirtyIds(db, db.tasks);
}

QFuture<std::vector<PresetRow>> presetsWithIds(AppDatabase& db, std::vector<std::string> ids) {
    // The row type has to be named since it appears only in the return type; the table type is
    // deduced from the argument.
    return rowsWithIds<PresetRow>(db, db.presets, std::move(ids));
}
QFuture<std::vector<SessionRow>> sessionsWithIds(AppDatabase& db, std::vector<std::string> ids) {
    return rowsWithIds<SessionRow>(db, db.sessions, std::move(ids));
}
QFuture<std::vector<ScheduleRow>> schedulesWithIds(AppDatabase& db, std::vector<std::string> ids) {
    return rowsWithIds<ScheduleRow>(db, db.schedules, std::move(ids));
}
QFuture<std::vector<TaskRow>> tasksWithIds(AppDatabase& db, std::vector<std::string> ids) {
    return rowsWithIds<TaskRow>(db, db.tasks, std::move(ids));
}

QFuture<void> markPresetsClean(AppDatabase& db, std::vector<CleanMark> marks) {
    return markClean(db, db.presets, std::move(marks));
}
QFuture<void> markSessionsClean(AppDatabase& db, std::vector<CleanMark> marks) {
    return markClean(db, db.sessions, std::move(marks));
}
QFuture<void> markSchedulesClean(AppDatabase& db, std::vector<CleanMark> marks) {
    return markClean(db, db.schedules, std::move(marks));
}
QFuture<void> markTasksClean(AppDatabase& db, std::vector<CleanMark> marks) {
    return markClean(db, db.tasks, std::move(marks));
}

QFuture<std::vector<Merged<PresetRow>>> mergePresets(AppDatabase& db, std::vector<std::string> ids,
                                                     MergeFn<PresetRow, PresetsCompanion> merge) {
    return mergeRows<PresetRow, PresetsCompanion>(db, db.presets, std::move(ids), std::move(merge));
}
QFuture<std::vector<Merged<SessionRow>>> mergeSessions(
    AppDatabase& db, std::vector<std::string> ids, MergeFn<SessionRow, SessionsCompanion> merge) {
    return mergeRows<SessionRow, SessionsCompanion>(db, db.sessions, std::move(ids),
                                                    std::move(merge));
}
QFuture<std::vector<Merged<ScheduleRow>>> mergeSchedules(
    AppDatabase& db, std::vector<std::string> ids, MergeFn<ScheduleRow, SchedulesCompanion> merge) {
    return mergeRows<ScheduleRow, SchedulesCompanion>(db, db.schedules, std::move(ids),
                                                      std::move(merge));
}
QFuture<std::vector<Merged<TaskRow>>> mergeTasks(AppDatabase& db, std::vector<std::string> ids,
                                                 MergeFn<TaskRow, TasksCompanion> merge) {
    return mergeRows<TaskRow, TasksCompanion>(db, db.tasks, std::move(ids), std::move(merge));
}

// The insert does nothing when the key exists, and the read that follows answers whatever is
// stored then. With "a" stored, a call giving "b" leaves "a" in place and answers "a"; with
// nothing stored it answers "b". Both statements run in one closure on the worker.
QFuture<std::string> keepSetting(AppDatabase& db, std::string key, std::string value) {
    const KeyValuesTable& table = db.keyValues;
    std::string insert = "INSERT OR IGNORE INTO " + quoteIdentifier(table.actualTableName()) +
                         " (" + col(table, "key") + ", " + col(table, "value") + ") VALUES (?, ?)";
    std::string select = "SELECT " + col(table, "value") + " FROM " +
                         quoteIdentifier(table.actualTableName()) + " WHERE " + col(table, "key") +
                         " = ?";
    return db.sql().run<std::string>([&table, insert = std::move(insert),
                                      select = std::move(select), key = std::move(key),
                                      value = std::move(value)](SqlConnection& c) {
        c.write(insert, {key, value}, table.actualTableName());
        // Read back instead of answering the given value, which may have lost to an earlier one.
        return readText(c.queryValue(select, {key}));
    });
}

}  // namespace quill::data
