#pragma once

#include "platform/state.h"

#include <QByteArray>

#include <QCoroTask>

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
