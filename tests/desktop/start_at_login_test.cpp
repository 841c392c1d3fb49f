/*
 * Checks how the program is set up to start at log-in, by two routes. For the desktop-entry route,
 * a table pins the escaped command line, and file tests cover the entry's folder and its writing,
 * launching and removal; the launch test sends a real script through the desktop's launcher and
 * reads back what it received. For the packaged route, a fake channel supplies the platform's
 * answer or error, and a lambda collects the debug lines that result.
 */
#include "desktop/start_at_login.h"
#include "support/hang_guard.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct ExecCase {
    const char* name;
    const char* path;
    const char* exec;
};

class AutostartExec : public testing::TestWithParam<ExecCase> {};

TEST_P(AutostartExec, QuotesAndEscapesThePath) {
    EXPECT_EQ(quill::desktop::autostartExec(QString::fromUtf8(GetParam().path)).toStdString(),
              GetParam().exec);
}

// Two layers of escaping meet in these rows. A backslash is escaped once for the quoted argument
// and again for the entry's string value, so the one in /a\b becomes four, while a quote, dollar
// or backquote gets two in front. A percent sign is doubled instead, since a single one starts a
// field code, and a newline becomes the two characters \n. A semicolon stays as it is, because the
// quotes already hold it.
INSTANTIATE_TEST_SUITE_P(
    Table, AutostartExec,
    testing::Values(ExecCase{"plain", "/usr/bin/quillmere", R"("/usr/bin/quillmere" --at-login)"},
                    ExecCase{"spaces", "/opt/Quill mere/quillmere",
                             R"("/opt/Quill mere/quillmere" --at-login)"},
                    ExecCase{"quote", "/a\"b", R"("/a\\"b" --at-login)"},
                    ExecCase{"dollar", "/a$HOME", R"("/a\\$HOME" --at-login)"},
                    ExecCase{"backquote", "/a`id`", R"("/a\\`id\\`" --at-login)"},
                    ExecCase{"backslash", "/a\\b", R"("/a\\\\b" --at-login)"},
                    ExecCase{"percent", "/100%u", R"("/100%%u" --at-login)"},
                    ExecCase{"semicolon", "/a;rm -rf ~", R"("/a;rm -rf ~" --at-login)"},
                    ExecCase{"newline", "/a\nb", R"("/a\nb" --at-login)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutostartFolder, FollowsXdgConfigHome) {
    // A null array means the variable was unset, which differs from set but empty. The last line
    // relies on that: it puts back a value that existed, and otherwise leaves the variable unset
    // as the test has just made it.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(quill::desktop::autostartFolder(), QStringLiteral("/tmp/cfg/autostart"));
    qputenv("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored
    EXPECT_EQ(quill::desktop::autostartFolder(), QDir::home().filePath(".config/autostart"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(quill::desktop::autostartFolder(), QDir::home().filePath(".config/autostart"));
    if (!saved.isNull()) qputenv("XDG_CONFIG_HOME", saved);
}

TEST(AutostartEntry, ProgramFileIsThisProcess) {
    // Both sides are made canonical so that a symbolic link on one of the paths does not count as
    // a difference.
    EXPECT_EQ(QFileInfo(quill::desktop::programFile()).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

// The desktop's own launcher starts the entry: whatever the path holds, the
// program gets exactly one argument, "--at-login". ("%" is left out here: the
// entry doubles it as it should, and this launcher then refuses the entry.)
TEST(AutostartEntry, AHostilePathStartsThisProgramWithOneArgument) {
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (launcher.isEmpty()) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder =
        home.filePath(QStringLiteral("we ird \"q\" $HOME `id` back\\slash 'x' ;&|"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString out = home.filePath(QStringLiteral("args.txt"));
    // With $1 and a space in the file name, an unquoted trip through a shell would change the path
    // compared at the end.
    const QString program = QDir(folder).filePath(QStringLiteral("quill mere $1"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes the argument count, the bracketed arguments and the script's own path. The rename at
    // the end means the polling loop below cannot find a half-written answer.
    script.write(
        "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; echo \"$0\"; } > "
        "\"$QUILL_ARGS_OUT.tmp\" && mv \"$QUILL_ARGS_OUT.tmp\" \"$QUILL_ARGS_OUT\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString autostart = home.filePath(QStringLiteral("config/autostart"));
    // The config folder does not exist yet, so writing the entry has to create the missing folders
    // too.
    ASSERT_TRUE(quill::desktop::writeAutostartEntry(autostart, program));
    const QString entry = quill::desktop::autostartFile(autostart);
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_FALSE(QFileInfo::exists(entry + QStringLiteral(".tmp")));

    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script inherits this variable through the launcher; it is how it learns where to answer.
    env.insert(QStringLiteral("QUILL_ARGS_OUT"), out);
    env.insert(QStringLiteral("HOME"), home.path());
    gio.setProcessEnvironment(env);
    gio.start(launcher, {QStringLiteral("launch"), entry});
    ASSERT_TRUE(gio.waitForFinished(quill::testsupport::kHangMs));
    ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    // The launcher does not wait for the program: look for its answer file.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(out) && waited.elapsed() < quill::testsupport::kHangMs)
        QThread::msleep(20);
    QFile answer(out);
    // If the wait above ran out, the file is missing and the test stops here.
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = answer.readAll().split('\n');
    // One argument gives four pieces: count, argument, path and the empty text after the last
    // newline. The check keeps the indexing below in range.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], "[--at-login]");
    EXPECT_EQ(QString::fromUtf8(lines[2]), program);
}

TEST(AutostartEntry, RemovingIsQuietWhenThereIsNone) {
    QTemporaryDir dir;
    EXPECT_TRUE(quill::desktop::removeAutostartEntry(dir.path()));
    ASSERT_TRUE(quill::desktop::writeAutostartEntry(dir.path(), QStringLiteral("/bin/q")));
    EXPECT_TRUE(quill::desktop::removeAutostartEntry(dir.path()));
    EXPECT_FALSE(QFileInfo::exists(quill::desktop::autostartFile(dir.path())));
}

TEST(StartAtLogin, ThisInstallHasNoPackageIdentity) {
    EXPECT_FALSE(quill::desktop::isPackaged());
}

class FakeChannel final : public quill::desktop::StartupChannel {
public:
    QString answer;
    bool fail = false;
    std::vector<bool> calls;
    QCoro::Task<QString> set(bool enabled) override {
        // Recorded before the possible throw, so a failing call is counted as well.
        calls.push_back(enabled);
        // The co_return below makes this a coroutine, so the exception is kept in the task and
        // surfaces where the task is awaited, not at the call.
        if (fail)
            throw quill::desktop::StartupChannelError(QStringLiteral("bad-arguments"),
                                                      QStringLiteral("set takes a bool"));
        co_return answer;
    }
};

struct PackagedCase {
    const char* name;
    bool enabled;
    const char* answer;
    bool fail;
    const char* debug;  // nullptr: no line
};

class PackagedStart : public testing::TestWithParam<PackagedCase> {};

TEST_P(PackagedStart, WritesADebugLineOnlyWhenEnablingIsRefused) {
    const PackagedCase& c = GetParam();
    FakeChannel channel;
    channel.answer = QString::fromLatin1(c.answer);
    channel.fail = c.fail;
    QStringList lines;
    // An error that escaped setPackagedStartAtLogin would be rethrown here and fail the test, so
    // the errorAnswer row also shows that it is caught and turned into a line.
    QCoro::waitFor(quill::desktop::setPackagedStartAtLogin(
        channel, c.enabled, [&](const QString& line) { lines << line; }));
    EXPECT_EQ(channel.calls, std::vector<bool>({c.enabled}));
    if (c.debug == nullptr) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
    } else {
        EXPECT_EQ(lines, QStringList({QString::fromUtf8(c.debug)}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackagedStart,
    testing::Values(PackagedCase{"enabled", true, "enabled", false, nullptr},
                    PackagedCase{"byPolicy", true, "enabledByPolicy", false, nullptr},
                    PackagedCase{"userSaidNo", true, "disabledByUser", false,
                                 "Start at log-in: disabledByUser"},
                    PackagedCase{"disablingAnyAnswer", false, "unavailable", false, nullptr},
                    PackagedCase{
                        "errorAnswer", true, "", true,
                        "Start at log-in: StartupChannelError(bad-arguments, set takes a bool)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
