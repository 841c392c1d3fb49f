/*
 * Keeps the server's task lock, the stored key, the lock setting and the local task rows in step.
 * Locking and stopping send their request first and then share resend, which replaces the key and
 * the setting, marks the tasks for sending and syncs. Unlocking makes no lock request: it proves
 * the passphrase against the given lock, stores the key and opens sealed titles. At sign-in,
 * claimTaskLock drops a lock and key that were recorded for another account.
 */
#include "cloud/task_lock.h"

#include "cloud/account_notifier.h"
#include "cloud/api.h"
#include "cloud/endpoints.h"
#include "cloud/sync_notifier.h"
#include "cloud/wire.h"
#include "state/core_providers.h"

#include <cmath>
#include <memory>
#include <vector>

namespace quill::cloud {

namespace {

// The settings key naming the lock whose key this device holds ("" for none).
constexpr const char* kTaskLockSetting = "taskLock";
// The id of the account that the lock setting and the stored key belong to.
constexpr const char* kTaskLockAccountSetting = "taskLockAccount";

// The Ref is taken by value so that it lives in the coroutine's own frame across the waits.
QCoro::Task<TaskLockState> stateOf(platform::Ref ref) {
    // Watched before the first wait, so a sign-in or a sign-out asks again.
    ref.watch(accountProvider);
    const ApiClientPtr api = ref.watch(apiProvider);
    const std::shared_ptr<TaskKeyStore> keys = ref.watch(taskKeyStoreProvider);
    const wire::Request request(endpoints::taskLock);
    const std::optional<Json> reply = co_await request.send(*api);
    TaskLockState state;
    if (const std::optional<Json> lock = wire::optObject(wire::object(reply), "lock"))
        state.lock = TaskLock::fromJson(*lock);
    // The key is read even when there is no lock, and may belong to an older one; keyHeld compares
    // the salts to tell.
    state.key = co_await keys->read();
    co_return state;
}

}  // namespace

const platform::FutureProvider<TaskLockState> taskLockStateProvider{
    [](platform::Ref& ref) { return stateOf(ref); },
    {.name = "taskLockStateProvider", .autoDispose = true, .retry = platform::RetryPolicy::none()}};

QCoro::Task<> TaskLockActions::lock(std::string passphrase) {
    platform::ProviderContainer* container = m_container;
    const NewTaskLock made = co_await newLock(std::move(passphrase));
    const ApiClientPtr api = container->read(apiProvider);
    const wire::Request request(endpoints::setTaskLock);
    const Json body = made.lock.toJson();
    // If this throws, resend is not reached, so key, setting and rows stay as they were.
    co_await request.send(*api, body);
    co_await resend(made.key);
}

QCoro::Task<bool> TaskLockActions::unlockWith(std::string passphrase, TaskLock lock) {
    // Held in the frame so that the steps after the waits need no member of this object.
    platform::ProviderContainer* container = m_container;
    const std::optional<TaskKey> key = co_await unlock(std::move(passphrase), lock);
    if (!key) co_return false;
    const auto keys = container->read(taskKeyStoreProvider);
    // The key goes in before the setting that names its lock, so a failed write here does not
    // leave the setting naming a key that was not stored.
    co_await keys->write(key);
    const auto db = container->read(state::databaseProvider);
    co_await db->writeSetting(kTaskLockSetting, lock.salt);
    const std::vector<data::TaskRow> tasks = co_await db->allTasks();
    for (const data::TaskRow& task : tasks) {
        if (!isSealed(task.title)) continue;
        // A title that does not open with this key stays sealed in its row, and the loop goes on.
        if (std::optional<std::string> plain = open(*key, task.title))
            co_await db->setTaskTitle(task.id, std::move(*plain));
    }
    co_await container->read(syncProvider.notifier()).syncNow();
    co_return true;
}

QCoro::Task<> TaskLockActions::stop() {
    const ApiClientPtr api = m_container->read(apiProvider);
    const wire::Request request(endpoints::deleteTaskLock);
    co_await request.send(*api);
    co_await resend(std::nullopt);
}

QCoro::Task<> TaskLockActions::resend(std::optional<TaskKey> key) {
    platform::ProviderContainer* container = m_container;
    // Read before the key is moved away below. Without a key it is empty, which records that no
    // lock is held.
    const std::string salt = key ? key->salt : std::string();
    const auto keys = container->read(taskKeyStoreProvider);
    co_await keys->write(std::move(key));
    const auto db = container->read(state::databaseProvider);
    co_await db->writeSetting(kTaskLockSetting, salt);
    const double now = container->read(state::clockProvider)();
    // The clock's seconds are rounded to a whole second and then turned into milliseconds: 12.6
    // becomes 13, then 13000.
    co_await db->resendAllTasks(static_cast<int64_t>(std::llround(now)) * 1000);
    co_await container->read(syncProvider.notifier()).syncNow();
}

QCoro::Task<> claimTaskLock(std::shared_ptr<data::AppDatabase> db,
                            std::shared_ptr<TaskKeyStore> keys, std::string accountId) {
    const data::SettingsMap settings = co_await db->readSettings();
    const auto owner = settings.find(kTaskLockAccountSetting);
    if (owner != settings.end() && owner->second == accountId) co_return;
    const auto lock = settings.find(kTaskLockSetting);
    // With neither an owner nor a lock recorded, the key store is left alone.
    const bool named = lock != settings.end() && !lock->second.empty();
    // Kept only for the account that set them: another account's lock would seal
    // this account's titles with a key none of its devices holds.
    if (owner != settings.end() || named) {
        try {
            co_await keys->write(std::nullopt);
        } catch (const std::exception&) {
            // The key stays behind, but without its lock named it is never used.
        }
    }
    // Written after the attempt to delete the key, and also when that attempt failed. If this
    // write fails, the old owner stays recorded and the next claim goes through the same steps
    // again.
    data::SettingsMap writes{{kTaskLockSetting, ""}, {kTaskLockAccountSetting, accountId}};
    co_await db->writeSettings(std::move(writes));
}

}  // namespace quill::cloud
