/*
 * Stores presets, sessions, schedules, tasks and settings in one SQLite file and answers queries,
 * writes and watches on them. The public methods build their SQL from the table descriptions and
 * hand a function to SqlDatabase, which runs it with the connection and gives back a future or a
 * subscription. Writes name the table they touch and watches name the tables they read. Rows carry
 * `updatedAt`, `deletedAt` and `dirty`: a delete of a preset or session only marks the row, and
 * `dirty` is cleared only for the state that was read. The setting `activeRun` ties this device to
 * the session it runs. The preset watch keeps a compact picture of the last list, so that a run
 * can tell just what changed.
 */
#include "data/db.h"
#include "data/history_changes.h"

#include "data/db_steps.h"
#include "data/row_writes.h"
#include "data/sql_transaction.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace quill::data {

// A save of a partial row updates only its present columns of a stored row.
using detail::invalidData;
using detail::upsertRow;

namespace {

// The settings key that holds the id of the session this device runs. An empty value means that it
// runs none, which is not the same as a missing key: see runningSession().
const char* const kActiveRun = "activeRun";
// The status of a session still in progress. The history queries leave out rows with it, and
// runningSession() accepts no other.
const char* const kRunning = "running";

// SELECT of every column of `table`, then `tail` (constant SQL: conditions, order).
std::string selectFrom(const TableInfo& table, std::string_view tail = {}) {
    std::string sql =
        "SELECT " + table.selectList() + " FROM " + quoteIdentifier(table.actualTableName());
    if (!tail.empty()) {
        sql += " ";
        sql += tail;
    }
    return sql;
}

// The name of a column in constant SQL, taken from the table's description.
std::string col(const TableInfo& table, std::string_view field) {
    return quoteIdentifier(table.column(field).name);
}

// Keeps the order of the query result and moves each row into its record, so large texts are not
// copied.
template <class Row, class Table>
std::vector<Row> mapRows(const Table& table, std::vector<SqlRow> result) {
    std::vector<Row> out;
    out.reserve(result.size());
    for (auto& row : result) out.push_back(table.map(std::move(row)));
    return out;
}

// Writes straight on the given connection, so it becomes part of whatever transaction the caller
// has open. migration() and wipe() both rely on that.
void writeKeyValue(SqlConnection& connection, const KeyValuesTable& table, std::string key,
                   std::string value) {
    ColumnMap columns = KeyValuesCompanion::insert(std::move(key), std::move(value)).toColumns();
    connection.write(table.upsertStatement(columns), table.bindings(columns),
                     table.actualTableName());
}

// Qt derives the data folder from the application and organisation names, so these must be set
// before the default constructor runs. writableLocation() only names a folder; it does not create
// it.
AppDatabase::Options platformOptions() {
    AppDatabase::Options options;
    options.supportFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    options.tempFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return options;
}

}  // namespace

AppDatabase::AppDatabase() : AppDatabase(platformOptions()) {}

AppDatabase::AppDatabase(Options options)
    : m_filePath(QDir(options.supportFolder).filePath(QStringLiteral("larkspen.sqlite"))) {
    SqlOptions sqlOptions;
    sqlOptions.path = m_filePath;
    sqlOptions.tempFolder = std::move(options.tempFolder);
    sqlOptions.busyTimeoutMs = options.busyTimeoutMs;
    sqlOptions.afterOpen = std::move(options.afterOpen);
    // migration() is handed over as a plain function and gets only the connection and the stored
    // version, so it cannot use the tables of this object.
    m_sql = std::make_unique<SqlDatabase>(std::move(sqlOptions), &AppDatabase::migration);
}

AppDatabase::~AppDatabase() = default;

void AppDatabase::migration(SqlConnection& connection, int storedVersion) {
    // `storedVersion` is SQLite's user version of the file, which is 0 until something sets it.
    // That is why 0 stands for a new file further down.
    if (storedVersion == schemaVersion) return;
    if (storedVersion > schemaVersion) {
        throw DbError(DbError::Kind::downgrade,
                      "Migration steps can only upgrade (a downgrade from " +
                          std::to_string(storedVersion) + " to " + std::to_string(schemaVersion) +
                          " was asked for)");
    }
    if (storedVersion == 0) {
        // A set of table descriptions of its own, because this function has no AppDatabase to take
        // them from.
        const GeneratedAppDatabase tables;
        SqlTransaction transaction(connection);
        for (const TableInfo* table : tables.allTables()) {
            connection.execute(table->createStatement());
        }
        // A new file says that this device runs no session, so a running session
        // that another device syncs in is never taken for this device's own.
        writeKeyValue(connection, tables.keyValues, kActiveRun, "");
        // The version is set inside the same transaction as the tables. If creation stops halfway,
        // everything is rolled back, the file still says 0, and the next opening starts from the
        // beginning.
        connection.setUserVersion(schemaVersion);
        transaction.commit();
        return;
    }
    steps::stepByStep(steps::allSteps())(connection, storedVersion, schemaVersion);
}

// ---- shared forms ----

// The lookup of one row by its id, run on the worker.
template <class Row, class Table>
std::function<std::optional<Row>(SqlConnection&)> lookupById(const Table& table, std::string id) {
    std::string sql = selectFrom(table, "WHERE " + col(table, "id") + " = ?");
    // The function may run many times when watchById() uses it, so `id` is copied into the
    // parameters on each run, never moved. `table` is held by reference and must outlive the
    // function.
    return [&table, sql = std::move(sql), id = std::move(id)](SqlConnection& c) {
        auto result = c.query(sql, {id});
        if (result.empty()) return std::optional<Row>();
        return std::optional<Row>(table.map(std::move(result.front())));
    };
}

template <class Row, class Table>
QFuture<std::optional<Row>> AppDatabase::byId(const Table& table, std::string id) {
    return m_sql->run<std::optional<Row>>(lookupById<Row>(table, std::move(id)));
}

template <class Row, class Table>
QFuture<std::vector<Row>> AppDatabase::rows(const Table& table, std::string sql, SqlParams params) {
    // The SQL and its parameters move into the function, because it runs after this call has
    // returned.
    return m_sql->run<std::vector<Row>>(
        [&table, sql = std::move(sql), params = std::move(params)](SqlConnection& c) {
            return mapRows<Row>(table, c.query(sql, params));
        });
}

template <class Row, class Table>
SqlSubscription AppDatabase::watchRows(const Table& table, std::string sql, SqlParams params,
                                       OnRows<std::vector<Row>> onRows, OnError onError) {
    return m_sql->watch<std::vector<Row>>(
        {table.actualTableName()},
        [&table, sql = std::move(sql), params = std::move(params)](SqlConnection& c) {
            return mapRows<Row>(table, c.query(sql, params));
        },
        std::move(onRows), std::move(onError));
}

template <class Row, class Table>
SqlSubscription AppDatabase::watchById(const Table& table, std::string id,
                                       OnRows<std::optional<Row>> onRows, OnError onError) {
    return m_sql->watch<std::optional<Row>>({table.actualTableName()},
                                            lookupById<Row>(table, std::move(id)),
                                            std::move(onRows), std::move(onError));
}

template <class Table, class Companion>
QFuture<void> AppDatabase::upsert(const Table& table, Companion companion) {
    return m_sql->run<void>([&table, companion = std::move(companion)](SqlConnection& c) {
        upsertRow(c, table, companion);
    });
}

// Changes only the columns present in the companion, and only in a row that exists. An unknown id
// changes nothing and is not an error, whereas upsert() would add a row.
template <class Table, class Companion>
QFuture<void> AppDatabase::updateById(const Table& table, std::string id, Companion companion) {
    return m_sql->run<void>(
        [&table, id = std::move(id), companion = std::move(companion)](SqlConnection& c) {
            ColumnMap columns = companion.toColumns();
            // With no column present there is nothing to set, and an UPDATE without a SET list is
            // not valid SQL.
            if (columns.empty()) return;
            auto findings = table.validateIntegrity(columns, false);
            if (!findings.empty()) throw invalidData(findings, companion.toString());
            SqlParams params = table.bindings(columns);
            // The id goes last, since the key's placeholder in the statement follows those of the
            // set columns. The type is named so that the value is bound as text.
            params.emplace_back(std::in_place_type<std::string>, id);
            c.write(table.updateByKeyStatement(columns), params, table.actualTableName());
        });
}

// Clears `dirty` only while the row still has the `updatedAt` that the caller saw. If a row was
// read at 100 and edited at 120 in the meantime, markClean(id, 100) matches nothing and the row
// stays dirty, so the edit is not lost to the next sync.
QFuture<void> AppDatabase::markClean(const TableInfo& table, std::string id, int64_t updatedAt) {
    ColumnMap columns{{"dirty", int64_t{0}}};
    std::string sql = table.updateByKeyStatement(columns, col(table, "updatedAt") + " = ?");
    // The order must follow the statement: the new `dirty` value, then the key, then the
    // `updatedAt` of the extra condition.
    SqlParams params{int64_t{0}, std::move(id), updatedAt};
    return m_sql->run<void>([&table, sql = std::move(sql), params](SqlConnection& c) {
        c.write(sql, params, table.actualTableName());
    });
}

// The row stays in the table with `deletedAt` set and `dirty` on, so the deletion itself can still
// be found as a change. Queries for live rows must therefore test `deletedAt` themselves.
QFuture<void> AppDatabase::softDelete(const TableInfo& table, std::string id, int64_t ms) {
    // The sessions companion serves the other tables too, because it is used only for these three
    // columns. A table passed here must have columns of the same names.
    SessionsCompanion deletion{.updatedAt = ms, .deletedAt = ms, .dirty = true};
    ColumnMap columns = deletion.toColumns();
    std::string sql = table.updateByKeyStatement(columns);
    SqlParams params = table.bindings(columns);
    params.emplace_back(std::in_place_type<std::string>, std::move(id));
    return m_sql->run<void>([&table, sql = std::move(sql), params](SqlConnection& c) {
        c.write(sql, params, table.actualTableName());
    });
}

// ---- settings ----

QFuture<SettingsMap> AppDatabase::readSettings() {
    std::string sql = selectFrom(keyValues);
    return m_sql->run<SettingsMap>([this, sql = std::move(sql)](SqlConnection& c) {
        SettingsMap settings;
        for (auto& row : c.query(sql)) {
            KeyValue kv = keyValues.map(std::move(row));
            settings[std::move(kv.key)] = std::move(kv.value);
        }
        return settings;
    });
}

QFuture<void> AppDatabase::writeSetting(std::string key, std::string value) {
    return upsert(keyValues, KeyValuesCompanion::insert(std::move(key), std::move(value)));
}

QFuture<void> AppDatabase::writeSettings(SettingsMap values) {
    std::string sql = selectFrom(keyValues);
    return m_sql->run<void>(
        [this, sql = std::move(sql), values = std::move(values)](SqlConnection& c) {
            // Only the keys whose stored text differs are written: an unchanged store
            // costs one read and no transaction.
            SettingsMap stored;
            // Keys that are stored but missing from `values` are left as they are; this call never
            // deletes a setting.
            for (auto& row : c.query(sql)) {
                KeyValue kv = keyValues.map(std::move(row));
                stored[std::move(kv.key)] = std::move(kv.value);
            }
            // Pointers into `values`, which the function owns and does not change, so they hold
            // until the writes are done.
            std::vector<const SettingsMap::value_type*> changed;
            for (const auto& entry : values) {
                const auto it = stored.find(entry.first);
                if (it == stored.end() || it->second != entry.second) changed.push_back(&entry);
            }
            if (changed.empty()) return;
            // The changed keys are stored together or not at all, so a failure cannot leave half
            // of a group of settings.
            SqlTransaction transaction(c);
            for (const auto* entry : changed) {
                upsertRow(c, keyValues, KeyValuesCompanion::insert(entry->first, entry->second));
            }
            transaction.commit();
        });
}

QFuture<void> AppDatabase::setActiveRun(std::optional<std::string> sessionId) {
    // No session is stored as an empty text and not by removing the key, because a missing key
    // makes runningSession() look for the newest running session instead.
    return writeSetting(kActiveRun, sessionId.value_or(""));
}

QFuture<bool> AppDatabase::canWrite() {
    return m_sql->run<bool>([](SqlConnection& c) {
        try {
            // A write that every store can take (the version it already has), in a
            // transaction that is rolled back: nothing is stored.
            SqlTransaction transaction(c);
            c.setUserVersion(c.userVersion());
        } catch (const DbError& error) {
            // Only a read-only store answers false. Another failure, such as a busy file, reaches
            // the caller, since it does not tell whether the store can be written.
            if (error.isReadOnly()) return false;
            throw;
        }
        return true;
    });
}

// ---- presets ----

QFuture<std::optional<PresetRow>> AppDatabase::preset(std::string id) {
    return byId<PresetRow>(presets, std::move(id));
}

SqlSubscription AppDatabase::watchPreset(std::string id, OnRows<std::optional<PresetRow>> onRows,
                                         OnError onError) {
    return watchById<PresetRow>(presets, std::move(id), std::move(onRows), std::move(onError));
}

namespace {

// The live presets, latest change first; presets changed at the same time in the
// order the table holds them.
std::string livePresetsSql(const PresetsTable& presets, std::string_view columns = {}) {
    // `columns` is appended straight after the select list, so it must bring its own comma, as in
    // ", rowid". The ordering has to agree with PresetChangesReader::before(), whose binary
    // searches depend on it.
    return "SELECT " + presets.selectList() + std::string(columns) + " FROM " +
           quoteIdentifier(presets.actualTableName()) + " WHERE " + col(presets, "deletedAt") +
           " IS NULL ORDER BY " + col(presets, "updatedAt") + " DESC, rowid";
}

// The live presets told as their changes, kept on the worker between runs: after
// the first run, a run reads only the rows that writes changed since the run
// before (SqlConnection::changedRowsSince) and tells where they go. For each
// listed preset it keeps its place in the list (updatedAt, rowid), its id and a
// hash of its row, never the row. When the connection cannot tell the changed rows,
// the run reads the whole list again, and a row whose rowid and hash match one
// listed before is kept. Worker thread, one run at a time.
class PresetChangesReader {
public:
    explicit PresetChangesReader(const PresetsTable& presets) : m_presets(presets) {}

    // Asks for the rows changed since the last run and applies them to the kept list. It falls
    // back to the whole list on the first run, when the connection cannot tell, or when the kept
    // list disagrees.
    ListChanges<PresetRow> next(SqlConnection& c) {
        std::optional<std::vector<int64_t>> changed;
        if (m_point) changed = c.changedRowsSince(m_presets.actualTableName(), *m_point);
        // Taken before reading: whatever changes after it is told to the next run.
        const uint64_t point = c.changePoint();
        std::optional<ListChanges<PresetRow>> changes;
        if (changed) changes = readChanged(c, *changed);
        if (!changes) changes = readAll(c);
        // Moved forward only after the reading has succeeded. If a query throws, the old point
        // stays and the next run covers the same writes again.
        m_point = point;
        return std::move(*changes);
    }

private:
    // A listed preset's place: latest change first, then the table's order.
    struct Place {
        // Together with the rowid this makes each place unique, so two presets changed in the same
        // millisecond still have a fixed order.
        int64_t updatedAt = 0;
        int64_t rowid = 0;
        bool operator==(const Place&) const = default;
    };
    // A strict order: 200 comes before 100, and at equal times rowid 3 comes before rowid 7. It
    // must mirror the ORDER BY of livePresetsSql(), or m_order would not be sorted for the
    // searches.
    static bool before(const Place& a, const Place& b) {
        return a.updatedAt != b.updatedAt ? a.updatedAt > b.updatedAt : a.rowid < b.rowid;
    }
    // What is remembered of a listed row. `updatedAt` with the rowid gives back its old place in
    // m_order, and the hash lets readAll() tell an unchanged row without keeping the row.
    struct Known {
        std::string id;
        int64_t updatedAt = 0;
        size_t hash = 0;
    };
    using Stretch = ListChanges<PresetRow>::Stretch;
    // As the start of a stretch it means that the rows are the next ones in `changes.rows`. Any
    // other start is a position in the previous list.
    static constexpr size_t kSent = ListChanges<PresetRow>::kSent;

    // Adds `count` rows from `from` (kSent: sent rows), joining the stretch before
    // when they follow it.
    static void extend(std::vector<Stretch>& stretches, size_t from, size_t count) {
        // keepUpTo() often asks for nothing, for example between two neighbouring arrivals; no
        // empty stretch may come of it.
        if (count == 0) return;
        if (!stretches.empty()) {
            Stretch& last = stretches.back();
            // Sent rows always follow sent rows. Kept rows join only when their old positions are
            // adjacent: after {0, 3} a call with from 3 and count 2 gives {0, 5}, while from 4
            // starts a new stretch.
            const bool follows = from == kSent
                                     ? last.from == kSent
                                     : last.from != kSent && last.from + last.count == from;
            if (follows) {
                last.count += count;
                return;
            }
        }
        stretches.push_back({from, count});
    }

    // The position of a listed place in m_order, or none.
    std::optional<size_t> positionOf(const Place& place) const {
        const auto it = std::lower_bound(m_order.begin(), m_order.end(), place, &before);
        // lower_bound gives the nearest position even when the place is not listed, so the match
        // has to be checked.
        if (it == m_order.end() || !(*it == place)) return std::nullopt;
        return static_cast<size_t>(it - m_order.begin());
    }

    // Reads the whole live list but still sends only rows that are new or differ. If A, B, C were
    // listed and only B's title changed, the stretches are {0, 1}, {kSent, 1}, {2, 1} and `rows`
    // holds B alone.
    ListChanges<PresetRow> readAll(SqlConnection& c) {
        std::vector<SqlRow> result = c.query(livePresetsSql(m_presets, ", rowid"), {});
        ListChanges<PresetRow> changes;
        std::vector<Place> order;
        std::unordered_map<int64_t, Known> known;
        order.reserve(result.size());
        known.reserve(result.size());
        for (SqlRow& sqlRow : result) {
            // The rowid is the extra last column. It has to be read before the next line moves the
            // row away.
            const int64_t rowid = readInteger(sqlRow.values().back());
            PresetRow row = m_presets.map(std::move(sqlRow));
            const Place place{row.updatedAt, rowid};
            const size_t hash = row.hash();
            size_t from = kSent;
            const auto old = m_known.find(rowid);
            if (old != m_known.end() && old->second.hash == hash && old->second.id == row.id) {
                // The position is looked up with the old `updatedAt` in the old m_order, which is
                // why the new order is built aside and put in place only after the loop. A place
                // that is not found makes the row a sent one.
                from = positionOf(Place{old->second.updatedAt, rowid}).value_or(kSent);
            }
            extend(changes.stretches, from, 1);
            order.push_back(place);
            known.emplace(rowid, Known{row.id, row.updatedAt, hash});
            // Last in the loop, because moving the row away would empty the id that is copied into
            // `known` above.
            if (from == kSent) changes.rows.push_back(std::move(row));
        }
        changes.size = order.size();
        m_order = std::move(order);
        m_known = std::move(known);
        // Rebuilt from nothing, since its keys were views of the ids in the map that has just been
        // replaced.
        m_rowidOf.clear();
        m_rowidOf.reserve(m_known.size());
        for (const auto& [rowid, entry] : m_known) m_rowidOf.emplace(entry.id, rowid);
        return changes;
    }

    // The rows of `rowids` that the table still holds, live or not, with their rowids.
    std::vector<std::pair<int64_t, PresetRow>> readRows(SqlConnection& c,
                                                        const std::vector<int64_t>& rowids) {
        // Chunks of a power of two, the last padded with its last rowid, so that a
        // few statement texts serve every count.
        constexpr size_t kChunk = 256;
        std::vector<std::pair<int64_t, PresetRow>> rows;
        for (size_t first = 0; first < rowids.size(); first += kChunk) {
            const size_t count = std::min(kChunk, rowids.size() - first);
            // For 300 rowids the first chunk has 256 marks. The second has 44 rowids and so 64
            // marks, and its last rowid is repeated 20 times; IN returns a row once however often
            // its rowid is listed.
            size_t marks = 1;
            while (marks < count) marks *= 2;
            std::string list = "?";
            for (size_t i = 1; i < marks; ++i) list += ", ?";
            SqlParams params;
            params.reserve(marks);
            for (size_t i = 0; i < marks; ++i)
                params.emplace_back(rowids[first + std::min(i, count - 1)]);
            const std::string sql = "SELECT " + m_presets.selectList() + ", rowid FROM " +
                                    quoteIdentifier(m_presets.actualTableName()) +
                                    " WHERE rowid IN (" + list + ")";
            for (SqlRow& sqlRow : c.query(sql, params)) {
                const int64_t rowid = readInteger(sqlRow.values().back());
                rows.emplace_back(rowid, m_presets.map(std::move(sqlRow)));
            }
        }
        return rows;
    }

    // The changes that the writes to `changed` rows made, or none when what this
    // reader holds does not agree with them (then the whole list is read).
    std::optional<ListChanges<PresetRow>> readChanged(SqlConnection& c,
                                                      const std::vector<int64_t>& changed) {
        ListChanges<PresetRow> changes;
        if (changed.empty()) {
            // Nothing was written to the table, so the new list is the old one as a single
            // stretch, or no stretch at all when the list is empty.
            extend(changes.stretches, 0, m_order.size());
            changes.size = m_order.size();
            return changes;
        }
        // A changed rowid that is missing from the result was deleted from the table. It can still
        // leave the list below but does not arrive again.
        std::vector<std::pair<int64_t, PresetRow>> rows = readRows(c, changed);

        // Rows that leave their places: every changed row listed before, and a row
        // whose id a changed row now holds under another rowid.
        std::vector<int64_t> leaving;
        for (int64_t rowid : changed) {
            // A changed row always leaves its old place, even if it ends up in the same one; if it
            // is still live it comes back as an arrival with its new content.
            if (m_known.count(rowid)) leaving.push_back(rowid);
        }
        struct Arrival {
            Place place;
            // Points into `rows`, which must not grow or shrink while the arrivals are in use.
            PresetRow* row;
        };
        std::vector<Arrival> arrivals;
        for (auto& [rowid, row] : rows) {
            // A soft-deleted row only leaves the list.
            if (row.deletedAt) continue;
            const auto other = m_rowidOf.find(std::string_view(row.id));
            // Rowids found in `changed` are skipped because the loop above has dealt with them.
            // The binary search needs `changed` in ascending order.
            if (other != m_rowidOf.end() && other->second != rowid &&
                !std::binary_search(changed.begin(), changed.end(), other->second)) {
                leaving.push_back(other->second);
            }
            arrivals.push_back({Place{row.updatedAt, rowid}, &row});
        }
        // Sorted by place so that the old list can be merged with them in one forward pass.
        std::sort(arrivals.begin(), arrivals.end(),
                  [](const Arrival& a, const Arrival& b) { return before(a.place, b.place); });
        std::vector<size_t> left;
        left.reserve(leaving.size());
        for (int64_t rowid : leaving) {
            // Searched with the remembered `updatedAt`, since m_order still holds the place from
            // before the write.
            const std::optional<size_t> at = positionOf(Place{m_known.at(rowid).updatedAt, rowid});
            // No member has been altered up to this point, so readAll() can still compare with an
            // intact picture of the last list.
            if (!at) return std::nullopt;
            left.push_back(*at);
        }
        std::sort(left.begin(), left.end());
        // Two ways lead into `leaving`, so a position could appear twice. Each must count once,
        // because the size reserved below subtracts left.size().
        left.erase(std::unique(left.begin(), left.end()), left.end());

        // The new list: the rows that stay, in their order, with the arrivals put
        // at their places. Only the places (two numbers a row) are copied.
        std::vector<Place> order;
        order.reserve(m_order.size() - left.size() + arrivals.size());
        auto nextLeft = left.begin();
        size_t at = 0;
        // Copies the old places from `at` up to `end` and leaves out the positions in `left`. With
        // five old rows, position 2 leaving and an arrival that belongs before position 4, the
        // stretches are {0, 2}, {3, 1}, {kSent, 1} and, from the last call, {4, 1}.
        auto keepUpTo = [&](size_t end) {
            while (at < end) {
                while (nextLeft != left.end() && *nextLeft < at) ++nextLeft;
                const size_t stop = nextLeft != left.end() && *nextLeft < end ? *nextLeft : end;
                extend(changes.stretches, at, stop - at);
                order.insert(order.end(), m_order.begin() + static_cast<ptrdiff_t>(at),
                             m_order.begin() + static_cast<ptrdiff_t>(stop));
                // Stopping before `end` means that a leaving position was reached, so that
                // position is stepped over.
                at = stop == end ? end : stop + 1;
            }
        };
        for (const Arrival& arrival : arrivals) {
            // Searched in the old list with the leaving rows still in it, so the result is an old
            // position, which is what keepUpTo() counts in.
            const auto upTo =
                std::lower_bound(m_order.begin(), m_order.end(), arrival.place, &before);
            keepUpTo(static_cast<size_t>(upTo - m_order.begin()));
            extend(changes.stretches, kSent, 1);
            order.push_back(arrival.place);
        }
        keepUpTo(m_order.size());
        changes.size = order.size();

        // What is kept for the next run.
        for (int64_t rowid : leaving) {
            const auto it = m_known.find(rowid);
            // The same rowid may be in `leaving` more than once; its entry is gone after the first
            // time.
            if (it == m_known.end()) continue;
            const auto named = m_rowidOf.find(std::string_view(it->second.id));
            // The name goes before the entry, because its key views the id stored there. It goes
            // only if it still belongs to this rowid.
            if (named != m_rowidOf.end() && named->second == rowid) m_rowidOf.erase(named);
            m_known.erase(it);
        }
        for (const Arrival& arrival : arrivals) {
            PresetRow& row = *arrival.row;
            const auto [it, added] = m_known.insert_or_assign(
                arrival.place.rowid, Known{row.id, row.updatedAt, row.hash()});
            // emplace() does not replace an existing key, so one left from another row would keep
            // the wrong rowid. The new key must view the id kept in m_known, since `row` is moved
            // away just below.
            m_rowidOf.erase(std::string_view(it->second.id));
            m_rowidOf.emplace(std::string_view(it->second.id), arrival.place.rowid);
            // Pushed in the order of the arrivals, which is the order in which the sent stretches
            // take their rows.
            changes.rows.push_back(std::move(row));
        }
        m_order = std::move(order);
        return changes;
    }

    const PresetsTable& m_presets;
    std::optional<uint64_t> m_point;             // the change point of the last run
    std::vector<Place> m_order;                  // the listed presets, in list order
    std::unordered_map<int64_t, Known> m_known;  // rowid to what is kept of it
    // id to rowid; the keys view the ids of m_known, whose entries stay in place.
    std::unordered_map<std::string_view, int64_t> m_rowidOf;
};

}  // namespace

// Delivers the whole list each time; watchPresetChanges() delivers the same list as changes.
SqlSubscription AppDatabase::watchPresets(OnRows<std::vector<PresetRow>> onRows, OnError onError) {
    return watchRows<PresetRow>(presets, livePresetsSql(presets), {}, std::move(onRows),
                                std::move(onError));
}

std::function<ListChanges<PresetRow>(SqlConnection&)> presetChangesReader(
    const PresetsTable& presets) {
    // std::function needs something it can copy, and all copies must go on from the same
    // remembered list, so the reader is shared. Each watch needs a reader of its own, because the
    // changes are relative to what that reader told last.
    auto reader = std::make_shared<PresetChangesReader>(presets);
    return [reader](SqlConnection& c) { return reader->next(c); };
}

SqlSubscription watchPresetChanges(AppDatabase& db, OnRows<ListChanges<PresetRow>> onChanges,
                                   OnError onError) {
    // As for the history: every run is delivered in order, so each change follows
    // the one before it.
    return db.sql().watch<ListChanges<PresetRow>>({db.presets.actualTableName()},
                                                  presetChangesReader(db.presets),
                                                  std::move(onChanges), std::move(onError));
}

QFuture<void> AppDatabase::savePreset(PresetsCompanion companion) {
    return upsert(presets, std::move(companion));
}

QFuture<void> AppDatabase::deletePreset(std::string id, int64_t ms) {
    return softDelete(presets, std::move(id), ms);
}

// Soft-deleted presets are included, since their deletion is a change to send as well.
QFuture<std::vector<PresetRow>> AppDatabase::dirtyPresets() {
    return rows<PresetRow>(presets, selectFrom(presets, "WHERE " + col(presets, "dirty") + " <> 0"),
                           {});
}

QFuture<void> AppDatabase::markPresetClean(std::string id, int64_t updatedAt) {
    return markClean(presets, std::move(id), updatedAt);
}

// ---- sessions ----

QFuture<std::optional<SessionRow>> AppDatabase::session(std::string id) {
    return byId<SessionRow>(sessions, std::move(id));
}

SqlSubscription AppDatabase::watchSession(std::string id, OnRows<std::optional<SessionRow>> onRows,
                                          OnError onError) {
    return watchById<SessionRow>(sessions, std::move(id), std::move(onRows), std::move(onError));
}

namespace {

// The live finished sessions, in table order.
std::string historySql(const SessionsTable& sessions) {
    // The one placeholder is the status to leave out; callers bind kRunning to it.
    return selectFrom(sessions, "WHERE " + col(sessions, "deletedAt") + " IS NULL AND " +
                                    col(sessions, "status") + " <> ?");
}

// The live finished sessions, latest start first. Runs on the worker.
std::function<std::vector<SessionRow>(SqlConnection&)> historyQuery(const SessionsTable& sessions) {
    // The history can hold thousands of rows with their documents and logs. Without
    // an index, an ORDER BY would copy every row through SQLite's sorter; sorting the
    // records here only moves pointers.
    return [&sessions, sql = historySql(sessions)](SqlConnection& c) {
        auto rows = mapRows<SessionRow>(sessions, c.query(sql, {std::string(kRunning)}));
        // Sort positions, then move each row once.
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Positions of sessions that started at the same time keep their table order. Starts of
        // 10, 30 and 20 give the positions 1, 2, 0.
        std::stable_sort(order.begin(), order.end(), [&rows](size_t a, size_t b) {
            return rows[a].startedAt > rows[b].startedAt;
        });
        std::vector<SessionRow> sorted;
        sorted.reserve(rows.size());
        // Each position occurs once in `order`, so no row is moved from twice.
        for (size_t i : order) sorted.push_back(std::move(rows[i]));
        return sorted;
    };
}

}  // namespace

SqlSubscription AppDatabase::watchHistory(OnRows<std::vector<SessionRow>> onRows, OnError onError) {
    return m_sql->watch<std::vector<SessionRow>>({sessions.actualTableName()},
                                                 historyQuery(sessions), std::move(onRows),
                                                 std::move(onError));
}

SqlSubscription watchHistoryChanges(AppDatabase& db, OnRows<ListChanges<SessionRow>> onChanges,
                                    OnError onError) {
    // Every run of a watch is delivered, in order, and a failed run changes
    // nothing: each change follows the one before it.
    auto differ = std::make_shared<ListDiffer<SessionRow>>();
    return db.sql().watch<ListChanges<SessionRow>>(
        {db.sessions.actualTableName()},
        [differ, query = historyQuery(db.sessions)](SqlConnection& c) {
            return differ->next(query(c));
        },
        std::move(onChanges), std::move(onError));
}

void forEachHistoryRow(const SessionsTable& sessions, SqlConnection& c,
                       const std::function<void(SessionRow&&)>& each) {
    // Read in pages along the rowid (the order a plain scan gives), so that a long
    // history is never held whole.
    constexpr int64_t kPage = 500;
    // The same conditions as historySql(), with the page limits added; a change to what counts as
    // history has to be made in both.
    const std::string sql = "SELECT " + sessions.selectList() + ", rowid FROM " +
                            quoteIdentifier(sessions.actualTableName()) + " WHERE " +
                            col(sessions, "deletedAt") + " IS NULL AND " + col(sessions, "status") +
                            " <> ? AND rowid > ? ORDER BY rowid LIMIT " + std::to_string(kPage);
    // The smallest possible start, so that negative rowids, which SQLite allows, are read too.
    int64_t after = INT64_MIN;
    while (true) {
        std::vector<SqlRow> page = c.query(sql, {std::string(kRunning), after});
        for (SqlRow& row : page) {
            // Noted before the row is moved away. The next page starts after it, so rows already
            // handed out do not come again.
            after = readInteger(row.values().back());
            each(sessions.map(std::move(row)));
        }
        // A page that is not full is the last one. 1200 rows take pages of 500, 500 and 200;
        // exactly 1000 rows take a third, empty page to find the end.
        if (static_cast<int64_t>(page.size()) < kPage) break;
    }
}

// The setting decides first. A running session that came from another device is therefore not
// returned, even if it is the newest, as long as the key exists.
QFuture<std::optional<SessionRow>> AppDatabase::runningSession() {
    std::string settingSql = "SELECT " + col(keyValues, "value") + " FROM " +
                             quoteIdentifier(keyValues.actualTableName()) + " WHERE " +
                             col(keyValues, "key") + " = ?";
    std::string byIdSql = selectFrom(sessions, "WHERE " + col(sessions, "id") + " = ?");
    std::string newestSql = selectFrom(
        sessions, "WHERE " + col(sessions, "status") + " = ? AND " + col(sessions, "deletedAt") +
                      " IS NULL ORDER BY " + col(sessions, "startedAt") + " DESC LIMIT 1");
    return m_sql->run<std::optional<SessionRow>>(
        [this, settingSql, byIdSql, newestSql](SqlConnection& c) -> std::optional<SessionRow> {
            auto setting = c.query(settingSql, {std::string(kActiveRun)});
            if (setting.empty()) {
                // A file from before the key existed: the newest running session.
                auto newest = c.query(newestSql, {std::string(kRunning)});
                if (newest.empty()) return std::nullopt;
                return sessions.map(std::move(newest.front()));
            }
            std::string id = readText(setting.front().values().front());
            if (id.empty()) return std::nullopt;
            auto found = c.query(byIdSql, {id});
            if (found.empty()) return std::nullopt;
            SessionRow row = sessions.map(std::move(found.front()));
            // The key can still name a session that has since ended or been deleted, so the row
            // itself must confirm that it is running and live.
            if (row.status != kRunning || row.deletedAt) return std::nullopt;
            return row;
        });
}

QFuture<void> AppDatabase::saveSession(SessionsCompanion companion) {
    return upsert(sessions, std::move(companion));
}

// Stores the session and the `activeRun` key in one transaction, so that a stop between the two
// writes cannot leave a running session the key does not name, or a key that points to the earlier
// state. No `activeRun` clears the key.
QFuture<void> AppDatabase::saveActiveSession(SessionsCompanion companion,
                                             std::optional<std::string> activeRun) {
    return m_sql->run<void>([this, companion = std::move(companion),
                             activeRun = std::move(activeRun)](SqlConnection& c) {
        SqlTransaction transaction(c);
        upsertRow(c, sessions, companion);
        upsertRow(c, keyValues, KeyValuesCompanion::insert(kActiveRun, activeRun.value_or("")));
        transaction.commit();
    });
}

QFuture<void> AppDatabase::setSessionTasks(std::string id, std::optional<std::string> tasks) {
    SessionsCompanion companion;
    // Assigning makes the column present even when `tasks` is empty; it then writes NULL instead
    // of leaving the column alone. `updatedAt` and `dirty` are not set here and keep their stored
    // values.
    companion.tasks = std::move(tasks);
    return updateById(sessions, std::move(id), std::move(companion));
}

QFuture<void> AppDatabase::setSessionReview(std::string id, std::optional<std::string> review) {
    SessionsCompanion companion;
    companion.review = std::move(review);
    return updateById(sessions, std::move(id), std::move(companion));
}

QFuture<void> AppDatabase::deleteSession(std::string id, int64_t ms) {
    return softDelete(sessions, std::move(id), ms);
}

// Running sessions are not filtered out, so one in progress is returned too when it is dirty.
QFuture<std::vector<SessionRow>> AppDatabase::dirtySessions() {
    return rows<SessionRow>(sessions,
                            selectFrom(sessions, "WHERE " + col(sessions, "dirty") + " <> 0"), {});
}

QFuture<void> AppDatabase::markSessionClean(std::string id, int64_t updatedAt) {
    return markClean(sessions, std::move(id), updatedAt);
}

// ---- schedules ----

QFuture<std::optional<ScheduleRow>> AppDatabase::schedule(std::string id) {
    return byId<ScheduleRow>(schedules, std::move(id));
}

QFuture<std::vector<ScheduleRow>> AppDatabase::activeSchedules() {
    return rows<ScheduleRow>(
        schedules, selectFrom(schedules, "WHERE " + col(schedules, "deletedAt") + " IS NULL"), {});
}

SqlSubscription AppDatabase::watchSchedules(OnRows<std::vector<ScheduleRow>> onRows,
                                            OnError onError) {
    return watchRows<ScheduleRow>(
        schedules, selectFrom(schedules, "WHERE " + col(schedules, "deletedAt") + " IS NULL"), {},
        std::move(onRows), std::move(onError));
}

QFuture<void> AppDatabase::saveSchedule(SchedulesCompanion companion) {
    return upsert(schedules, std::move(companion));
}

// For a schedule that already exists; the companion must set `updatedAt` and `dirty` itself if the
// change is to count as one.
QFuture<void> AppDatabase::updateSchedule(std::string id, SchedulesCompanion companion) {
    return updateById(schedules, std::move(id), std::move(companion));
}

QFuture<std::vector<ScheduleRow>> AppDatabase::dirtySchedules() {
    return rows<ScheduleRow>(
        schedules, selectFrom(schedules, "WHERE " + col(schedules, "dirty") + " <> 0"), {});
}

QFuture<void> AppDatabase::markScheduleClean(std::string id, int64_t updatedAt) {
    return markClean(schedules, std::move(id), updatedAt);
}

// ---- tasks ----

QFuture<std::optional<TaskRow>> AppDatabase::task(std::string id) {
    return byId<TaskRow>(tasks, std::move(id));
}

// All rows, soft-deleted ones included, unlike the task watches below.
QFuture<std::vector<TaskRow>> AppDatabase::allTasks() {
    return rows<TaskRow>(tasks, selectFrom(tasks), {});
}

// `position` decides the order, and tasks that share one are listed oldest first.
SqlSubscription AppDatabase::watchTasks(std::string presetId, OnRows<std::vector<TaskRow>> onRows,
                                        OnError onError) {
    return watchRows<TaskRow>(
        tasks,
        selectFrom(tasks, "WHERE " + col(tasks, "presetId") + " = ? AND " +
                              col(tasks, "deletedAt") + " IS NULL ORDER BY " +
                              col(tasks, "position") + " ASC, " + col(tasks, "createdAt") + " ASC"),
        {std::move(presetId)}, std::move(onRows), std::move(onError));
}

// Covers the tasks of all presets: live, without `doneAt` and with `every` at 0, oldest first.
SqlSubscription AppDatabase::watchOpenTasks(OnRows<std::vector<TaskRow>> onRows, OnError onError) {
    return watchRows<TaskRow>(
        tasks,
        selectFrom(tasks, "WHERE " + col(tasks, "deletedAt") + " IS NULL AND " +
                              col(tasks, "doneAt") + " IS NULL AND " + col(tasks, "every") +
                              " = 0 ORDER BY " + col(tasks, "createdAt") + " ASC"),
        {}, std::move(onRows), std::move(onError));
}

QFuture<void> AppDatabase::saveTask(TasksCompanion companion) {
    return upsert(tasks, std::move(companion));
}

QFuture<void> AppDatabase::updateTask(std::string id, TasksCompanion companion) {
    return updateById(tasks, std::move(id), std::move(companion));
}

QFuture<void> AppDatabase::setTaskTitle(std::string id, std::string title) {
    TasksCompanion companion;
    companion.title = std::move(title);
    return updateById(tasks, std::move(id), std::move(companion));
}

// Gives every task the same new `updatedAt` along with `dirty`, deleted ones included. A
// markTaskClean() that still carries an older time then no longer matches and cannot undo it.
QFuture<void> AppDatabase::resendAllTasks(int64_t ms) {
    std::string sql = "UPDATE " + quoteIdentifier(tasks.actualTableName()) + " SET " +
                      col(tasks, "updatedAt") + " = ?, " + col(tasks, "dirty") + " = 1";
    return m_sql->run<void>([this, sql = std::move(sql), ms](SqlConnection& c) {
        c.write(sql, {ms}, tasks.actualTableName());
    });
}

QFuture<std::vector<TaskRow>> AppDatabase::dirtyTasks() {
    return rows<TaskRow>(tasks, selectFrom(tasks, "WHERE " + col(tasks, "dirty") + " <> 0"), {});
}

QFuture<void> AppDatabase::markTaskClean(std::string id, int64_t updatedAt) {
    return markClean(tasks, std::move(id), updatedAt);
}

// ---- whole store ----

QFuture<void> AppDatabase::markAllDirty() {
    return m_sql->run<void>([this](SqlConnection& c) {
        SqlTransaction transaction(c);
        for (const TableInfo* table :
             {static_cast<const TableInfo*>(&presets), static_cast<const TableInfo*>(&sessions),
              static_cast<const TableInfo*>(&schedules), static_cast<const TableInfo*>(&tasks)}) {
            c.write("UPDATE " + quoteIdentifier(table->actualTableName()) + " SET " +
                        col(*table, "dirty") + " = 1",
                    {}, table->actualTableName());
        }
        transaction.commit();
    });
}

// Removes the rows for good, settings included, with no deletion marks left behind. The
// transaction keeps the old content whole if any step fails, and the `activeRun` key is written
// back before the commit so that no one sees the store without it.
QFuture<void> AppDatabase::wipe() {
    return m_sql->run<void>([this](SqlConnection& c) {
        SqlTransaction transaction(c);
        for (const TableInfo* table :
             {static_cast<const TableInfo*>(&schedules), static_cast<const TableInfo*>(&tasks),
              static_cast<const TableInfo*>(&presets), static_cast<const TableInfo*>(&sessions),
              static_cast<const TableInfo*>(&keyValues)}) {
            c.write("DELETE FROM " + quoteIdentifier(table->actualTableName()), {},
                    table->actualTableName());
        }
        // As in a new file: this device runs no session, so none synced in later is
        // taken for its own.
        writeKeyValue(c, keyValues, kActiveRun, "");
        transaction.commit();
    });
}

SqlSubscription AppDatabase::onTablesChanged(TableSet tables,
                                             std::function<void(const TableSet&)> listener) {
    return m_sql->onTablesChanged(std::move(tables), std::move(listener));
}

// ---- JSON ----

Json decodeJson(std::string_view text) {
    std::optional<Json> parsed = json::parse(text);
    if (!parsed) throw DbError(DbError::Kind::format, "The stored text is not JSON");
    if (!parsed->is_object()) {
        throw DbError(DbError::Kind::type, "The stored JSON does not hold an object");
    }
    return std::move(*parsed);
}

}  // namespace quill::data
