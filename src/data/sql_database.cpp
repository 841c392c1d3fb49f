/*
 * Links the UI thread with the thread that runs the SQL. Work goes out through post() as queued
 * calls, so jobs run in the order they were issued; changed tables come back as a queued call of
 * announce(), which walks the entries and either tells a listener or reruns a watched query. The
 * entries and their ids are touched on the UI thread alone, which is why nothing here takes a
 * lock.
 */
#include "data/sql_database.h"

#include <sqlite3.h>

namespace quill::data {

namespace detail {

DbError unexpectedError(const std::exception& e) {
    return DbError(DbError::Kind::sqlite, std::string("Unexpected failure: ") + e.what(),
                   SQLITE_ERROR);
}

}  // namespace detail

SqlSubscription& SqlSubscription::operator=(SqlSubscription&& other) noexcept {
    if (this != &other) {
        reset();
        m_database = std::move(other.m_database);
        // Zeroing the source's id keeps its destructor from unsubscribing the entry this handle
        // now owns.
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void SqlSubscription::reset() {
    if (m_id != 0 && m_database) m_database->unsubscribe(m_id);
    m_id = 0;
    m_database.clear();
}

SqlDatabase::SqlDatabase(SqlOptions options, SchemaPlan plan, QObject* parent)
    : QObject(parent), m_thread(new QThread(this)) {
    m_thread->setObjectName(QStringLiteral("worker"));
    // The worker gets no QObject parent, because an object with a parent cannot move to another
    // thread. The destructor therefore deletes it by hand, after the thread has ended.
    m_worker = new SqlWorker(std::move(options), std::move(plan), this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

SqlDatabase::~SqlDatabase() {
    m_entries.clear();
    // Queued after every job already issued, so those finish and resolve their
    // futures before the connection closes.
    QThread* thread = m_thread;
    post([thread](SqlWorker& worker) {
        worker.close();
        thread->quit();
    });
    m_thread->wait();
    delete m_worker;
}

void SqlDatabase::post(std::function<void(SqlWorker&)> job) {
    SqlWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, job = std::move(job)] { job(*worker); }, Qt::QueuedConnection);
}

void SqlDatabase::announce(const TableSet& tables) {
    // Copy first: a listener may subscribe or unsubscribe while being told.
    auto entries = m_entries;
    for (auto& [id, entry] : entries) {
        // A callback earlier in this round may have removed the entry; the copy keeps it alive,
        // but it must not be told any more.
        if (!m_entries.count(id)) continue;
        bool touched = entry->tables.empty() && entry->listener;
        for (const auto& table : tables) touched = touched || entry->tables.count(table) > 0;
        if (!touched) continue;
        if (entry->listener) {
            entry->listener(tables);
        } else if (entry->running) {
            entry->stale = true;
        } else {
            entry->issue();
        }
    }
}

SqlSubscription SqlDatabase::onTablesChanged(TableSet tables,
                                             std::function<void(const TableSet&)> listener) {
    auto entry = std::make_shared<WatchEntry>();
    entry->tables = std::move(tables);
    entry->listener = std::move(listener);
    return SqlSubscription(this, add(std::move(entry)));
}

uint64_t SqlDatabase::add(std::shared_ptr<WatchEntry> entry) {
    // Ids start at 1, leaving 0 to mean "no subscription" in a handle.
    uint64_t id = m_nextId++;
    m_entries.emplace(id, std::move(entry));
    return id;
}

void SqlDatabase::unsubscribe(uint64_t id) {
    m_entries.erase(id);
}

}  // namespace quill::data
