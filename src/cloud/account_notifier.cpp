/*
 * Holds the signed-in account as state and keeps it in step with its stored copy, the API session
 * and the sync. E-mail links and handoff codes both end in signIn, which works in a fixed order:
 * stop the sync, drop the old account, prepare the local data, hold the new account, then sync.
 * After build, changes to the state go through remember, which sets it first and then writes the
 * setting. Side effects run through AccountHooks, whose functions may be unset and are checked
 * before each call.
 */
#include "cloud/account_notifier.h"

#include "cloud/api.h"
#include "cloud/api_errors.h"
#include "cloud/device_id.h"
#include "cloud/device_label.h"
#include "cloud/endpoints.h"
#include "cloud/push.h"
#include "cloud/sync_notifier.h"
#include "cloud/task_lock.h"
#include "cloud/wire.h"
#include "data/db.h"
#include "l10n/l10n.h"
#include "platform/weak_container.h"
#include "state/core_providers.h"

#include <QCoroFuture>

#include <stdexcept>

namespace quill::cloud {

namespace {

constexpr const char* kAccountKey = "account";
constexpr const char* kSyncCursorKey = "syncCursor";

QString pathOf(const wire::Endpoint& endpoint) {
    return QString::fromLatin1(endpoint.path);
}

// A task that is already finished, for hooks that must return something to await when the
// container is gone.
QCoro::Task<> nothing() {
    co_return;
}

}  // namespace

AccountHooks storeHooks(std::shared_ptr<data::AppDatabase> database) {
    AccountHooks hooks;
    // This lambda is a coroutine, and its captures live in the closure, not in the coroutine
    // frame. The AccountHooks object therefore has to outlive the tasks it hands out.
    hooks.markAllDirty = [database]() -> QCoro::Task<> { co_await database->markAllDirty(); };
    hooks.resetSyncCursor = [database]() -> QCoro::Task<> {
        co_await database->writeSetting(kSyncCursorKey, "0");
    };
    return hooks;
}

const platform::Provider<AccountHooks> accountHooksProvider{
    [](platform::Ref& ref) {
        AccountHooks hooks = storeHooks(ref.watch(state::databaseProvider));
        // A sign-in or sign-out still running when the container goes reaches
        // nothing more through these.
        const platform::WeakContainer weak(ref.container());
        // Not a coroutine itself: it passes the inner task on, so the closure is no longer needed
        // once the call returns. The container is looked up at each call and not when the hook is
        // made.
        hooks.syncNow = [weak]() -> QCoro::Task<> {
            if (platform::ProviderContainer* container = weak.get())
                return container->read(syncProvider.notifier()).syncNow();
            return nothing();
        };
        hooks.stopSync = [weak] {
            if (platform::ProviderContainer* container = weak.get())
                container->read(syncProvider.notifier()).stop();
        };
        hooks.claimTaskLock = [weak](std::string accountId) -> QCoro::Task<> {
            if (platform::ProviderContainer* container = weak.get()) {
                return claimTaskLock(container->read(state::databaseProvider),
                                     container->read(taskKeyStoreProvider), std::move(accountId));
            }
            return nothing();
        };
        // Push registration never fails and is not waited for.
        hooks.registerPush = [weak] {
            if (platform::ProviderContainer* container = weak.get())
                (void)container->read(pushRegistrationProvider)->registerDevice();
        };
        hooks.pushSignedOut = [weak] {
            if (platform::ProviderContainer* container = weak.get())
                (void)container->read(pushRegistrationProvider)->signedOut();
        };
        return hooks;
    },
    {.name = "accountHooksProvider"}};

QCoro::Task<Json> signInDevice(platform::ProviderContainer& container) {
    auto database = container.read(state::databaseProvider);
    const std::string id = co_await deviceId(std::move(database));
    const DeviceLabel& label = deviceLabel();
    co_return endpoints::deviceObject(QString::fromStdString(id), label.name, label.os);
}

AccountNotifier::~AccountNotifier() {
    // Empties the shared cell, so a callback that holds it at this moment finds null and not a
    // dangling notifier.
    if (m_self) *m_self = nullptr;
}

std::optional<Account> AccountNotifier::build() {
    // Made once and kept when build runs again, so callbacks from an earlier build still find this
    // notifier.
    if (!m_self) m_self = std::make_shared<AccountNotifier*>(this);
    // A refresh tells the user it found, or none when the server ended the session.
    std::weak_ptr<AccountNotifier*> self = m_self;
    // The API client keeps this callback and may outlive the notifier, so it captures only a weak
    // pointer to the cell. A missing user and an unreadable one differ: the first ends the account
    // here, the second changes nothing.
    ref().read(apiProvider)->setOnUser([self](const std::optional<Json>& user) {
        const auto alive = self.lock();
        if (!alive || !*alive) return;
        AccountNotifier* notifier = *alive;
        std::optional<Account> account;
        if (user) {
            try {
                account = Account::fromJson(*user);
            } catch (const std::exception&) {
                return;  // not an account: keep what is held
            }
        }
        // The server ended the session: whatever sync runs belongs to that account.
        if (!account) notifier->leaveAccount();
        // Nobody waits for this task, which is why the quiet variant is used: a failed write has
        // no caller to reach.
        notifier->rememberQuietly(std::move(account));
    });
    // Read and not watched, so a later change of that provider does not put the state back to the
    // start-up account.
    return ref().read(initialAccountProvider);
}

QCoro::Task<> AccountNotifier::remember(std::optional<Account> account) {
    auto hold = keepAlive();
    auto database = ref().read(state::databaseProvider);
    // Built before the account is moved into the state. Signed out is stored as empty text, which
    // storedAccount reads back as none.
    const std::string text = account ? json::dump(account->toJson()) : std::string();
    // Set before the write, so listeners see the change at once and a failed write does not undo
    // it. The failure still reaches whoever awaits remember.
    setState(std::move(account));
    co_await database->writeSetting(kAccountKey, text);
}

QCoro::Task<> AccountNotifier::rememberQuietly(std::optional<Account> account) {
    auto hold = keepAlive();
    try {
        co_await remember(std::move(account));
    } catch (const std::exception&) {
        // The state holds the account; the stored copy catches up with the next change.
    }
}

QCoro::Task<> AccountNotifier::startEmail(QString email) {
    auto hold = keepAlive();
    auto api = ref().read(apiProvider);
    const Json body{{"email", email.toStdString()}};
    co_await api->postAnonymous(pathOf(endpoints::emailStart), body);
    // Noted only after the request succeeded; a failure leaves the previous address in place.
    m_linkRequestedFor = email;
}

QCoro::Task<Account> AccountNotifier::verifyEmail(QString token) {
    auto hold = keepAlive();
    Json body{{"token", token.toStdString()}};
    co_return co_await signIn(pathOf(endpoints::emailVerify), std::move(body));
}

QCoro::Task<Account> AccountNotifier::redeemHandoff(QString code, QString verifier) {
    auto hold = keepAlive();
    Json body{{"code", code.toStdString()}, {"verifier", verifier.toStdString()}};
    co_return co_await signIn(pathOf(endpoints::handoffRedeem), std::move(body));
}

QCoro::Task<Account> AccountNotifier::signIn(QString path, Json body) {
    auto hold = keepAlive();
    platform::ProviderContainer& container = ref().container();
    auto api = container.read(apiProvider);
    // Added here and not by the callers, so both ways of signing in describe the device alike.
    body["device"] = co_await signInDevice(container);
    const Json user = co_await api->signIn(std::move(path), std::move(body));
    // C++ allows no co_await inside a catch handler, so a failed decode leaves this empty and the
    // sign-out is awaited after the try block.
    std::optional<Account> read;
    try {
        read = Account::fromJson(user);
    } catch (const std::invalid_argument&) {
    }
    if (!read) {
        // Tokens without an account to hold them: give them back, so nothing changed.
        co_await api->signOut();
        throw BadReplyError("The sign-in reply holds no account");
    }
    const Account account = *read;
    m_linkRequestedFor.reset();

    // Everything on this device goes up to the account, and the next sync receives
    // everything the account holds. Both are in place before the account is held, so
    // no sync (a timer's, or one still running for an account held before) can
    // start for it from the previous account's cursor.
    leaveAccount();
    // From here until the new account is remembered the state holds none, even when the same
    // account signs in again. A step that throws in between leaves it that way.
    if (state()) co_await remember(std::nullopt);
    // This local copy keeps the hook closures alive across the waits below.
    const AccountHooks hooks = container.read(accountHooksProvider);
    if (hooks.claimTaskLock) co_await hooks.claimTaskLock(account.id);
    if (hooks.markAllDirty) co_await hooks.markAllDirty();
    if (hooks.resetSyncCursor) co_await hooks.resetSyncCursor();
    co_await remember(account);
    // Awaited, so the caller gets the account only after this task has finished. The account is
    // already held by then, and the sync starts from the reset cursor.
    if (hooks.syncNow) co_await hooks.syncNow();
    if (hooks.registerPush) hooks.registerPush();
    co_return account;
}

void AccountNotifier::leaveAccount() {
    // The API client's callback can arrive when the notifier is no longer mounted, and ref() is
    // then not to be used.
    if (!mounted()) return;
    const AccountHooks hooks = ref().read(accountHooksProvider);
    if (hooks.stopSync) hooks.stopSync();
}

QCoro::Task<> AccountNotifier::signOut() {
    auto hold = keepAlive();
    // Comes before the API sign-out, so the sync is told to stop while the session still exists.
    leaveAccount();
    platform::ProviderContainer& container = ref().container();
    auto api = container.read(apiProvider);
    co_await api->signOut();
    // Reached only when the API sign-out did not throw; otherwise the account stays held and the
    // push hook is not called.
    co_await remember(std::nullopt);
    const AccountHooks hooks = container.read(accountHooksProvider);
    if (hooks.pushSignedOut) hooks.pushSignedOut();
}

QCoro::Task<> AccountNotifier::deleteAccount() {
    auto hold = keepAlive();
    auto api = ref().read(apiProvider);
    // The server has to accept the deletion first. If it fails, the exception skips signOut and
    // the user stays signed in.
    co_await api->del(pathOf(endpoints::deleteMe));
    co_await signOut();
}

QCoro::Task<std::optional<std::string>> AccountNotifier::ageBand() {
    auto hold = keepAlive();
    // A band that is already held is answered without a request.
    if (state() && state()->ageBand) co_return std::optional<std::string>(state()->ageBand);
    auto api = ref().read(apiProvider);
    const std::optional<Json> me = co_await api->get(pathOf(endpoints::me));
    std::optional<std::string> band = wire::optText(wire::object(me), "ageBand");
    // A missing band is not stored, so the next call asks the server again.
    if (band) co_await rememberAgeBand(band);
    co_return band;
}

QCoro::Task<> AccountNotifier::setAgeBand(std::string band) {
    auto hold = keepAlive();
    auto api = ref().read(apiProvider);
    const Json body{{"ageBand", band}};
    co_await api->call("PATCH", pathOf(endpoints::updateMe), body);
    // The held account changes only after the server took the band, so the two do not drift apart
    // on a failure.
    co_await rememberAgeBand(std::move(band));
}

QCoro::Task<> AccountNotifier::rememberAgeBand(std::optional<std::string> band) {
    auto hold = keepAlive();
    // The user may have signed out while the request was under way; there is then no account to
    // change, and none is made up.
    if (!state()) co_return;
    co_await remember(state()->withAgeBand(std::move(band)));
}

QCoro::Task<> AccountNotifier::rememberUser(Json user) {
    auto hold = keepAlive();
    // A reply that arrives after a sign-out must not sign the user in again.
    if (!state()) co_return;
    std::optional<Account> account;
    try {
        account = Account::fromJson(user);
    } catch (const std::exception&) {
        // An unreadable reply leaves the held account as it is.
        co_return;
    }
    co_await remember(std::move(account));
}

QCoro::Task<Account> AccountNotifier::google() {
    // The co_return below makes this function a coroutine, so the exception is kept in the task
    // and appears where the caller awaits it, not at the call.
    throw std::runtime_error("Google sign-in is not offered on this computer");
    co_return Account{};
}

}  // namespace quill::cloud
