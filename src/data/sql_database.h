#pragma once

#include "data/db_error.h"
#include "data/sql_connection.h"
#include "data/sql_worker.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace quill::data {

class SqlDatabase;

// An RAII subscription to the store: a watched query or a table-change listener.
// Destroying (or resetting) the handle stops the deliveries; a handle that
// outlives its database does nothing. UI thread only.
class SqlSubscription {
public:
    SqlSubscription() = default;
    SqlSubscription(QPointer<SqlDatabase> database, uint64_t id)
        : m_database(std::move(database)), m_id(id) {}
    ~SqlSubscription() { reset(); }
    SqlSubscription(SqlSubscription&& other) noexcept
        : m_database(std::move(other.m_database)), m_id(std::exchange(other.m_id, 0)) {}
    SqlSubscription& operator=(SqlSubscription&& other) noexcept;
    SqlSubscription(const SqlSubscription&) = delete;
    SqlSubscription& operator=(const SqlSubscription&) = delete;

    // Stops the deliveries now.
    void reset();
    bool active() const { return m_id != 0 && m_database; }

private:
    QPointer<SqlDatabase> m_database;
    uint64_t m_id = 0;
};

// The SQL layer of the local store. It owns one worker thread (object name
// "worker") that owns the SQLite connection and runs every statement, in the
// order issued. The UI thread hands it jobs and gets:
//  - a QFuture<T>, resolved on the worker and awaited on the UI thread with
//    `co_await` (QCoro); a failed job stores a DbError in the future, so the
//    `co_await` rethrows it;
//  - or, for watched queries, callbacks on the UI thread.
// The file opens, and the schema plan runs, before the first job; construction
// runs nothing. After every job the tables that its committed writes changed are
// announced on the UI thread, before that job's future completes: watched queries
// over those tables run again, and table listeners are told.
//
// Created, used and destroyed on the UI thread. The destructor lets the jobs
// already issued finish, then stops the worker.
class SqlDatabase : public QObject {
    Q_OBJECT
public:
    SqlDatabase(SqlOptions options, SchemaPlan plan, QObject* parent = nullptr);
    ~SqlDatabase() override;

    // Runs `job` on the worker with the open connection and resolves the future with
    // its result, or with the DbError it (or the opening) threw.
    template <class T>
    QFuture<T> run(std::function<T(SqlConnection&)> job);

    // Watches a query over `tables`: runs it now and again after every committed
    // write that changed a row of one of them, and hands each result to `onData`
    // (or the failure to `onError`) on the UI thread. While a run is under way,
    // further changes cause one more run after it, never a pile of them.
    template <class T>
    SqlSubscription watch(TableSet tables, std::function<T(SqlConnection&)> query,
                          std::function<void(const T&)> onData,
                          std::function<void(const DbError&)> onError = {});

    // Calls `listener` on the UI thread with the changed tables after every job
    // whose committed writes changed rows of any of `tables` (empty: all tables).
    SqlSubscription onTablesChanged(TableSet tables, std::function<void(const TableSet&)> listener);

    // The worker thread, for tests that check where statements run.
    const QThread* workerThread() const { return m_thread; }

private:
    friend class SqlSubscription;
    friend class SqlWorker;

    // Runs `job` on the worker, then calls `done` on the UI thread with the result or
    // the error.
    template <class T>
    void runThen(std::function<T(SqlConnection&)> job,
                 std::function<void(std::variant<T, DbError>)> done);

    struct WatchEntry {
        TableSet tables;
        std::function<void()> issue;                    // starts one run of the query
        std::function<void(const TableSet&)> listener;  // set for table listeners
        bool running = false;
        bool stale = false;
    };

    void post(std::function<void(SqlWorker&)> job);
    void announce(const TableSet& tables);
    void unsubscribe(uint64_t id);
    uint64_t add(std::shared_ptr<WatchEntry> entry);

    QThread* m_thread;
    SqlWorker* m_worker;
    uint64_t m_nextId = 1;
    std::map<uint64_t, std::shared_ptr<WatchEntry>> m_entries;
};

// ---- templates ----

namespace detail {
DbError unexpectedError(const std::exception& e);
}

template <class T>
QFuture<T> SqlDatabase::run(std::function<T(SqlConnection&)> job) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    post([promise, job = std::move(job)](SqlWorker& worker) {
        try {
            SqlConnection& connection = worker.connection();
            if constexpr (std::is_void_v<T>) {
                job(connection);
                worker.announceChanges();
            } else {
                T value = job(connection);
                worker.announceChanges();
                promise->addResult(std::move(value));
            }
        } catch (const DbError& e) {
            worker.announceChanges();
            promise->setException(e);
        } catch (const std::exception& e) {
            worker.announceChanges();
            promise->setException(detail::unexpectedError(e));
        }
        promise->finish();
    });
    return future;
}

template <class T>
void SqlDatabase::runThen(std::function<T(SqlConnection&)> job,
                          std::function<void(std::variant<T, DbError>)> done) {
    // The database outlives its worker, so the worker may post to it at any time.
    SqlDatabase* target = this;
    post([target, job = std::move(job), done = std::move(done)](SqlWorker& worker) {
        std::optional<std::variant<T, DbError>> outcome;
        try {
            outcome.emplace(std::in_place_index<0>, job(worker.connection()));
        } catch (const DbError& e) {
            outcome.emplace(std::in_place_index<1>, e);
        } catch (const std::exception& e) {
            outcome.emplace(std::in_place_index<1>, detail::unexpectedError(e));
        }
        worker.announceChanges();
        QMetaObject::invokeMethod(
            target,
            [done, result = std::make_shared<std::variant<T, DbError>>(std::move(*outcome))] {
                done(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

template <class T>
SqlSubscription SqlDatabase::watch(TableSet tables, std::function<T(SqlConnection&)> query,
                                   std::function<void(const T&)> onData,
                                   std::function<void(const DbError&)> onError) {
    auto entry = std::make_shared<WatchEntry>();
    entry->tables = std::move(tables);
    std::weak_ptr<WatchEntry> weak = entry;
    entry->issue = [this, weak, query = std::move(query), onData = std::move(onData),
                    onError = std::move(onError)] {
        auto live = weak.lock();
        if (!live) return;
        live->running = true;
        live->stale = false;
        runThen<T>(query, [weak, onData, onError](std::variant<T, DbError> outcome) {
            auto entry = weak.lock();
            if (!entry) return;  // unsubscribed while the query ran
            entry->running = false;
            // A change that arrived while the query ran gets one more run.
            if (entry->stale) entry->issue();
            if (outcome.index() == 0) {
                if (onData) onData(std::get<0>(outcome));
            } else if (onError) {
                onError(std::get<1>(outcome));
            }
        });
    };
    uint64_t id = add(entry);
    entry->issue();
    return SqlSubscription(this, id);
}

}  // namespace quill::data
