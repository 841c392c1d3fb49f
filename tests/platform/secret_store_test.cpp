#include "platform/secret_store.h"
#include "platform/wait_task.h"

#include "platform/private_bus.h"

#include <QCoroTask>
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
    // A session bus on which no Secret Service runs or can be started.
    PrivateBus bus(false);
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

}  // namespace
}  // namespace quill::platform
