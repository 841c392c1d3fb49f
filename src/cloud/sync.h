#pragma once

#include "cloud/api.h"
#include "cloud/task_key.h"
#include "data/db.h"
#include "state/core_providers.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

// One full exchange of the four synced tables (presets, sessions, schedules,
// tasks) with the server's POST "/sync".
namespace quill::cloud {

// What a sync did. Immutable.
struct SyncResult {
    // Distinct row ids the server did not take (listed as rejected, or left out
    // after a 413 at a batch of one); those rows stay dirty.
    int skipped = 0;
    // Every session id the server sent.
    std::set<std::string> sessionIds;
    // A schedule arrived that is new and live, or that differs from the stored one
    // in what it plans.
    bool schedulesChanged = false;

    bool operator==(const SyncResult&) const = default;
};

// A sync let go of by its caller (see SyncService::stopWhen): it stopped before its
// next write or request.
class SyncStopped : public std::runtime_error {
public:
    SyncStopped() : std::runtime_error("The sync was stopped") {}
};

// Sends every dirty row in batches (100 rows of each table, halved after each
// 413 down to 1, where the rows of that batch are skipped; a 413 to a request
// without rows ends the sync with that ApiException), pulls in the same
// requests what changed on the server since the stored cursor, merges it by the
// last writer ("updatedAt"; ties go to the server), marks what the server took as
// clean where the row has not changed since, stores the cursor after every
// exchange and "lastSync" at the end. A reply with "more" whose cursor did not move,
// and a sync past kMaxRequests requests, end it with a BadReplyError. While a task
// lock is in force, titles go up sealed with the key of that lock, and no task goes
// up without that key; a title that is still sealed goes up only while it opens with
// the held key.
//
// Make one for each sync and keep it until sync() ends. Failures: the client's
// ApiException (other than 413), TransportError and BadReplyError (a reply without
// a required member or with one of the wrong type, a received row that does not
// read), the store's DbError. What was applied, marked clean and stored as the
// cursor before a failure stays. UI thread; the store's work runs on its worker.
class SyncService {
public:
    static constexpr int kBatchSize = 100;
    // The most requests one sync sends; a sync that would go on past them ends with
    // a BadReplyError, and the next sync resumes from the stored cursor.
    static constexpr int kMaxRequests = 1000;

    SyncService(std::shared_ptr<data::AppDatabase> db, ApiClientPtr api,
                std::shared_ptr<TaskKeyStore> keyStore, state::ClockFn clock);

    QCoro::Task<SyncResult> sync();
    // From the moment `stopped` answers true, the sync sends nothing and writes
    // nothing more (rows, clean marks, cursor, lock, key) and fails with SyncStopped
    // at its next step. Asked right before each write and each request.
    void stopWhen(std::function<bool()> stopped) { m_stopped = std::move(stopped); }
    // Replaces kMaxRequests for this service (tests use a small bound).
    void limitRequests(int requests) { m_maxRequests = requests; }
    // This installation's id (see cloud/device_id.h).
    QCoro::Task<std::string> deviceId();

    // The two time conversions of the wire (see cloud/sync_rows.h).
    static std::string iso(int64_t ms);
    static int64_t ms(const std::string& text);

private:
    struct Exchange;

    QCoro::Task<> apply(const Json& reply, Exchange& exchange);
    QCoro::Task<> hearLock(std::optional<std::string> lock);
    bool keyFitsLock() const;
    // Throws SyncStopped once the caller let go of this sync.
    void goOn() const;

    std::shared_ptr<data::AppDatabase> m_db;
    ApiClientPtr m_api;
    std::shared_ptr<TaskKeyStore> m_keyStore;
    state::ClockFn m_clock;
    std::optional<std::string> m_taskLock;
    std::optional<TaskKey> m_key;
    std::function<bool()> m_stopped;
    int m_maxRequests = kMaxRequests;
};

}  // namespace quill::cloud
