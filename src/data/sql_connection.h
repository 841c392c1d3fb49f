#pragma once

#include "data/sql_value.h"

#include <memory>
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
    // It is not counted as a change of any table.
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

private:
    explicit SqlConnection(sqlite3* db);

    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    sqlite3_stmt* prepare(const std::string& sql);
    void bind(sqlite3_stmt* statement, const SqlParams& params, const std::string& sql);
    [[noreturn]] void fail(int code, const std::string& sql) const;

    sqlite3* m_db;
    std::unordered_map<std::string, StatementPtr> m_statements;
    TableSet m_pending;
    TableSet m_committed;
};

}  // namespace quill::data
