#include "platform/secret_store.h"

#include "engine/json.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace quill::platform {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

Json readSecretsFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) return Json::object();
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("The secrets file cannot be read");
    }
    const QByteArray text = file.readAll();
    auto json = json::parse(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    if (!json || !json->is_object()) return Json::object();
    return *json;
}

void writeSecretsFile(const QString& path, const Json& secrets) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The temporary file is made owner-only before a byte of a secret goes in; the
    // rename keeps its mode.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly)) {
        throw std::runtime_error("The secrets file cannot be written");
    }
    const std::string text = json::dump(secrets);
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) throw std::runtime_error("The secrets file cannot be written");
}

// Whether a failed keychain job means that no Secret Service answered, so the
// fallback store is used instead.
bool noServiceAnswered(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoBackendAvailable:
        case QKeychain::OtherError:
        case QKeychain::NotImplemented:
            return true;
        case QKeychain::NoError:
        case QKeychain::EntryNotFound:
        case QKeychain::CouldNotDeleteEntry:
        case QKeychain::AccessDeniedByUser:
        case QKeychain::AccessDenied:
            return false;
    }
    return false;
}

// Starts the job and waits for it to finish; a job may finish inside start().
QCoro::Task<> run(QKeychain::Job* job) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [done] { *done = true; });
    job->start();
    if (!*done) co_await qCoro(job, &QKeychain::Job::finished);
}

}  // namespace

FileSecretStore::FileSecretStore(QString filePath) : m_filePath(std::move(filePath)) {}

QCoro::Task<std::optional<std::string>> FileSecretStore::read(QString key) {
    const Json secrets = readSecretsFile(m_filePath);
    const auto it = secrets.find(key.toStdString());
    if (it == secrets.end() || !it->is_string()) co_return std::nullopt;
    // Values are kept as base64, so any bytes survive the JSON text.
    const QByteArray text = QByteArray::fromStdString(it->get<std::string>());
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) co_return std::nullopt;
    co_return decoded.decoded.toStdString();
}

QCoro::Task<> FileSecretStore::write(QString key, std::optional<std::string> value) {
    Json secrets = readSecretsFile(m_filePath);
    const std::string name = key.toStdString();
    if (value) {
        secrets[name] = QByteArray::fromStdString(*value).toBase64().toStdString();
    } else {
        if (!secrets.contains(name)) co_return;
        secrets.erase(name);
    }
    writeSecretsFile(m_filePath, secrets);
    co_return;
}

KeychainSecretStore::KeychainSecretStore(QString service, std::shared_ptr<SecretStore> fallback)
    : m_service(std::move(service)), m_fallback(std::move(fallback)) {}

QCoro::Task<std::optional<std::string>> KeychainSecretStore::read(QString key) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    co_await run(job.get());
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError) co_return job->binaryData().toStdString();
    if (error == QKeychain::EntryNotFound || noServiceAnswered(error)) {
        co_return co_await m_fallback->read(key);
    }
    throw std::runtime_error("The Secret Service refused to read a secret");
}

QCoro::Task<> KeychainSecretStore::write(QString key, std::optional<std::string> value) {
    std::unique_ptr<QKeychain::Job> job;
    if (value) {
        auto writeJob = std::make_unique<QKeychain::WritePasswordJob>(m_service);
        writeJob->setBinaryData(QByteArray::fromStdString(*value));
        job = std::move(writeJob);
    } else {
        job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    }
    job->setAutoDelete(false);
    job->setKey(key);
    co_await run(job.get());
    const QKeychain::Error error = job->error();
    if (noServiceAnswered(error)) {
        co_await m_fallback->write(key, value);
        co_return;
    }
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        throw std::runtime_error("The Secret Service refused to store a secret");
    }
    // The Secret Service holds it now; no copy stays behind in the file.
    co_await m_fallback->write(key, std::nullopt);
}

QString defaultSecretsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("secrets.json"));
}

}  // namespace quill::platform
