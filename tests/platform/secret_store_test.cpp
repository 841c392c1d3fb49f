#include "platform/secret_store.h"
#include "platform/wait_task.h"

#include "platform/private_bus.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quill::platform {
namespace {

// The file's permission bits.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

class SecretStoreTest : public ::testing::Test {
protected:
    template <typename T>
    static T run(QCoro::Task<T> task) {
        return platform::waitTask(std::move(task));
    }

    QTemporaryDir folder;
    // In a folder that does not exist yet.
    QString file = folder.filePath(QStringLiteral("support/secrets.json"));
};

TEST_F(SecretStoreTest, TheFileKeepsSecretsReadableOnlyByTheUser) {
    FileSecretStore store(file);
    EXPECT_FALSE(run(store.read("refresh_token")).has_value());
    run(store.write("refresh_token", std::string("r-1")));
    run(store.write("task_key", std::string("k\x01\xff")));
    EXPECT_EQ(run(store.read("refresh_token")), "r-1");
    EXPECT_EQ(run(store.read("task_key")), std::string("k\x01\xff"));
    EXPECT_EQ(modeOf(file), 0600u);

    run(store.write("refresh_token", std::nullopt));
    EXPECT_FALSE(run(store.read("refresh_token")).has_value());
    EXPECT_EQ(run(store.read("task_key")), std::string("k\x01\xff"));
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(SecretStoreTest, DeletingFromNoFileMakesNoFileAndABrokenFileReadsEmpty) {
    FileSecretStore store(file);
    run(store.write("refresh_token", std::nullopt));
    EXPECT_FALSE(QFile::exists(file));

    run(store.write("refresh_token", std::string("r-1")));
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{not json");
    broken.close();
    EXPECT_FALSE(run(store.read("refresh_token")).has_value());
    run(store.write("refresh_token", std::string("r-2")));
    EXPECT_EQ(run(store.read("refresh_token")), "r-2");
}

TEST_F(SecretStoreTest, WithoutASecretServiceTheKeychainStoreUsesTheFile) {
    // A session bus on which no Secret Service runs or can be started. The keychain
    // library reaches it through the process's shared session connection, which
    // ends the program (SIGTERM) once its bus goes away: this bus lasts as long as
    // the program, so the tests after this one run.
    static PrivateBus& bus = *new PrivateBus(false);
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    auto fallback = std::make_shared<FileSecretStore>(file);
    KeychainSecretStore store(QStringLiteral("quillmere-test"), fallback);

    EXPECT_FALSE(run(store.read("refresh_token")).has_value());
    run(store.write("refresh_token", std::string("r-1")));
    EXPECT_EQ(run(store.read("refresh_token")), "r-1");
    EXPECT_EQ(run(fallback->read("refresh_token")), "r-1");
    run(store.write("refresh_token", std::nullopt));
    EXPECT_FALSE(run(store.read("refresh_token")).has_value());
}

struct RefusalCase {
    const char* name;
    // Whether the bus has a Secret Service at all.
    bool serviceThere;
};

class KeychainRefusalTest : public SecretStoreTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

// Every keychain job fails, as QtKeychain reports a keyring whose unlock or
// creation prompt was cancelled, or one whose collection stays locked (OtherError).
TEST_P(KeychainRefusalTest, OnlyABusWithoutASecretServiceLeavesSecretsToTheFile) {
    const RefusalCase& c = GetParam();
    PrivateBus bus(false);
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection keyring = bus.connect(QStringLiteral("keyring"));
    if (c.serviceThere) {
        ASSERT_TRUE(keyring.registerService(QStringLiteral("org.freedesktop.secrets")));
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    auto fallback = std::make_shared<FileSecretStore>(file);
    int jobs = 0;
    KeychainSecretStore store(
        QStringLiteral("quillmere-test"), fallback,
        [&jobs](QString, QString, bool,
                std::optional<std::string>) -> QCoro::Task<KeychainSecretStore::JobResult> {
            ++jobs;
            KeychainSecretStore::JobResult failed;  // the default end: failed
            co_return failed;
        });

    if (c.serviceThere) {
        EXPECT_THROW(run(store.write("refresh_token", std::string("r-1"))), SecretStoreRefused);
        EXPECT_THROW(run(store.write("task_key", std::string("k.1"))), SecretStoreRefused);
        EXPECT_THROW(run(store.read("refresh_token")), SecretStoreRefused);
        EXPECT_FALSE(QFile::exists(file));
    } else {
        run(store.write("refresh_token", std::string("r-1")));
        EXPECT_EQ(run(store.read("refresh_token")), "r-1");
        EXPECT_EQ(run(fallback->read("refresh_token")), "r-1");
    }
    EXPECT_EQ(jobs, c.serviceThere ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(Buses, KeychainRefusalTest,
                         ::testing::Values(RefusalCase{"secret_service_refuses", true},
                                           RefusalCase{"no_secret_service", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quill::platform
