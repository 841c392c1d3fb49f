#pragma once

#include "data/sql_value.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quill::data {

// Names of tables whose rows a write changed.
using TableSet = std::set<std::string>;

// One open SQLite connection. It belongs to the store's worker thread and is only
// ever touched there. Statements are prepared from constant SQL text, cached by
// that text, and take their values as bound parameters only.
//
// Every write names the table it touches; when SQLite reports that the write
// changed at least one row, the table is recorded as changed. Changes made inside
// a transaction count only once it commits; a rollback forgets them.
//
// The connection also keeps which rows committed writes changed, so that a reader
// that has read a table can read again only those rows. Each changed row takes the
// next number of one change sequence; a bounded record per table keeps the latest
// of them (rowid and number). Where it cannot tell the rows (the record was cut, a
// write changed rows that SQLite did not name one by one, a statement run through
// execute(), another connection wrote to the file), it says so, and the reader
// reads the whole table again.
//
// Every failure throws DbError (Kind::sqlite) with SQLite's code and message.
class SqlConnection {
public:
    // Opens (creating when missing) the database file at `path` and waits up to
    // `busyTimeoutMs` for another process's lock. Opening alone reads nothing, so a
    // file that is not a database is only noticed by the first statement.
    static std::unique_ptr<SqlConnection> open(const std::string& path, int busyTimeoutMs);

    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    sqlite3* handle() const { return m_db; }

    // Runs a statement that takes no values and returns no rows (DDL, pragmas).
    // It is not counted as a change of any table; the rows it may have changed
    // are not told, so readers of changed rows read their tables whole again.
    void execute(const std::string& sql);

    // Runs an insert, update or delete on `table`; returns the number of rows changed.
    int64_t write(const std::string& sql, const SqlParams& params, std::string_view table);

    // Runs a query and returns every result row.
    std::vector<SqlRow> query(const std::string& sql, const SqlParams& params = {});

    // The first column of the first result row, or null when there is no row.
    SqlValue queryValue(const std::string& sql, const SqlParams& params = {});

    // The file's schema version (`PRAGMA user_version`) and its update.
    int userVersion();
    void setUserVersion(int version);

    // True while an explicit transaction is open.
    bool inTransaction() const;

    // Transaction control, used through SqlTransaction.
    void begin();
    void commit();
    void rollback() noexcept;

    // The tables changed by committed writes since the last call, and resets them.
    TableSet takeChangedTables();

    // The point of the change sequence reached by the committed writes so far, for
    // a reader that reads a table now to ask later what changed after it.
    uint64_t changePoint();

    // The rowids of `table` (its actual name) that committed writes inserted,
    // updated or deleted after `point` (a changePoint()), sorted, each once; none
    // when the connection cannot tell them, and the whole table must be read again.
    std::optional<std::vector<int64_t>> changedRowsSince(std::string_view table, uint64_t point);

    // The changed rows the record keeps per table; older ones are cut.
    static constexpr size_t kKeptChanges = 8192;

private:
    explicit SqlConnection(sqlite3* db);

    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    // The rows one statement, or one transaction, changed in a table; `all` when
    // they are too many to name or were not named.
    struct TouchedRows {
        std::vector<int64_t> rowids;
        bool all = false;
        void add(int64_t rowid);
        void addAll(const TouchedRows& other);
    };
    using Touched = std::map<std::string, TouchedRows, std::less<>>;

    // The committed changes of one table: the latest rowids with their numbers, and
    // the number up to which changes are no longer told.
    struct ChangeRecord {
        std::deque<std::pair<uint64_t, int64_t>> changes;
        uint64_t cut = 0;
    };

    static void rowChanged(void* self, int op, const char* database, const char* table,
                           long long rowid);
    // Runs a statement without values or results, noting its changes nowhere.
    void run(const std::string& sql);
    // Hands the rows the last statement changed on to the open transaction, or to
    // the record when none is open; a failed statement changed nothing.
    void settleStatement(bool succeeded);
    void publish(const Touched& touched);
    // Forgets every table's changes up to now (a write that was not followed).
    void cutAll();
    // Notes a commit of another connection to the file (PRAGMA data_version).
    void noteOtherWriters();

    sqlite3_stmt* prepare(const std::string& sql);
    void bind(sqlite3_stmt* statement, const SqlParams& params, const std::string& sql);
    [[noreturn]] void fail(int code, const std::string& sql) const;

    sqlite3* m_db;
    std::unordered_map<std::string, StatementPtr> m_statements;
    TableSet m_pending;
    TableSet m_committed;
    Touched m_statementRows;
    Touched m_pendingRows;
    std::map<std::string, ChangeRecord, std::less<>> m_records;
    uint64_t m_sequence = 0;
    uint64_t m_allCut = 0;  // changes up to this number are not told for any table
    std::optional<int64_t> m_dataVersion;
};

}  // namespace quill::data
