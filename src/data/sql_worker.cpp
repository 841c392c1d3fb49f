#include "data/sql_worker.h"

#include "data/sql_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace quill::data {

namespace {

// SQLite's folder for temporary files is process-wide; the first store of the
// process sets it, before its connection opens.
void setTemporaryFolderOnce(const QString& folder) {
    static std::once_flag once;
    if (folder.isEmpty()) return;
    std::call_once(once, [&] {
        QDir().mkpath(folder);
        QByteArray path = QFile::encodeName(QDir(folder).absolutePath());
        sqlite3_temp_directory = sqlite3_mprintf("%s", path.constData());
    });
}

// The store holds the user's own data: its folder and file are the user's alone
// (0700 and 0600). A new file is made with those permissions before SQLite opens
// it; an existing folder or file loses what it grants others, and keeps what it
// grants or denies the user (a file made read-only stays read-only). SQLite gives
// its journal the file's permissions.
void keepPrivate(const QString& folder, const QString& file) {
    const QByteArray folderPath = QFile::encodeName(folder);
    const QByteArray filePath = QFile::encodeName(file);
    struct stat info {};
    if (::stat(folderPath.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        ::chmod(folderPath.constData(), info.st_mode & 0700);
    }
    const int made = ::open(filePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made >= 0) ::close(made);
    if (::stat(filePath.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::chmod(filePath.constData(), info.st_mode & 0600);
    }
}

}  // namespace

SqlWorker::SqlWorker(SqlOptions options, SchemaPlan plan, SqlDatabase* announcer)
    : m_options(std::move(options)), m_plan(std::move(plan)), m_announcer(announcer) {}

SqlConnection& SqlWorker::connection() {
    if (m_failure) throw *m_failure;
    if (m_connection) return *m_connection;

    setTemporaryFolderOnce(m_options.tempFolder);
    QFileInfo file(m_options.path);
    QDir().mkpath(file.absolutePath());
    keepPrivate(file.absolutePath(), file.absoluteFilePath());
    std::unique_ptr<SqlConnection> connection = SqlConnection::open(
        QFile::encodeName(file.absoluteFilePath()).toStdString(), m_options.busyTimeoutMs);
    if (m_options.afterOpen) m_options.afterOpen(*connection);
    // A small page cache (2 MiB at most, taken only as used): the history is read
    // whole at start and again after a change of its table, and a cache that held
    // it would keep the whole file resident for the life of the process. Pages read
    // again come from the system's file cache.
    connection->execute("PRAGMA cache_size = -2048");
    // A file that is not a database, or one locked by another process, fails here;
    // nothing has been written, and the next statement tries to open it again.
    int version = connection->userVersion();
    try {
        m_plan(*connection, version);
    } catch (const DbError& error) {
        connection->takeChangedTables();
        if (!error.isLocked()) m_failure = error;
        throw;
    }
    connection->takeChangedTables();
    m_connection = std::move(connection);
    return *m_connection;
}

void SqlWorker::announceChanges() {
    if (!m_connection) return;
    TableSet tables = m_connection->takeChangedTables();
    if (tables.empty()) return;
    SqlDatabase* announcer = m_announcer;
    QMetaObject::invokeMethod(
        announcer, [announcer, tables] { announcer->announce(tables); }, Qt::QueuedConnection);
}

void SqlWorker::close() {
    m_connection.reset();
}

}  // namespace quill::data
