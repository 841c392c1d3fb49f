#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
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
// Where no Secret Service answers, the fallback store takes the secrets instead; a
// secret stored there is read back from there and removed from there once the
// Secret Service takes it. A Secret Service that refuses access is a failure.
class KeychainSecretStore final : public SecretStore {
public:
    KeychainSecretStore(QString service, std::shared_ptr<SecretStore> fallback);

    QCoro::Task<std::optional<std::string>> read(QString key) override;
    QCoro::Task<> write(QString key, std::optional<std::string> value) override;

private:
    QString m_service;
    std::shared_ptr<SecretStore> m_fallback;
};

// The secrets file of the application's data folder ("secrets.json").
QString defaultSecretsFile();

}  // namespace quill::platform
