#include "support/hang_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <memory>

// Starts the real program off screen, in a private home and runtime folder.
namespace {

QProcessEnvironment isolatedEnv(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    return env;
}

// Waits for the first instance to listen for other starts: its socket appears.
bool waitForSocket(const QTemporaryDir& home) {
    const QString sock = home.filePath(QStringLiteral("Harrowdene.Quillmere.Instance.sock"));
    for (int i = 0; i < 200; ++i) {
        if (QFileInfo::exists(sock)) return true;
        QThread::msleep(50);
    }
    return false;
}

TEST(Runner, StartsAndEndsCleanly) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess first;
    first.setProcessEnvironment(isolatedEnv(home));
    first.start(QStringLiteral(QUILL_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(quill::testsupport::kHangMs));
    ASSERT_TRUE(waitForSocket(home)) << first.readAllStandardError().toStdString();

    // A second start hands over to the first and ends with 0.
    QProcess second;
    second.setProcessEnvironment(isolatedEnv(home));
    second.start(QStringLiteral(QUILL_PROGRAM), {QStringLiteral("--at-login")});
    ASSERT_TRUE(second.waitForFinished(quill::testsupport::kHangMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The desktop session ending the program closes its window cleanly.
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(quill::testsupport::kHangMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
}

// What a start that plays no sound and encrypts nothing loads: the application
// library, and not the media libraries, which come with the sound output when a
// sound first plays, nor the cryptography library, which comes when first needed.
TEST(Runner, AStartLoadsNoMediaOrCryptographyLibraries) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess run;
    run.setProcessEnvironment(isolatedEnv(home));
    run.start(QStringLiteral(QUILL_PROGRAM), {});
    ASSERT_TRUE(run.waitForStarted(quill::testsupport::kHangMs));
    const QString mapsPath = QStringLiteral("/proc/%1/maps").arg(run.processId());
    QString loaded;
    for (int i = 0; i < 200 && !loaded.contains(QStringLiteral("data/libapp.so")); ++i) {
        QThread::msleep(50);
        QFile maps(mapsPath);
        if (maps.open(QIODevice::ReadOnly)) loaded = QString::fromUtf8(maps.readAll());
    }
    // Let the start go on to its first screen.
    QThread::msleep(500);
    QFile maps(mapsPath);
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    loaded = QString::fromUtf8(maps.readAll());
    EXPECT_TRUE(loaded.contains(QStringLiteral("data/libapp.so")));
    for (const char* library : {"libQt6Multimedia", "libpulse", "data/libaudio.so", "libcrypto"})
        EXPECT_FALSE(loaded.contains(QString::fromLatin1(library))) << library;
    ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
    ASSERT_TRUE(run.waitForFinished(quill::testsupport::kHangMs));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
}

// Whether the process has `file` open.
bool hasOpen(qint64 pid, const QString& file) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget() == file) return true;
    }
    return false;
}

// The desktop session ends the program while its start still waits on the store
// (another program holds the store's lock): the program ends at once and cleanly,
// and nothing the start left waiting touches what is gone when the program winds
// down.
TEST(Runner, EndsCleanlyWhenTerminatedWhileTheStartWaitsOnTheStore) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath(QStringLiteral("data/Harrowdene/Quillmere"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("larkspen.sqlite"));
    sqlite3* opened = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &opened), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> holder(opened, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(holder.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    QProcess run;
    run.setProcessEnvironment(isolatedEnv(home));
    run.start(QStringLiteral(QUILL_PROGRAM), {});
    ASSERT_TRUE(run.waitForStarted(quill::testsupport::kHangMs));
    // The start reaches the store and waits for its lock.
    bool waits = false;
    for (int i = 0; i < 400 && !waits && run.state() == QProcess::Running; ++i) {
        waits = hasOpen(run.processId(), file);
        if (!waits) QThread::msleep(25);
    }
    ASSERT_TRUE(waits) << run.readAllStandardError().toStdString();

    ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
    ASSERT_TRUE(run.waitForFinished(quill::testsupport::kHangMs));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Sanitizer"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("runtime error"))) << err.toStdString();
}

TEST(Runner, MissingLibraryEndsWithOneAndSaysWhy) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString copy = home.filePath(QStringLiteral("quillmere"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILL_PROGRAM), copy));
    QProcess run;
    run.setProcessEnvironment(isolatedEnv(home));
    run.start(copy, {});
    ASSERT_TRUE(run.waitForFinished(quill::testsupport::kHangMs));
    EXPECT_EQ(run.exitCode(), 1);
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("application library is missing")))
        << err.toStdString();
}

TEST(Runner, BrokenLibraryEndsWithOne) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString copy = home.filePath(QStringLiteral("quillmere"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILL_PROGRAM), copy));
    QDir(home.path()).mkdir(QStringLiteral("data"));
    QFile broken(home.filePath(QStringLiteral("data/libapp.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    QProcess run;
    run.setProcessEnvironment(isolatedEnv(home));
    run.start(copy, {});
    ASSERT_TRUE(run.waitForFinished(quill::testsupport::kHangMs));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(run.readAllStandardError()).contains(QStringLiteral("cannot be loaded")));
}

}  // namespace
