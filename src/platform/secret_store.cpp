#include "platform/secret_store.h"

#include "engine/json.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

#include <memory>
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

// The bus names under which a desktop keeps its keychain service.
const QStringList& keychainServiceNames() {
    static const QStringList names{
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
        QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};
    return names;
}

// The names of the bus's method `method` ("ListNames", "ListActivatableNames"); none
// when the bus does not answer with a list.
QCoro::Task<std::optional<QStringList>> busNames(QDBusConnection bus, QString method) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call));
    if (!watcher->isFinished()) co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError()) co_return std::nullopt;
    co_return reply.value();
}

// Whether the session bus has a keychain service: one runs, or the bus can start
// one. Without a session bus, none. A bus that does not say counts as having one,
// so a secret is never put in the file on a guess.
QCoro::Task<bool> keychainServiceOnBus() {
    // A connection of its own to the bus the environment names now, so that a
    // connection made earlier to another bus is not asked.
    static int serial = 0;
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QString name =
        address.isEmpty() ? QString() : QStringLiteral("quill-keychain-check-%1").arg(++serial);
    QDBusConnection bus =
        name.isEmpty() ? QDBusConnection::sessionBus()
                       : QDBusConnection::connectToBus(QString::fromLocal8Bit(address), name);
    struct Close {
        QString name;
        ~Close() {
            if (!name.isEmpty()) QDBusConnection::disconnectFromBus(name);
        }
    } close{name};
    if (!bus.isConnected()) co_return false;
    static const QStringList methods{QStringLiteral("ListNames"),
                                     QStringLiteral("ListActivatableNames")};
    for (const QString& method : methods) {
        const std::optional<QStringList> names = co_await busNames(bus, method);
        if (!names) co_return true;
        for (const QString& service : keychainServiceNames()) {
            if (names->contains(service)) co_return true;
        }
    }
    co_return false;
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

namespace {

// One job of QtKeychain, answered as a KeychainSecretStore::JobResult.
QCoro::Task<KeychainSecretStore::JobResult> keychainJob(QString service, QString key, bool write,
                                                        std::optional<std::string> value) {
    using End = KeychainSecretStore::JobEnd;
    std::unique_ptr<QKeychain::Job> job;
    QKeychain::ReadPasswordJob* reading = nullptr;
    if (!write) {
        auto readJob = std::make_unique<QKeychain::ReadPasswordJob>(service);
        reading = readJob.get();
        job = std::move(readJob);
    } else if (value) {
        auto writeJob = std::make_unique<QKeychain::WritePasswordJob>(service);
        writeJob->setBinaryData(QByteArray::fromStdString(*value));
        job = std::move(writeJob);
    } else {
        job = std::make_unique<QKeychain::DeletePasswordJob>(service);
    }
    job->setAutoDelete(false);
    job->setKey(key);
    co_await run(job.get());
    KeychainSecretStore::JobResult result;
    switch (job->error()) {
        case QKeychain::NoError:
            result.end = End::done;
            if (reading) result.value = reading->binaryData().toStdString();
            co_return result;
        case QKeychain::EntryNotFound:
            result.end = End::missing;
            co_return result;
        case QKeychain::CouldNotDeleteEntry:
        case QKeychain::AccessDeniedByUser:
        case QKeychain::AccessDenied:
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
        case QKeychain::OtherError:
            break;
    }
    result.end = End::failed;
    co_return result;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::shared_ptr<SecretStore> fallback,
                                         Jobs jobs)
    : m_service(std::move(service)), m_fallback(std::move(fallback)), m_jobs(std::move(jobs)) {
    if (!m_jobs) m_jobs = keychainJob;
}

QCoro::Task<std::optional<std::string>> KeychainSecretStore::read(QString key) {
    const JobResult result = co_await m_jobs(m_service, key, false, std::nullopt);
    if (result.end == JobEnd::done) co_return result.value;
    // A failure leaves the secret to the file only where no keychain service is there.
    bool fallBack = result.end == JobEnd::missing;
    if (!fallBack) fallBack = !co_await keychainServiceOnBus();
    if (fallBack) co_return co_await m_fallback->read(key);
    throw SecretStoreRefused("The keychain service refused to read a secret");
}

QCoro::Task<> KeychainSecretStore::write(QString key, std::optional<std::string> value) {
    const JobResult result = co_await m_jobs(m_service, key, true, value);
    if (result.end == JobEnd::failed) {
        const bool serviceThere = co_await keychainServiceOnBus();
        if (serviceThere)
            throw SecretStoreRefused("The keychain service refused to store a secret");
        co_await m_fallback->write(key, value);
        co_return;
    }
    // The Secret Service holds it now; no copy stays behind in the file.
    co_await m_fallback->write(key, std::nullopt);
}

QString defaultSecretsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("secrets.json"));
}

}  // namespace quill::platform
