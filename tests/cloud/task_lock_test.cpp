/*
 * Runs the lock, unlock and stop actions against a model server and checks the places that have to
 * agree: the server's lock, the key store, the "taskLock" setting and the task titles. Titles are
 * plain in the local database once they can be opened, and sealed in the sync bodies while a lock
 * is in force. Helpers of the fixture read each place, so a test can also show that a refused
 * action left them alone. The last tests switch accounts and check who keeps the key.
 */
#include "cloud/task_lock.h"

#include "cloud/account_notifier.h"

#include "cloud/api_errors.h"
#include "cloud/sync_fixture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using namespace quill;
using apitest::ScriptedReply;
using cloud::TaskKey;
using cloud::TaskLock;
using data::testing::taskInsert;

namespace {

class TaskLockActionsTest : public SyncFixture {
protected:
    // Read on first use, so a test can prepare the server and the database beforehand. Later calls
    // get the same object.
    cloud::TaskLockActions& actions() {
        if (!m_actions) m_actions = container().read(cloud::taskLockActionsProvider);
        return *m_actions;
    }

    // The lock state entry once it has settled.
    platform::AsyncValue<cloud::TaskLockState> lockState() {
        std::optional<platform::AsyncValue<cloud::TaskLockState>> last;
        auto subscription = container().listen(
            cloud::taskLockStateProvider,
            [&](const platform::AsyncValue<cloud::TaskLockState>& value) { last = value; },
            {.fireImmediately = true});
        // Nothing is there until the listener has run, hence the first test. An error also counts
        // as settled and is returned, so callers check hasValue or hasError before using the
        // value.
        apitest::spinUntil([&] { return last && !last->isLoading(); });
        return *last;
    }

    // A missing entry comes back as none, so a test can tell a setting that was never written from
    // one that was.
    std::optional<std::string> setting(const std::string& key) {
        const auto settings = wait(db->readSettings());
        const auto it = settings.find(key);
        if (it == settings.end()) return std::nullopt;
        return it->second;
    }

    // The titles of the tasks in the last POST /sync.
    std::vector<std::string> lastSyncedTitles() {
        // Looks at the newest sync alone, so titles sent before an action cannot stand in for
        // those sent after it. Without any sync the list is empty.
        std::vector<std::string> out;
        const auto bodies = syncBodies();
        if (bodies.empty()) return out;
        for (const Json& task : bodies.back().at("tasks")) out.push_back(task.at("title"));
        return out;
    }

    // A lock made on "another device" and kept by the server.
    cloud::NewTaskLock lockOnServer(const std::string& passphrase) {
        // The model keeps the lock in two places, whole under tasks and as its salt under sync,
        // and both must name the same lock. This device's key store and settings stay untouched,
        // so it starts out knowing neither passphrase nor key.
        cloud::NewTaskLock made = wait(cloud::newLock(passphrase));
        server.model().tasks().space(account).lock = made.lock.toJson();
        server.model().sync().space(account).taskLock = made.lock.salt;
        return made;
    }

private:
    std::shared_ptr<cloud::TaskLockActions> m_actions;
};

// Both tasks exist before the lock is made, so the test shows that titles already there are sent
// again under the key and not just later ones.
TEST_F(TaskLockActionsTest, LockingSendsTheLockAndEveryTitleSealed) {
    wait(db->saveTask(taskInsert("a", "p", 5)));
    wait(db->saveTask(taskInsert("b", "p", 6)));
    ASSERT_FALSE(lockState().value().lock);

    wait(actions().lock("correct horse battery"));

    const auto puts = server.requestsTo("PUT", "/me/task-lock");
    ASSERT_EQ(puts.size(), 1u);
    const Json sent = puts[0].json();
    EXPECT_EQ(sent.at("kdf"), "pbkdf2-sha256");
    EXPECT_EQ(sent.at("iterations"), 210000);
    const std::string salt = sent.at("salt");
    const std::optional<TaskKey> key = wait(keys->read());
    ASSERT_TRUE(key);
    // The salt is what ties key, setting and server together: all three must hold the same one for
    // the key to count as held.
    EXPECT_EQ(key->salt, salt);
    EXPECT_EQ(setting("taskLock"), salt);

    const auto titles = lastSyncedTitles();
    ASSERT_EQ(titles.size(), 2u);
    for (const std::string& title : titles) {
        EXPECT_TRUE(cloud::isSealed(title));
        EXPECT_TRUE(cloud::open(*key, title)) << "sealed under the new key";
    }
    // Nothing is left waiting to be sent, so the server has taken the sealed titles.
    EXPECT_TRUE(wait(db->dirtyTasks()).empty());
    EXPECT_EQ(wait(db->task("a"))->title, "Task a") << "titles stay plain here";

    const auto state = lockState();
    ASSERT_TRUE(state.hasValue());
    EXPECT_TRUE(state.value().keyHeld());
}

// The server has to accept the lock before the key, the setting or a sync is touched. In the other
// order this device would seal titles under a lock that no other device could fetch.
TEST_F(TaskLockActionsTest, AFailedPutChangesNothingHere) {
    wait(db->saveTask(taskInsert("a", "p", 5)));
    server.script("PUT", "/me/task-lock", ScriptedReply::json(400, {{"detail", "No locks today"}}));
    // A plain try block, because the test also needs the message carried by the exception.
    try {
        wait(actions().lock("correct horse battery"));
        FAIL() << "the server's refusal reaches the caller";
    } catch (const cloud::ApiException& error) {
        EXPECT_EQ(error.detail(), QStringLiteral("No locks today"));
    }
    EXPECT_FALSE(wait(keys->read()));
    EXPECT_EQ(setting("taskLock"), std::nullopt);
    EXPECT_TRUE(server.requestsTo("POST", "/sync").empty());
}

// Three titles stand for the possible cases: sealed under this lock's key, sealed under another
// key, and never sealed. The wrong passphrase is tried first, so its checks see the state before
// anything was unlocked.
TEST_F(TaskLockActionsTest, UnlockingOnASecondDeviceOpensTheTitlesThatOpen) {
    const cloud::NewTaskLock made = lockOnServer("sea shells 42");
    const TaskKey foreign{"other", QByteArray(32, '\x05')};
    wait(db->saveTask(
        data::TasksCompanion::insert("mine", "p", cloud::seal(made.key, "Enzymes"), 5, 5)));
    wait(db->saveTask(
        data::TasksCompanion::insert("foreign", "p", cloud::seal(foreign, "Elsewhere"), 5, 5)));
    wait(db->saveTask(taskInsert("plain", "p", 5)));

    const auto state = lockState();
    ASSERT_TRUE(state.hasValue());
    // The lock is known from the server while the key is missing, which is the state in which a
    // passphrase has to be asked for.
    EXPECT_FALSE(state.value().keyHeld());
    ASSERT_EQ(state.value().lock, made.lock);

    // A wrong passphrase stores and changes nothing.
    EXPECT_FALSE(wait(actions().unlockWith("sea shells 43", made.lock)));
    EXPECT_FALSE(wait(keys->read()));
    EXPECT_EQ(setting("taskLock"), std::nullopt);
    EXPECT_TRUE(cloud::isSealed(wait(db->task("mine"))->title));
    EXPECT_TRUE(server.requestsTo("POST", "/sync").empty());

    EXPECT_TRUE(wait(actions().unlockWith("sea shells 42", made.lock)));
    EXPECT_EQ(wait(keys->read()), made.key);
    EXPECT_EQ(setting("taskLock"), made.lock.salt);
    EXPECT_EQ(wait(db->task("mine"))->title, "Enzymes");
    // A title that the key cannot open is kept as it is, so it is neither lost nor replaced and
    // may still be opened with the right key.
    EXPECT_TRUE(cloud::isSealed(wait(db->task("foreign"))->title)) << "it does not open";
    EXPECT_EQ(wait(db->task("plain"))->title, "Task plain");
    EXPECT_FALSE(server.requestsTo("POST", "/sync").empty());
    EXPECT_TRUE(lockState().value().keyHeld());
}

TEST_F(TaskLockActionsTest, StoppingDeletesTheLockAndKeyAndSendsTitlesPlain) {
    wait(db->saveTask(taskInsert("a", "p", 5)));
    wait(actions().lock("correct horse battery"));
    ASSERT_TRUE(wait(keys->read()));

    wait(actions().stop());
    EXPECT_EQ(server.requestsTo("DELETE", "/me/task-lock").size(), 1u);
    EXPECT_FALSE(wait(keys->read()));
    // The entry is overwritten and not removed.
    EXPECT_EQ(setting("taskLock"), "");
    // Stopping must send the titles once more in plain form; with the key deleted, sealed copies
    // on the server could not be opened from here.
    EXPECT_EQ(lastSyncedTitles(), (std::vector<std::string>{"Task a"}));
    const auto state = lockState();
    ASSERT_TRUE(state.hasValue());
    EXPECT_FALSE(state.value().lock);
}

// The stored key has another salt than the lock from newLock. The state still reports the key, but
// keyHeld compares the salts and says no.
TEST_F(TaskLockActionsTest, AKeyOfAnOlderLockIsNoKeyForTheLockInForce) {
    lockOnServer("sea shells 42");
    wait(keys->write(TaskKey{"AAECAwQFBgcICQoLDA0ODw", QByteArray(32, '\x01')}));
    const auto state = lockState();
    ASSERT_TRUE(state.hasValue());
    EXPECT_TRUE(state.value().key);
    EXPECT_FALSE(state.value().keyHeld());
}

// Two billion iterations exceed the ten million a lock may ask for. The state must be an error and
// not a value without a lock, which would look as if locking were off.
TEST_F(TaskLockActionsTest, ALockThatNoKeyMayComeFromIsAnError) {
    server.model().tasks().space(account).lock = Json{
        {"kdf", "pbkdf2-sha256"}, {"iterations", 2000000000}, {"salt", "AAEC"}, {"check", "e1:x"}};
    const auto state = lockState();
    EXPECT_TRUE(state.hasError());
    EXPECT_FALSE(state.hasValue());
}

TEST_F(TaskLockActionsTest, NeitherPassphraseNorKeyIsPrintedOrStoredInTheSettings) {
    // Static because the message handler is a plain function pointer, so its lambda can capture
    // nothing. Clearing it keeps a repeated run from seeing older output.
    static std::string printed;
    printed.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            printed += message.toStdString() + "\n";
        });
    wait(db->saveTask(taskInsert("a", "p", 5)));
    const std::string passphrase = "unguessable-phrase-93";
    wait(actions().lock(passphrase));
    const TaskKey key = *wait(keys->read());
    const cloud::TaskLock lock = TaskLock::fromJson(*server.model().tasks().space(account).lock);
    // Removing the key makes unlockWith derive it again from the passphrase, so both ways of
    // getting a key run while messages are collected.
    wait(keys->write(std::nullopt));
    EXPECT_TRUE(wait(actions().unlockWith(passphrase, lock)));
    qInstallMessageHandler(previous);

    // The key is searched for in two spellings, the one the key store writes and hex, since a leak
    // could take either form.
    const std::string keyText =
        key.bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            .toStdString();
    const std::string keyHex = key.bytes.toHex().toStdString();
    for (const std::string& secret : {passphrase, keyText, keyHex}) {
        EXPECT_EQ(printed.find(secret), std::string::npos);
        for (const auto& [name, value] : wait(db->readSettings()))
            EXPECT_EQ(value.find(secret), std::string::npos) << name;
        for (const auto& request : server.requests())
            EXPECT_EQ(request.body.toStdString().find(secret), std::string::npos);
    }
}

// keptForIt tells whether the next account is the one that set the lock, and so whether key and
// setting must survive the switch.
struct SwitchCase {
    const char* name;
    const char* nextEmail;
    bool keptForIt;
};

// The parameter interface is added separately because the base fixture is not a parameterized one;
// this way its helpers serve both groups of tests.
class TaskLockOwnerTest : public TaskLockActionsTest,
                          public ::testing::WithParamInterface<SwitchCase> {
protected:
    cloud::AccountNotifier& accounts() {
        return container().read(cloud::accountProvider.notifier());
    }
    // Takes the token straight from the server model, so no mail has to be read.
    void signInByMail(const std::string& email) {
        const std::string token = server.model().issueEmailToken(email);
        wait(accounts().verifyEmail(QString::fromStdString(token)));
    }
};

TEST_P(TaskLockOwnerTest, TheLockAndItsKeyServeOnlyTheAccountThatSetThem) {
    const SwitchCase& c = GetParam();
    wait(db->saveTask(taskInsert("a", "p", 5)));
    // Leaves the account the fixture starts with, so that the lock is set by the account that
    // signs in next.
    wait(accounts().signOut());
    signInByMail("ada@example.com");
    wait(actions().lock("correct horse battery"));
    // Copied before signing out, because the switch to another account deletes the stored one and
    // the sealed title is opened with it below.
    const std::optional<TaskKey> key = wait(keys->read());
    ASSERT_TRUE(key);
    wait(accounts().signOut());

    signInByMail(c.nextEmail);
    const auto titles = lastSyncedTitles();
    ASSERT_EQ(titles.size(), 1u);
    // The same account finds its key again without giving the passphrase, so signing out alone
    // does not delete it. For another account the key must go before its first sync: otherwise its
    // titles would be sealed under a key whose passphrase it does not know.
    if (c.keptForIt) {
        EXPECT_TRUE(cloud::open(*key, titles[0])) << titles[0];
        EXPECT_EQ(wait(keys->read()), key);
        EXPECT_EQ(setting("taskLock"), key->salt);
    } else {
        EXPECT_EQ(titles[0], "Task a");
        EXPECT_FALSE(wait(keys->read()));
        EXPECT_EQ(setting("taskLock"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, TaskLockOwnerTest,
    ::testing::Values(SwitchCase{"same_account_again", "ada@example.com", true},
                      SwitchCase{"another_account", "grace@example.com", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
