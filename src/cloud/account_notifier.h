#pragma once

#include "cloud/account.h"
#include "engine/json.h"
#include "platform/state.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quill::data {
class AppDatabase;
}

// Who is signed in: the account entry, sign-in by an e-mail link or a browser
// hand-off code, sign-out, deleting the account, and the account's age band.
//
//     const auto& account = ref.watch(cloud::accountProvider);     // none: signed out
//     auto& accounts = container.read(cloud::accountProvider.notifier());
//     const Account signedIn = co_await accounts.verifyEmail(token);
namespace quill::cloud {

// What signing in and out sets going beyond the account itself. Each entry may be
// empty (then that step is skipped). accountHooksProvider's default marks every
// local row for upload, resets the stored sync cursor, runs the one row sync, lets
// go of a running sync when an account is left, and leaves push empty (this build
// has no push messaging).
struct AccountHooks {
    // Lets go of the sync of the account being left: it writes nothing more, so the
    // next account starts from its own state.
    std::function<void()> stopSync;
    // Keeps the task lock and key of this device for the account signing in (given
    // by its id) only when they are its own (see claimTaskLock).
    std::function<QCoro::Task<>(std::string accountId)> claimTaskLock;
    // Marks every row of the synced tables dirty, in one transaction.
    std::function<QCoro::Task<>()> markAllDirty;
    // Makes the next sync receive everything the account holds.
    std::function<QCoro::Task<>()> resetSyncCursor;
    // One full sync, run to its end; records its own failure and never throws.
    std::function<QCoro::Task<>()> syncNow;
    // Registers this device for push; started and not awaited.
    std::function<void()> registerPush;
    // Tells push registration that the user signed out.
    std::function<void()> pushSignedOut;
};

// The hooks of the store alone: markAllDirty and resetSyncCursor on `database`.
AccountHooks storeHooks(std::shared_ptr<data::AppDatabase> database);

extern const platform::Provider<AccountHooks> accountHooksProvider;

// The device object of a sign-in body: this installation's id, the computer's name
// and system, and the platform. Fails with the database's error.
QCoro::Task<Json> signInDevice(platform::ProviderContainer& container);

// Holds the signed-in account (none when signed out) and keeps the settings key
// "account" in step with it. Every request failure reaches the caller (ApiException,
// TransportError, BadReplyError); a failed sign-in changes nothing. UI thread only.
class AccountNotifier : public platform::Notifier<std::optional<Account>> {
public:
    ~AccountNotifier() override;

    // Asks the server to mail a sign-in link to `email`, sent as given.
    QCoro::Task<> startEmail(QString email);
    // Signs in with the token of an e-mail link, then runs the signed-in steps.
    QCoro::Task<Account> verifyEmail(QString token);
    // Signs in with a browser hand-off code and its verifier, then the signed-in steps.
    QCoro::Task<Account> redeemHandoff(QString code, QString verifier);
    // Forgets the tokens and the account (local rows stay); works offline.
    QCoro::Task<> signOut();
    // Deletes the account on the server; only when that succeeded, signs out here.
    QCoro::Task<> deleteAccount();
    // The account's age band: from memory when known, else from GET /me (a band
    // found so is remembered). Signed out: ApiException 401.
    QCoro::Task<std::optional<std::string>> ageBand();
    // Sends the band, then remembers it on the account.
    QCoro::Task<> setAgeBand(std::string band);
    // While signed in, stores the account with `band`; no request.
    QCoro::Task<> rememberAgeBand(std::optional<std::string> band);
    // While signed in, stores the account read from a user object; no request. A user
    // object that is no account changes nothing.
    QCoro::Task<> rememberUser(Json user);
    // No platform sign-in with Google on the desktop: always fails, changes nothing.
    QCoro::Task<Account> google();
    // Whether google() can sign in on this computer (never here), so screens offer it
    // only where it works.
    bool googleOffered() const { return false; }

    // The address the last sign-in link was asked for from this device during this
    // run, or none; cleared by a sign-in.
    const std::optional<QString>& linkRequestedFor() const { return m_linkRequestedFor; }

protected:
    std::optional<Account> build() override;

private:
    QCoro::Task<> remember(std::optional<Account> account);
    QCoro::Task<> rememberQuietly(std::optional<Account> account);
    QCoro::Task<Account> signIn(QString path, Json body);
    // Lets go of the running sync of the account being left (AccountHooks::stopSync).
    void leaveAccount();

    std::optional<QString> m_linkRequestedFor;
    // Lets the client's user hook outlive this object safely.
    std::shared_ptr<AccountNotifier*> m_self;
};

// The account entry: the notifier and its value, the signed-in Account or none.
inline const platform::NotifierProvider<AccountNotifier> accountProvider{
    {.name = "accountProvider"}};

}  // namespace quill::cloud
