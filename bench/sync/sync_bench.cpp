#include "../profile_rows.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/sync.h"
#include "cloud/sync_rows.h"
#include "cloud/task_key.h"
#include "data/db.h"
#include "data/sql_transaction.h"
#include "data/sync_store.h"

#include "api_server/test_api_server.h"
#include "platform/event_loop_timers.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>

// The sync of a heavy user's profile (10,000 sessions and 200 presets) against the
// test server, which runs on a thread of its own so that the figures of this thread
// are the program's: the whole first sync, a sync with nothing to send, and the
// parts it is made of. "longest_stall_ms" is the longest time this thread went
// without turning its event loop while a sync ran (a 1 ms timer measures it), and
// "stalls_over_16ms" how many such gaps were longer than a frame, per sync; on a
// loaded machine both also count the time the system gave to other programs.
namespace {

using namespace quill;
using namespace quill::data;

constexpr int kSessions = 10000;
constexpr int kPresets = 200;

void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

template <class T>
T run(QCoro::Task<T> task) {
    std::exception_ptr failure;
    std::optional<T> value;
    bool done = false;
    auto wrapper = [](QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* failure,
                      bool* done) -> QCoro::Task<> {
        try {
            value->emplace(co_await std::move(task));
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    };
    auto running = wrapper(std::move(task), &value, &failure, &done);
    spinUntil([&] { return done; });
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
}

template <class T>
T await(QFuture<T> future) {
    auto task = [](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(std::move(future));
    return run(std::move(task));
}
void awaitVoid(QFuture<void> future) {
    auto task = [](QFuture<void> f) -> QCoro::Task<int> {
        co_await f;
        co_return 0;
    }(std::move(future));
    run(std::move(task));
}

using quill::bench::documentText;
using quill::bench::logText;

// The test server on a thread of its own.
class ServerThread {
public:
    ServerThread() {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        call([this] { m_server = std::make_unique<apitest::TestApiServer>(); });
    }
    ~ServerThread() {
        call([this] { m_server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    void call(const std::function<void()>& work) {
        QMetaObject::invokeMethod(&m_anchor, work, Qt::BlockingQueuedConnection);
    }
    QString base() {
        QString out;
        call([&] { out = m_server->base(); });
        return out;
    }
    std::string emailToken(const std::string& email) {
        std::string out;
        call([&] { out = m_server->model().issueEmailToken(email); });
        return out;
    }

private:
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<apitest::TestApiServer> m_server;
};

// The gaps between two turns of this thread's event loop during syncs.
struct Stalls {
    double longestMs = 0;
    int overAFrame = 0;
    int syncs = 0;

    void add(double ms) {
        longestMs = std::max(longestMs, ms);
        if (ms > 16.0) ++overAFrame;
    }
    void report(benchmark::State& state) const {
        state.counters["longest_stall_ms"] = longestMs;
        state.counters["stalls_over_16ms"] = syncs ? static_cast<double>(overAFrame) / syncs : 0;
    }
};

// A profile with the heavy user's rows, every row dirty, and a client signed into a
// fresh account of the server.
struct Profile {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    platform::EventLoopTimers timers;
    cloud::ApiClientPtr api;
    std::shared_ptr<cloud::TaskKeyStore> keys = std::make_shared<cloud::MemoryTaskKeyStore>();

    Profile(ServerThread& server, int account) {
        db = std::make_shared<AppDatabase>(AppDatabase::Options{.supportFolder = dir.path()});
        awaitVoid(db->sql().run<void>([](SqlConnection& c) {
            SqlTransaction transaction(c);
            GeneratedAppDatabase tables;
            for (int i = 0; i < kPresets; ++i) {
                ColumnMap columns = PresetsCompanion::insert("preset-" + std::to_string(i),
                                                             "Preset " + std::to_string(i),
                                                             documentText(i), 1000, 1000 + i)
                                        .toColumns();
                c.write(tables.presets.upsertStatement(columns), tables.presets.bindings(columns),
                        "presets");
            }
            const std::string log = logText();
            for (int i = 0; i < kSessions; ++i) {
                ColumnMap columns =
                    SessionsCompanion::insert(
                        "session-" + std::to_string(i), "Preset", documentText(i % kPresets),
                        1.6e9 + i * 3600.0, log, "done", 1000,
                        SessionsInsertOptions{.endedAt = 1.6e9 + i * 3600.0 + 1500.0})
                        .toColumns();
                c.write(tables.sessions.upsertStatement(columns), tables.sessions.bindings(columns),
                        "sessions");
            }
            transaction.commit();
        }));
        api = std::make_shared<cloud::ApiClient>(server.base(),
                                                 std::make_shared<cloud::MemoryTokenStore>(),
                                                 std::make_shared<cloud::NetworkTransport>(timers));
        const std::string token = server.emailToken("user" + std::to_string(account) + "@x.org");
        run(api->signIn("/auth/email/verify", Json{{"token", token}}));
    }

    cloud::SyncResult sync(Stalls* stalls) {
        cloud::SyncService service(db, api, keys, [] { return 1.7e9; });
        QElapsedTimer gap;
        gap.start();
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            stalls->add(static_cast<double>(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        probe.start();
        cloud::SyncResult result = run(service.sync());
        probe.stop();
        ++stalls->syncs;
        return result;
    }
};

ServerThread& server() {
    static ServerThread thread;
    return thread;
}

// The first sync of the profile: every row goes up, in batches of 100 sessions.
void BM_FirstSyncOfAHeavyProfile(benchmark::State& state) {
    int account = 0;
    Stalls stalls;
    for (auto _ : state) {
        state.PauseTiming();
        auto profile = std::make_unique<Profile>(server(), ++account);
        state.ResumeTiming();
        profile->sync(&stalls);
        state.PauseTiming();
        profile.reset();
        state.ResumeTiming();
    }
    stalls.report(state);
}
BENCHMARK(BM_FirstSyncOfAHeavyProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A sync with nothing to send: one request with four empty lists.
void BM_SyncWithNothingToSend(benchmark::State& state) {
    Profile profile(server(), 1000);
    Stalls first;
    profile.sync(&first);
    Stalls stalls;
    for (auto _ : state) profile.sync(&stalls);
    stalls.report(state);
}
BENCHMARK(BM_SyncWithNothingToSend)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Where the first sync's time goes, part by part, on the same rows: the store's
// work on its worker (the dirty ids once, then one page of rows per request), the
// encoding of a page on this thread, and marking a page clean.
void BM_ReadTheDirtyIds(benchmark::State& state) {
    Profile profile(server(), 2000);
    for (auto _ : state) {
        auto ids = await(dirtySessionIds(*profile.db));
        benchmark::DoNotOptimize(ids);
    }
}
BENCHMARK(BM_ReadTheDirtyIds)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_ReadAPageOfSessions(benchmark::State& state) {
    Profile profile(server(), 2500);
    std::vector<std::string> ids;
    for (int i = 0; i < cloud::SyncService::kBatchSize; ++i)
        ids.push_back("session-" + std::to_string(i * 97));
    for (auto _ : state) {
        auto rows = await(sessionsWithIds(*profile.db, ids));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReadAPageOfSessions)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_EncodeABatchOfSessions(benchmark::State& state) {
    Profile profile(server(), 3000);
    std::vector<std::string> ids;
    for (int i = 0; i < 100; ++i) ids.push_back("session-" + std::to_string(i));
    const auto sessions = await(sessionsWithIds(*profile.db, ids));
    for (auto _ : state) {
        Json list = Json::array();
        for (int i = 0; i < 100; ++i)
            list.push_back(cloud::syncrows::encodeSession(sessions[i], "d"));
        benchmark::DoNotOptimize(json::dump(list));
    }
}
BENCHMARK(BM_EncodeABatchOfSessions)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_MarkABatchOfSessionsClean(benchmark::State& state) {
    Profile profile(server(), 4000);
    std::vector<CleanMark> marks;
    for (int i = 0; i < 100; ++i) marks.push_back({"session-" + std::to_string(i), 0});
    for (auto _ : state) awaitVoid(markSessionsClean(*profile.db, marks));
}
BENCHMARK(BM_MarkABatchOfSessionsClean)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
