#pragma once

#include "data/db_error.h"
#include "data/sql_connection.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quill::data {

class SqlDatabase;

// How the store opens its file.
struct SqlOptions {
    QString path;              // the database file; its folder is made when missing
    QString tempFolder;        // folder for SQLite's temporary files; empty leaves SQLite's own
    int busyTimeoutMs = 5000;  // how long a statement waits for another process's lock
    // Runs on the worker right after the file opens, before the schema check. For
    // tests and tools that need a connection setting; production leaves it empty.
    std::function<void(SqlConnection&)> afterOpen;
};

// The schema check run once before the first statement: given the open connection
// and the file's stored version, it creates or upgrades the tables or throws
// DbError. Its failure fails every later statement of the process, except a lock
// held by another process (SQLITE_BUSY), after which the next statement tries again.
using SchemaPlan = std::function<void(SqlConnection&, int storedVersion)>;

// The worker-thread side: opens the file on first use, runs the schema plan and
// hands the open connection to jobs. Lives on the worker thread.
class SqlWorker : public QObject {
    Q_OBJECT
public:
    SqlWorker(SqlOptions options, SchemaPlan plan, SqlDatabase* announcer);

    // The open connection; opens the file and runs the schema plan first when
    // needed. Throws the opening's DbError.
    SqlConnection& connection();

    // Sends the tables changed by the last job's committed writes to the UI thread.
    void announceChanges();

    // Closes the connection (at shutdown).
    void close();

private:
    SqlOptions m_options;
    SchemaPlan m_plan;
    SqlDatabase* m_announcer;  // outlives this worker
    std::unique_ptr<SqlConnection> m_connection;
    std::optional<DbError> m_failure;
};

}  // namespace quill::data
