#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// The protected key/value store of secrets (the refresh token, the task key).
//
//     auto store = std::make_shared<KeychainSecretStore>(
//         "quillmere", std::make_shared<FileSecretStore>(folder + "/secrets.json"));
//     co_await store->write("refresh_token", token);
//     std::optional<std::string> token = co_await store->read("refresh_token");
//
// Values are never logged or printed by the stores. UI thread only.
namespace quill::platform {

// The desktop's keychain service is there but did not do what was asked: it refused
// access, its prompt was dismissed, or its collection stayed locked. Nothing was
// stored anywhere else instead.
class SecretStoreRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The value stored under `key`, or none. Throws std::runtime_error when the
    // store cannot be read.
    virtual QCoro::Task<std::optional<std::string>> read(QString key) = 0;
    // Stores `value` under `key`; none deletes the entry. Throws std::runtime_error
    // when the store cannot be written.
    virtual QCoro::Task<> write(QString key, std::optional<std::string> value) = 0;
};

// Secrets in one JSON file that only the user can read or write (mode 0600), each
// value base64-encoded; the folder is made when missing. A file that does not parse
// reads as empty.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString filePath);

    QCoro::Task<std::optional<std::string>> read(QString key) override;
    QCoro::Task<> write(QString key, std::optional<std::string> value) override;

    const QString& filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

// The desktop's Secret Service through QtKeychain, under the service name given.
// Only where the session bus has no keychain service at all (none runs and none can
// be started, or there is no session bus) does the fallback store take the secrets
// instead; a secret stored there is read back from there and removed from there once
// the Secret Service takes it. A keychain service that is there but fails (refused
// access, a dismissed prompt, a locked collection) fails with SecretStoreRefused, and
// the secret goes nowhere else.
class KeychainSecretStore final : public SecretStore {
public:
    // How one keychain job ended: done (with the value read, for a read), no such
    // entry, or any other failure.
    enum class JobEnd { done, missing, failed };
    struct JobResult {
        JobEnd end = JobEnd::failed;
        std::string value;
    };
    // Runs one keychain job for `service`: reads `key` when `write` is false;
    // otherwise stores `value` under it, or deletes it when `value` is none.
    using Jobs = std::function<QCoro::Task<JobResult>(QString service, QString key, bool write,
                                                      std::optional<std::string> value)>;

    // `jobs` empty: QtKeychain's jobs (tests give their own).
    KeychainSecretStore(QString service, std::shared_ptr<SecretStore> fallback, Jobs jobs = {});

    QCoro::Task<std::optional<std::string>> read(QString key) override;
    QCoro::Task<> write(QString key, std::optional<std::string> value) override;

private:
    QString m_service;
    std::shared_ptr<SecretStore> m_fallback;
    Jobs m_jobs;
};

// The secrets file of the application's data folder ("secrets.json").
QString defaultSecretsFile();

}  // namespace quill::platform
