/*
 * Runs SQL on one SQLite connection through a cache of prepared statements and keeps a numbered
 * record of which rows changed in which table. The update hook collects rowids while a statement
 * runs; settleStatement then drops them on failure, publishes them outside a transaction, or holds
 * them until commit. Publishing numbers the changes, so a caller who took a changePoint can later
 * ask changedRowsSince for what came after it. Where the rows cannot be named, as after execute or
 * a commit by another connection, the record is cut and earlier points get no answer.
 */
#include "data/sql_connection.h"

#include "data/db_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace quill::data {

namespace {

// Resets a cached statement when a run ends, however it ends, so that it holds no
// read lock and no values between runs.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementReset() {
        sqlite3_reset(m_statement);
        // bind hands SQLite pointers into the caller's values, so they must be dropped before
        // those values go away.
        sqlite3_clear_bindings(m_statement);
    }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* m_statement;
};

// Blobs and text both become std::string, so the caller cannot tell them apart. The pointer is
// fetched before the size because fetching may convert the value, and a null pointer, as for an
// empty blob, gives an empty string.
SqlValue columnValue(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(statement, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, index);
        case SQLITE_NULL:
            return nullptr;
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(statement, index);
            int size = sqlite3_column_bytes(statement, index);
            return std::string(static_cast<const char*>(data), data ? size : 0);
        }
        default: {
            const unsigned char* text = sqlite3_column_text(statement, index);
            int size = sqlite3_column_bytes(statement, index);
            return std::string(reinterpret_cast<const char*>(text), text ? size : 0);
        }
    }
}

}  // namespace

void SqlConnection::StatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

std::unique_ptr<SqlConnection> SqlConnection::open(const std::string& path, int busyTimeoutMs) {
    sqlite3* db = nullptr;
    int code =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        std::string message = "Cannot open the database file " + path + ": " +
                              (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        sqlite3_close_v2(db);
        throw DbError(DbError::Kind::sqlite, message, code & 0xff);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return std::unique_ptr<SqlConnection>(new SqlConnection(db));
}

SqlConnection::SqlConnection(sqlite3* db) : m_db(db) {
    sqlite3_update_hook(m_db, &SqlConnection::rowChanged, this);
}

void SqlConnection::TouchedRows::add(int64_t rowid) {
    if (all) return;
    if (rowids.size() >= kKeptChanges) {
        all = true;
        rowids = {};
        return;
    }
    rowids.push_back(rowid);
}

void SqlConnection::TouchedRows::addAll(const TouchedRows& other) {
    if (other.all) {
        all = true;
        rowids = {};
        return;
    }
    for (int64_t rowid : other.rowids) add(rowid);
}

// SQLite calls this on the worker, inside the statement that changed the row.
void SqlConnection::rowChanged(void* self, int, const char* database, const char* table,
                               long long rowid) {
    // Changes in temporary tables or attached databases are skipped. Inserts, updates and deletes
    // are recorded alike, so a rowid may name a row that is gone.
    if (std::strcmp(database, "main") != 0) return;
    Touched& touched = static_cast<SqlConnection*>(self)->m_statementRows;
    auto it = touched.find(std::string_view(table));
    if (it == touched.end()) it = touched.emplace(table, TouchedRows{}).first;
    it->second.add(static_cast<int64_t>(rowid));
}

void SqlConnection::settleStatement(bool succeeded) {
    if (m_statementRows.empty()) return;
    Touched touched = std::exchange(m_statementRows, {});
    if (!succeeded) return;
    if (!inTransaction()) {
        publish(touched);
        return;
    }
    for (const auto& [table, rows] : touched) {
        auto it = m_pendingRows.find(table);
        if (it == m_pendingRows.end()) {
            m_pendingRows.emplace(table, rows);
        } else {
            it->second.addAll(rows);
        }
    }
}

void SqlConnection::publish(const Touched& touched) {
    for (const auto& [table, rows] : touched) {
        auto it = m_records.find(table);
        if (it == m_records.end()) it = m_records.emplace(table, ChangeRecord{}).first;
        ChangeRecord& record = it->second;
        if (rows.all) {
            record.changes.clear();
            // A whole-table change takes one number. If the sequence stood at 7, the cut becomes
            // 8: a point of 7 is refused, while a point of 8, taken afterwards, is answered.
            record.cut = ++m_sequence;
            continue;
        }
        for (int64_t rowid : rows.rowids) record.changes.emplace_back(++m_sequence, rowid);
        while (record.changes.size() > kKeptChanges) {
            // The cut is the number of the dropped change: after losing change 5, point 4 would
            // miss it and is refused, while point 5 is still complete.
            record.cut = record.changes.front().first;
            record.changes.pop_front();
        }
    }
}

// The tables' records can go because m_allCut is now above each earlier point, and
// changedRowsSince tests it first.
void SqlConnection::cutAll() {
    m_allCut = ++m_sequence;
    m_records.clear();
}

// SQLite's data_version changes when another connection commits, not for this connection's own
// commits. Rows changed elsewhere do not reach the hook, so the record would have gaps. The first
// call only stores the value to compare with.
void SqlConnection::noteOtherWriters() {
    const int64_t version = readInteger(queryValue("PRAGMA data_version"));
    if (m_dataVersion && *m_dataVersion != version) cutAll();
    m_dataVersion = version;
}

uint64_t SqlConnection::changePoint() {
    noteOtherWriters();
    return m_sequence;
}

// None means the changes are unknown and the caller has to read the table again; an empty list
// means no change was recorded since `point`.
std::optional<std::vector<int64_t>> SqlConnection::changedRowsSince(std::string_view table,
                                                                    uint64_t point) {
    noteOtherWriters();
    if (point < m_allCut) return std::nullopt;
    std::vector<int64_t> rowids;
    const auto it = m_records.find(table);
    if (it == m_records.end()) return rowids;
    const ChangeRecord& record = it->second;
    if (point < record.cut) return std::nullopt;
    // The record is in number order: the changes after `point` are its tail.
    auto from = std::partition_point(record.changes.begin(), record.changes.end(),
                                     [point](const auto& change) { return change.first <= point; });
    for (; from != record.changes.end(); ++from) rowids.push_back(from->second);
    // unique drops only neighbouring duplicates, so the sort has to come first: 9, 4, 9 becomes 4,
    // 9, 9 and then 4, 9.
    std::sort(rowids.begin(), rowids.end());
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
    return rowids;
}

SqlConnection::~SqlConnection() {
    // Statements go first: sqlite3_close_v2 keeps the database open until the last of them is
    // finalized.
    m_statements.clear();
    sqlite3_close_v2(m_db);
}

// sqlite3_errmsg describes the latest call on the connection, so this must run before another
// SQLite call replaces the message. The text shows the full code while the error carries the
// primary one: 2067, a unique violation, becomes 2067 & 0xff = 19.
void SqlConnection::fail(int code, const std::string& sql) const {
    std::string message = sqlite3_errmsg(m_db);
    if (message.empty() || message == "not an error") message = sqlite3_errstr(code);
    throw DbError(DbError::Kind::sqlite,
                  message + " (code " + std::to_string(code) + ") while running: " + sql,
                  code & 0xff);
}

sqlite3_stmt* SqlConnection::prepare(const std::string& sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) return found->second.get();
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size() + 1),
                                  SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        fail(code, sql);
    }
    m_statements.emplace(sql, StatementPtr(statement));
    return statement;
}

void SqlConnection::bind(sqlite3_stmt* statement, const SqlParams& params, const std::string& sql) {
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(statement)) {
        throw DbError(DbError::Kind::sqlite,
                      "Wrong number of values (" + std::to_string(params.size()) +
                          ") for the statement: " + sql,
                      SQLITE_RANGE);
    }
    for (size_t i = 0; i < params.size(); ++i) {
        int index = static_cast<int>(i + 1);
        int code = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>) {
                    return sqlite3_bind_null(statement, index);
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    return sqlite3_bind_int64(statement, index, v);
                } else if constexpr (std::is_same_v<T, double>) {
                    return sqlite3_bind_double(statement, index, v);
                } else {
                    // The values outlive the statement's run, so SQLite need not copy them.
                    return sqlite3_bind_text64(statement, index, v.data(), v.size(), SQLITE_STATIC,
                                               SQLITE_UTF8);
                }
            },
            params[i]);
        if (code != SQLITE_OK) fail(code, sql);
    }
}

void SqlConnection::run(const std::string& sql) {
    sqlite3_stmt* statement = prepare(sql);
    StatementReset reset(statement);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    // Settled before fail, which throws and would leave this statement's rows to be counted with
    // the next one.
    settleStatement(code == SQLITE_DONE);
    if (code != SQLITE_DONE) fail(code, sql);
}

// Free SQL may change tables in ways the hook does not name, such as dropping one, so all earlier
// points are cut. begin and commit call run instead and keep the record.
void SqlConnection::execute(const std::string& sql) {
    run(sql);
    cutAll();
}

int64_t SqlConnection::write(const std::string& sql, const SqlParams& params,
                             std::string_view table) {
    sqlite3_stmt* statement = prepare(sql);
    StatementReset reset(statement);
    bind(statement, params, sql);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (code != SQLITE_DONE) {
        settleStatement(false);
        fail(code, sql);
    }
    int64_t changes = sqlite3_changes64(m_db);
    if (changes > 0) {
        // A delete of every row may empty the table without naming its rows.
        TouchedRows& rows = m_statementRows[std::string(table)];
        // Example: 500 rows deleted with no rowid reported gives 0 < 500, so the whole table
        // counts as changed.
        if (static_cast<int64_t>(rows.rowids.size()) < changes) rows.all = true;
    }
    settleStatement(true);
    if (changes > 0) {
        if (inTransaction()) {
            m_pending.emplace(table);
        } else {
            m_committed.emplace(table);
        }
    }
    return changes;
}

std::vector<SqlRow> SqlConnection::query(const std::string& sql, const SqlParams& params) {
    sqlite3_stmt* statement = prepare(sql);
    StatementReset reset(statement);
    bind(statement, params, sql);
    int columns = sqlite3_column_count(statement);
    auto names = std::make_shared<std::vector<std::string>>();
    names->reserve(columns);
    for (int i = 0; i < columns; ++i) names->emplace_back(sqlite3_column_name(statement, i));
    std::shared_ptr<const std::vector<std::string>> shared = std::move(names);
    std::vector<SqlRow> rows;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<SqlValue> values;
        values.reserve(columns);
        for (int i = 0; i < columns; ++i) values.push_back(columnValue(statement, i));
        rows.emplace_back(shared, std::move(values));
    }
    // A query may write too (RETURNING); its changed rows are told like a write's.
    settleStatement(code == SQLITE_DONE);
    if (code != SQLITE_DONE) fail(code, sql);
    return rows;
}

SqlValue SqlConnection::queryValue(const std::string& sql, const SqlParams& params) {
    auto rows = query(sql, params);
    if (rows.empty() || rows.front().values().empty()) return nullptr;
    return rows.front().values().front();
}

int SqlConnection::userVersion() {
    return static_cast<int>(readInteger(queryValue("PRAGMA user_version")));
}

// The version is stored in the database file, so inside a transaction it commits or rolls back
// together with the rows. Going through execute, it also cuts the change record.
void SqlConnection::setUserVersion(int version) {
    // A pragma takes no bound value; the text is built from an integer only.
    execute("PRAGMA user_version = " + std::to_string(version));
}

bool SqlConnection::inTransaction() const {
    return sqlite3_get_autocommit(m_db) == 0;
}

void SqlConnection::begin() {
    // IMMEDIATE takes the write lock now, so a wait for another writer happens here and not at the
    // first write. If it fails, run throws and the pending lists stay as they are.
    run("BEGIN IMMEDIATE");
    m_pending.clear();
    m_pendingRows.clear();
}

void SqlConnection::commit() {
    // When COMMIT fails, run throws before anything is told and the pending lists remain, so the
    // caller can try again or roll back.
    run("COMMIT");
    m_committed.insert(m_pending.begin(), m_pending.end());
    m_pending.clear();
    publish(std::exchange(m_pendingRows, {}));
}

void SqlConnection::rollback() noexcept {
    m_pending.clear();
    m_pendingRows.clear();
    m_statementRows.clear();
    // SQLite may already have rolled back on its own (a full disk, an I/O error).
    if (!inTransaction()) return;
    // Called directly because run would throw on an error, which a noexcept method must not let
    // out; the result is ignored.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

TableSet SqlConnection::takeChangedTables() {
    // Taking empties the set, so tables from several commits gather here and are handed over once.
    return std::exchange(m_committed, {});
}

}  // namespace quill::data
