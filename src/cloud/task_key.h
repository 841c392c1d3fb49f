#pragma once

#include "engine/json.h"
#include "platform/state.h"

#include <QByteArray>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quill::platform {
class SecretStore;
}

// The key that seals task titles while a task lock is in force, where it is kept,
// and the sealed text form: "e1:" followed by base64url without padding of a
// 12-byte nonce, the AES-256-GCM ciphertext of the UTF-8 title and the 16-byte tag.
namespace quill::cloud {

// The 32 key bytes and the salt text of the lock they belong to; a key belongs to
// the lock in force exactly when its salt equals that lock's salt. Immutable.
struct TaskKey {
    std::string salt;
    QByteArray bytes;

    bool operator==(const TaskKey&) const = default;
};

// The lock as the server keeps it: the PBKDF2-HMAC-SHA256 iteration count, the
// salt (16 random bytes in base64url without padding; it also names the lock) and
// the check phrase sealed under the lock's key. Immutable.
struct TaskLock {
    int64_t iterations = 0;
    std::string salt;
    std::string check;

    bool operator==(const TaskLock&) const = default;

    // Reads "iterations" (a number taken as a whole number), "salt" and "check".
    // Throws BadReplyError for a missing member, a member of another type, and for
    // a lock that no key may be derived from (taskLockUsable).
    static TaskLock fromJson(const Json& json);
    // {"kdf": "pbkdf2-sha256", "iterations", "salt", "check"} in this order.
    Json toJson() const;
};

// The iteration count of every new lock, and the counts a lock read from elsewhere
// may carry: fewer would make a weak key, more would keep the worker busy for
// minutes.
inline constexpr int64_t kTaskLockIterations = 210000;
inline constexpr int64_t kTaskLockMinIterations = 100000;
inline constexpr int64_t kTaskLockMaxIterations = 10000000;

// Whether a key may be derived from the lock: its iteration count lies within the
// bounds above and its salt is non-empty base64url without padding.
bool taskLockUsable(const TaskLock& lock);

// A new lock and its key.
struct NewTaskLock {
    TaskLock lock;
    TaskKey key;
};

// Makes a lock with a fresh random salt and 210000 iterations, derives its key and
// seals the check phrase with it. The derivation runs on a worker thread; the
// answer comes back on the calling (UI) thread. Throws std::runtime_error when the
// random source or the cipher fails.
QCoro::Task<NewTaskLock> newLock(std::string passphrase);
// The key that the passphrase gives for the lock, right or wrong, derived on a
// worker thread. Throws std::invalid_argument, without deriving anything, for a
// lock that is not taskLockUsable.
QCoro::Task<TaskKey> deriveKey(std::string passphrase, TaskLock lock);
// The key when the passphrase opens the lock (its check opens to the check
// phrase), else none; as deriveKey for a lock that is not usable.
QCoro::Task<std::optional<TaskKey>> unlock(std::string passphrase, TaskLock lock);

// Where this device keeps the task key between runs.
class TaskKeyStore {
public:
    virtual ~TaskKeyStore() = default;
    // The stored key, or none (also for an entry that does not read as a key).
    virtual QCoro::Task<std::optional<TaskKey>> read() = 0;
    // Stores the key; none deletes it.
    virtual QCoro::Task<> write(std::optional<TaskKey> key) = 0;
};

// A key in memory, gone with the process (tests, and builds without a store).
class MemoryTaskKeyStore final : public TaskKeyStore {
public:
    QCoro::Task<std::optional<TaskKey>> read() override;
    QCoro::Task<> write(std::optional<TaskKey> key) override;

private:
    std::optional<TaskKey> m_key;
};

// The key in the protected store under "task_key": the salt text, ".", and the
// key bytes in base64url without padding. Failures of the store reach the caller.
class SecureTaskKeyStore final : public TaskKeyStore {
public:
    explicit SecureTaskKeyStore(std::shared_ptr<platform::SecretStore> secrets);

    QCoro::Task<std::optional<TaskKey>> read() override;
    QCoro::Task<> write(std::optional<TaskKey> key) override;

private:
    std::shared_ptr<platform::SecretStore> m_secrets;
};

// Whether the text is sealed: it starts with "e1:" (case-sensitive).
bool isSealed(const std::string& text);
// The title sealed under the key with a fresh random nonce. Throws
// std::runtime_error when the cipher fails. Any thread.
std::string seal(const TaskKey& key, const std::string& text);
// The plain text of a sealed text, or none when it is not sealed, is damaged, does
// not open with the key or is not UTF-8. Never throws. Any thread.
std::optional<std::string> open(const TaskKey& key, const std::string& text);

// The task key store of the process: in memory unless start-up binds the
// protected one (secureTaskKeyBinding).
extern const platform::Provider<std::shared_ptr<TaskKeyStore>> taskKeyStoreProvider;
platform::Override secureTaskKeyBinding();

}  // namespace quill::cloud
