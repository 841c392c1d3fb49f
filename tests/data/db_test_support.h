#pragma once

#include "data/db.h"
#include "data/db_error.h"
#include "data/sql_connection.h"
#include "data/sql_database.h"
#include "support/event_turns.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Helpers for tests of the local store. Tests may drive the event loop; the
// code under test never does.
namespace quill::data::testing {

// Turns the events of the UI thread until `done` holds or the time runs out;
// `done` is asked after every pass of the loop (see testsupport::turnUntil).
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    return testsupport::turnUntil(done, timeoutMs);
}

template <class T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::optional<DbError> error;
    bool done = false;
};

// Awaits the future the way callers do: co_await inside a coroutine.
template <class T>
QCoro::Task<void> awaitInto(QFuture<T> future, Outcome<T>* out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await future;
            out->value.emplace();
        } else {
            out->value.emplace(co_await future);
        }
    } catch (const DbError& error) {
        out->error = error;
    }
    out->done = true;
}

template <class T>
Outcome<T> settleFuture(QFuture<T> future) {
    Outcome<T> out;
    awaitInto(std::move(future), &out);
    EXPECT_TRUE(spinUntil([&] { return out.done; }, 15000)) << "the future never completed";
    return out;
}

// The result of a future that must succeed.
template <class T>
T await(QFuture<T> future) {
    auto out = settleFuture(std::move(future));
    if (out.error) ADD_FAILURE() << "unexpected failure: " << out.error->message();
    if constexpr (!std::is_void_v<T>) {
        if (!out.value) throw std::runtime_error("no value");
        return std::move(*out.value);
    }
}

// Lets every delivery arrive that the work issued so far causes, so that a test
// can show that none more comes: the announced changes issue their re-runs, a
// no-op statement queued behind them on the worker is awaited (the worker runs
// jobs in order and hands each result to this thread before that statement's own
// completion), and the deliveries are processed. Three rounds, for the one more
// run that a change during a run causes.
inline void settle(SqlDatabase& sql) {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        await(sql.run<int>([](SqlConnection&) { return 0; }));
        QCoreApplication::processEvents();
    }
}
inline void settle(AppDatabase& db) {
    settle(db.sql());
}

// The error of a future that must fail.
template <class T>
DbError awaitError(QFuture<T> future) {
    auto out = settleFuture(std::move(future));
    if (!out.error) {
        ADD_FAILURE() << "expected a failure";
        return DbError(DbError::Kind::sqlite, "no error");
    }
    return *out.error;
}

// Records every delivery of a watched query.
template <class T>
struct Deliveries {
    std::vector<T> values;
    std::vector<DbError> errors;

    OnRows<T> onRows() {
        return [this](const T& value) { values.push_back(value); };
    }
    OnError onError() {
        return [this](const DbError& error) { errors.push_back(error); };
    }
    bool waitFor(size_t count) {
        return spinUntil([&] { return values.size() + errors.size() >= count; });
    }
};

// A database in a fresh temporary folder.
struct TempStore {
    QTemporaryDir dir;
    AppDatabase::Options options() const {
        AppDatabase::Options o;
        o.supportFolder = dir.path();
        o.tempFolder = dir.path() + "/tmp";
        o.busyTimeoutMs = 100;
        return o;
    }
    std::string file() const { return (dir.path() + "/larkspen.sqlite").toStdString(); }
};

inline PresetsCompanion presetInsert(const std::string& id, int64_t updatedAt,
                                     const std::string& name = "Focus") {
    return PresetsCompanion::insert(id, name, R"({"format":"seq/1"})", 1000, updatedAt);
}

inline SessionsCompanion sessionInsert(const std::string& id, double startedAt,
                                       const std::string& status = "done") {
    return SessionsCompanion::insert(id, "Focus", R"({"format":"seq/1"})", startedAt, "[]", status,
                                     5000);
}

inline TasksCompanion taskInsert(const std::string& id, const std::string& presetId,
                                 int64_t createdAt, int64_t position = 0) {
    return TasksCompanion::insert(id, presetId, "Task " + id, createdAt, createdAt,
                                  TasksInsertOptions{.position = position});
}

inline SchedulesCompanion scheduleInsert(const std::string& id, const std::string& presetId) {
    return SchedulesCompanion::insert(id, presetId, 31, 540, 1000, 1000);
}

}  // namespace quill::data::testing
