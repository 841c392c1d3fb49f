#pragma once

#include "cloud/task_key.h"
#include "platform/state.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

// The task lock of the signed-in account as this device sees it, and the steps
// that set, change, stop and unlock it against the server, the key store, the
// settings and the task rows.
namespace quill::data {
class AppDatabase;
}

namespace quill::cloud {

// The lock on the server (none when titles are not locked) and the key this
// device holds (none when it holds none). Immutable.
struct TaskLockState {
    std::optional<TaskLock> lock;
    std::optional<TaskKey> key;

    bool operator==(const TaskLockState&) const = default;
    // Whether this device holds the key of the lock in force.
    bool keyHeld() const { return lock && key && key->salt == lock->salt; }
};

// GET /me/task-lock read with TaskLock::fromJson, then the stored key. Any failure
// (offline, signed out, a server error, a lock that cannot be used) makes the
// entry an error; disposed when nothing watches it, so every visit asks again.
extern const platform::FutureProvider<TaskLockState> taskLockStateProvider;

// The steps of the task lock screen. Each runs on the UI thread, sends its request
// first and changes nothing here when that fails (the failure reaches the caller
// unchanged). The passphrase is used to derive the key and is kept nowhere.
class TaskLockActions {
public:
    explicit TaskLockActions(platform::ProviderContainer& container) : m_container(&container) {}

    // A new lock from the passphrase: PUT /me/task-lock, then every task goes up
    // again sealed under the new key.
    QCoro::Task<> lock(std::string passphrase);
    // True when the passphrase opens `lock`: then the key is stored, the setting
    // "taskLock" names the lock, every sealed local title that opens is stored
    // plain, and the sync runs. False changes nothing.
    QCoro::Task<bool> unlockWith(std::string passphrase, TaskLock lock);
    // DELETE /me/task-lock, then every task goes up again plain.
    QCoro::Task<> stop();

private:
    QCoro::Task<> resend(std::optional<TaskKey> key);

    platform::ProviderContainer* m_container;
};

// Makes the task lock this device holds (the setting "taskLock" and the stored task
// key) that of `accountId`, as it signs in. The lock and key belong to the account
// that was signed in when they were set, recorded as "taskLockAccount": for that
// account they stay as they are; for any other (or when no owner is recorded while
// a lock is named) "taskLock" is emptied and the key deleted, so nothing sealed
// under another account's key goes up to this one. Fails with the store's error; a
// key store that cannot delete leaves the key, which then fits no lock of this
// account. UI thread.
QCoro::Task<> claimTaskLock(std::shared_ptr<data::AppDatabase> db,
                            std::shared_ptr<TaskKeyStore> keys, std::string accountId);

inline const platform::Provider<std::shared_ptr<TaskLockActions>> taskLockActionsProvider{
    [](platform::Ref& ref) { return std::make_shared<TaskLockActions>(ref.container()); },
    {.name = "taskLockActionsProvider"}};

}  // namespace quill::cloud
