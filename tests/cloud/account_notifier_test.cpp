/*
 * Exercises the account notifier from sign-in to sign-out and deletion, with a real store and a
 * scripted HTTP server behind a real API client. Each test drives the notifier or the client, then
 * compares three places that must agree: the provider's value, the stored "account" setting and
 * the requests the server received. The sync and push hooks are replaced by recorders, so their
 * order can be checked as well. The last tests cover the device id and a secret store that refuses
 * to write.
 */
#include "cloud/account_notifier.h"
#include "cloud/api.h"
#include "cloud/api_errors.h"
#include "cloud/device_id.h"
#include "cloud/device_label.h"
#include "cloud/token_store.h"
#include "platform/secret_store.h"

#include "api_server/test_api_server.h"
#include "data/db_test_support.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/wait_task.h"
#include "state/store_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill::cloud {
namespace {

using apitest::ScriptedReply;
using apitest::TestApiServer;

// The account notifier over a real store and the test server. The sync and push
// steps are recorded: `steps` lists them with what the store held at that moment.
class AccountNotifierTest : public StoreFixture {
protected:
    // Reads `api` and `initial` when the container's overrides are collected, so a test that
    // replaces either must do so before it first touches the container.
    std::vector<platform::Override> baseOverrides() override {
        auto out = StoreFixture::baseOverrides();
        out.push_back(apiProvider.overrideWithValue(api));
        out.push_back(initialAccountProvider.overrideWithValue(initial));
        out.push_back(accountHooksProvider.overrideWith([this](platform::Ref&) {
            // Starts from the store's own hooks and replaces only the sync and push ones, so
            // account changes still reach the database.
            AccountHooks hooks = storeHooks(db);
            hooks.syncNow = [this]() -> QCoro::Task<> {
                const auto settings = co_await db->readSettings();
                const auto dirty = co_await db->dirtyPresets();
                // at() throws for an absent key, so the sync step also requires that the cursor
                // and account have been written by then. The flag prints as 1 or 0, giving for
                // example "sync cursor=0 dirty=1 stored=1".
                steps.push_back("sync cursor=" + settings.at("syncCursor") +
                                " dirty=" + std::to_string(dirty.size()) +
                                " stored=" + std::to_string(!settings.at("account").empty()));
            };
            hooks.registerPush = [this] { steps.push_back("register"); };
            hooks.pushSignedOut = [this] { steps.push_back("signedOut"); };
            return hooks;
        }));
        return out;
    }

    AccountNotifier& accounts() { return container().read(accountProvider.notifier()); }
    std::optional<Account> account() { return container().read(accountProvider); }
    // Tells a setting that was never written ("<missing>") from one that was blanked ("").
    // Sign-out leaves the latter.
    std::string stored(const std::string& key) {
        const auto settings = wait(db->readSettings());
        const auto it = settings.find(key);
        return it == settings.end() ? std::string("<missing>") : it->second;
    }
    // Takes the token straight from the server's model, so no mail has to be requested first.
    Account signInByMail(const std::string& email = "ada@example.com") {
        const std::string token = server.model().issueEmailToken(email);
        return platform::waitTask(accounts().verifyEmail(QString::fromStdString(token)));
    }

    // Members are initialised in declaration order: the timers need the clock, and the client
    // needs both the server's address and the timers.
    platform::FakeClock clock{1000};
    platform::FakeTimers timers{clock};
    TestApiServer server;
    ApiClientPtr api =
        std::make_shared<ApiClient>(server.base(), std::make_shared<MemoryTokenStore>(),
                                    std::make_shared<NetworkTransport>(timers));
    std::optional<Account> initial;
    std::vector<std::string> steps;
};

TEST_F(AccountNotifierTest, EmailSignInRemembersMarksEverythingDirtyResetsTheCursorThenSyncs) {
    // The preset is saved and then marked clean with the same value, 10, so the dirty=1 seen later
    // can only come from the sign-in. The cursor 41 likewise makes the reset to 0 visible.
    wait(db->savePreset(data::testing::presetInsert("p", 10)));
    wait(db->markPresetClean("p", 10));
    wait(db->writeSetting("syncCursor", "41"));

    platform::waitTask(accounts().startEmail(QStringLiteral("ada@example.com")));
    EXPECT_EQ(accounts().linkRequestedFor(), QStringLiteral("ada@example.com"));
    const Account signedIn = signInByMail();

    EXPECT_EQ(signedIn.email, "ada@example.com");
    EXPECT_EQ(account(), signedIn);
    EXPECT_EQ(storedAccount(stored("account")), signedIn);
    // Fixes the order: the account is stored, the presets are dirty and the cursor is reset before
    // the sync runs, and push registration follows. The extra parentheses keep the commas inside
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(steps, (std::vector<std::string>{"sync cursor=0 dirty=1 stored=1", "register"}));
    EXPECT_FALSE(accounts().linkRequestedFor().has_value());

    // The sign-in named this device: its kept id, the computer's label, this platform.
    const Json device = server.requestsTo("POST", "/auth/email/verify").at(0).json().at("device");
    EXPECT_EQ(device.at("id"), stored("deviceId"));
    EXPECT_EQ(device.at("name"), deviceLabel().name.toStdString());
    EXPECT_EQ(device.at("os"), deviceLabel().os.toStdString());
    EXPECT_EQ(device.at("platform"), "linux");
    // Compares the full list of keys, so sending any further detail about the device fails the
    // test.
    std::vector<std::string> keys;
    for (const auto& [key, value] : device.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "os", "platform"}));
}

TEST_F(AccountNotifierTest, HandoffRedeemsTheCodeWithItsVerifier) {
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    // The second argument is the counterpart of `verifier` above, so the two strings must be
    // changed as a pair.
    const std::string code = server.model().issueHandoffCode(
        "grace@example.com", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

    // A wrong verifier is refused and nothing changes.
    EXPECT_THROW(platform::waitTask(accounts().redeemHandoff(QString::fromStdString(code),
                                                             QStringLiteral("wrong"))),
                 ApiException);
    EXPECT_EQ(account(), std::nullopt);
    EXPECT_EQ(stored("account"), "<missing>");
    EXPECT_TRUE(steps.empty());

    // Redeems the same code again: the refused attempt must not have used it up.
    const Account signedIn = platform::waitTask(
        accounts().redeemHandoff(QString::fromStdString(code), QString::fromStdString(verifier)));
    EXPECT_EQ(signedIn.email, "grace@example.com");
    // Takes the last request, since the refused attempt may have been recorded too.
    const Json body = server.requestsTo("POST", "/auth/handoff/redeem").back().json();
    EXPECT_EQ(body.at("verifier"), verifier);
    EXPECT_EQ(body.at("device").at("id"), stored("deviceId"));
}

TEST_F(AccountNotifierTest, AUserWithoutAiReadsFalse) {
    // The scripted user has nothing but an id, so the flag has to come from the default.
    server.script(
        "POST", "/auth/email/verify",
        ScriptedReply::json(
            200, Json{{"accessToken", "a"}, {"refreshToken", "r"}, {"user", {{"id", "u7"}}}}));
    const Account signedIn = platform::waitTask(accounts().verifyEmail(QStringLiteral("t")));
    EXPECT_EQ(signedIn.id, "u7");
    EXPECT_FALSE(signedIn.ai);
}

TEST_F(AccountNotifierTest, AReplyWithoutAnAccountLeavesEverythingAsItWas) {
    server.script(
        "POST", "/auth/email/verify",
        ScriptedReply::json(
            200, Json{{"accessToken", "a"}, {"refreshToken", "r"}, {"user", {{"name", "no id"}}}}));
    // The reply carries both tokens but a user without an id. It must be refused as a whole, so
    // the client may not keep the access token either.
    EXPECT_THROW(platform::waitTask(accounts().verifyEmail(QStringLiteral("t"))), BadReplyError);
    EXPECT_EQ(account(), std::nullopt);
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(api->hasAccessToken());
}

TEST_F(AccountNotifierTest, SignOutAndDeleteKeepLocalRowsAndSyncState) {
    wait(db->savePreset(data::testing::presetInsert("p", 10)));
    signInByMail();
    const std::string deviceId = stored("deviceId");
    // Plain marker values that must survive the sign-out, the second sign-in and the deletion
    // unchanged.
    wait(db->writeSetting("lastSync", "1700000000"));
    wait(db->writeSetting("taskLock", "{}"));

    platform::waitTask(accounts().signOut());
    EXPECT_EQ(account(), std::nullopt);
    // The row is blanked rather than removed, so it reads "" and not "<missing>".
    EXPECT_EQ(stored("account"), "");
    EXPECT_EQ(steps.back(), "signedOut");
    EXPECT_EQ(server.requestsTo("POST", "/auth/logout").size(), 1u);

    // Deletion needs a signed-in user, and the sign-out above ended the first session.
    signInByMail();
    platform::waitTask(accounts().deleteAccount());
    EXPECT_EQ(server.requestsTo("DELETE", "/me").size(), 1u);
    EXPECT_EQ(account(), std::nullopt);
    EXPECT_EQ(stored("account"), "");
    EXPECT_TRUE(wait(db->preset("p")).has_value());
    // The 0 was set by signing in; deleting the account leaves it there.
    EXPECT_EQ(stored("syncCursor"), "0");
    EXPECT_EQ(stored("lastSync"), "1700000000");
    EXPECT_EQ(stored("taskLock"), "{}");
    EXPECT_EQ(stored("deviceId"), deviceId);
}

TEST_F(AccountNotifierTest, AFailedDeleteKeepsTheUserSignedIn) {
    const Account signedIn = signInByMail();
    server.script("DELETE", "/me", ScriptedReply::json(500, Json{{"detail", "Try later"}}));
    EXPECT_THROW(platform::waitTask(accounts().deleteAccount()), ApiException);
    EXPECT_EQ(account(), signedIn);
    // A failed deletion must not go on to the sign-out, so the session stays usable for another
    // attempt.
    EXPECT_TRUE(server.requestsTo("POST", "/auth/logout").empty());
}

TEST_F(AccountNotifierTest, TheAgeBandIsAskedOnceThenKept) {
    signInByMail();
    // Set on the server after the sign-in, so the account held locally does not know it yet and
    // the first question has to go out.
    server.model().account("ada@example.com").user["ageBand"] = "13-17";
    EXPECT_EQ(platform::waitTask(accounts().ageBand()), "13-17");
    EXPECT_EQ(platform::waitTask(accounts().ageBand()), "13-17");
    // Two questions but one request: the second answer came from the kept account.
    EXPECT_EQ(server.requestsTo("GET", "/me").size(), 1u);
    EXPECT_EQ(account()->ageBand, "13-17");
    EXPECT_EQ(storedAccount(stored("account"))->ageBand, "13-17");

    platform::waitTask(accounts().setAgeBand("18-plus"));
    // The change sends only the altered member, not the whole user.
    EXPECT_EQ(server.requestsTo("PATCH", "/me").at(0).json(), (Json{{"ageBand", "18-plus"}}));
    EXPECT_EQ(account()->ageBand, "18-plus");
}

TEST_F(AccountNotifierTest, SignedOutTheAgeBandFailsAsNotSignedInAndProfileChangesDoNothing) {
    // Written as try and catch rather than EXPECT_THROW so that the status can be examined.
    // ADD_FAILURE covers the path where nothing is thrown.
    try {
        platform::waitTask(accounts().ageBand());
        ADD_FAILURE() << "no failure";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.status(), 401);
    }
    // Neither call may create an account out of nothing: with nobody signed in, both finish
    // without an error and the value stays empty.
    platform::waitTask(accounts().rememberAgeBand("18-plus"));
    platform::waitTask(accounts().rememberUser(Json{{"id", "u1"}}));
    EXPECT_EQ(account(), std::nullopt);
}

TEST_F(AccountNotifierTest, ARefusedRefreshForgetsTheAccountWithoutTellingPush) {
    signInByMail();
    server.script("POST", "/auth/refresh", ScriptedReply::json(401, Json{{"detail", "Ended"}}));
    // The refresh goes through the client, not the notifier, so this also shows that the notifier
    // hears of a session the server has ended.
    EXPECT_FALSE(platform::waitTask(api->refresh()));
    EXPECT_EQ(account(), std::nullopt);
    EXPECT_EQ(stored("account"), "");
    // These are only the steps of the sign-in, with no "signedOut" after them. dirty is 0 because
    // this test saves no preset.
    EXPECT_EQ(steps, (std::vector<std::string>{"sync cursor=0 dirty=0 stored=1", "register"}));
}

TEST_F(AccountNotifierTest, TheStartAccountIsTheValue) {
    // Must be set before account() builds the container, which takes its copy of the start value
    // then.
    initial = Account{.id = "u9", .email = "kept@example.com"};
    EXPECT_EQ(account(), initial);
}

TEST_F(AccountNotifierTest, TheDeviceIdIsMadeOnceAndKept) {
    // QCoro tasks start running when called, so both requests are under way before either is
    // waited for. They must still settle on one id.
    auto first = deviceId(db);
    auto second = deviceId(db);
    const std::string a = platform::waitTask(std::move(first));
    const std::string b = platform::waitTask(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 36u);
    // A UUID's text form has 36 characters, and its version digit follows groups of 8 and 4 and
    // two hyphens: 8 + 1 + 4 + 1 = 14. The '4' marks a random UUID.
    EXPECT_EQ(a[14], '4');
    EXPECT_EQ(stored("deviceId"), a);
    // A later process reads the same id.
    EXPECT_EQ(platform::waitTask(deviceId(db)), a);
}

// A protected store whose keychain service refuses to keep anything.
class RefusingSecrets final : public platform::SecretStore {
public:
    QCoro::Task<std::optional<std::string>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, std::optional<std::string>) override {
        throw platform::SecretStoreRefused("refused");
        // Never reached, but it makes the function a coroutine, so the exception is carried by the
        // task and appears where it is awaited, not at the call.
        co_return;
    }
};

TEST_F(AccountNotifierTest, ASignInTheKeyringRefusesToKeepFailsAndTheServerForgetsIt) {
    // Replaces the client before the container exists, so the notifier is built with the refusing
    // store.
    api = std::make_shared<ApiClient>(
        server.base(), std::make_shared<SecureTokenStore>(std::make_shared<RefusingSecrets>()),
        std::make_shared<NetworkTransport>(timers));
    EXPECT_THROW(signInByMail(), platform::SecretStoreRefused);
    EXPECT_EQ(account(), std::nullopt);
    EXPECT_EQ(stored("account"), "<missing>");
    EXPECT_TRUE(steps.empty());
    // Tokens that could not be kept must not linger in memory, or the client would act as signed
    // in without an account.
    EXPECT_FALSE(api->hasAccessToken());
    // The tokens the server issued were handed back at once.
    const auto logouts = server.requestsTo("POST", "/auth/logout");
    // Stops the test here when the count is wrong, since the next line indexes the first request.
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_TRUE(logouts[0].json().at("refreshToken").is_string());
}

}  // namespace
}  // namespace quill::cloud
