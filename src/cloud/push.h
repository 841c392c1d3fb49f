#pragma once

#include "engine/json.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quill::run {
class LocalAlarms;
}

// Push messages: whether they run at all, the device's push token and its
// registration with the server, and the group notices a push shows. This build
// carries no messaging options, so push is off: no token is fetched or sent and no
// message arrives; the notice functions still make the texts, ids and payloads.
namespace quill::cloud {

// The four messaging options of a build.
struct PushOptions {
    QString apiKey;
    QString appId;
    QString senderId;
    QString projectId;
};

// The options when every one of the four is given, else none.
std::optional<PushOptions> pushOptionsOf(const PushOptions& options);
// This build's options: none, since all four are empty.
std::optional<PushOptions> firebaseOptions();

// The device's push token.
class PushTokens {
public:
    virtual ~PushTokens() = default;
    // The current token, or none.
    virtual QCoro::Task<std::optional<std::string>> token() = 0;
    // Calls `handler` with each new token from now on.
    virtual void onRefreshed(std::function<void(std::string)> handler) = 0;
    // Removes this device's token.
    virtual QCoro::Task<> remove() = 0;
};

// The token source in use; none unless push started (never in this build).
inline const platform::Provider<std::shared_ptr<PushTokens>> pushTokensProvider{
    [](platform::Ref&) -> std::shared_ptr<PushTokens> { return nullptr; },
    {.name = "pushTokensProvider"}};

// Starts push messaging and answers the token source, or none at once when the
// build has no options (always so here).
std::shared_ptr<PushTokens> startPush();

// Sends this device's push token to the server after sign-in and drops it at
// sign-out. Without a token source both return at once. Never fails. UI thread.
class PushRegistration {
public:
    explicit PushRegistration(platform::ProviderContainer& container) : m_container(&container) {}

    // With a token source and a signed-in account: follows token refreshes (once)
    // and sends the current token.
    QCoro::Task<> registerDevice();
    // With a token source: deletes the device's token.
    QCoro::Task<> signedOut();

private:
    QCoro::Task<> send(std::string token);

    platform::ProviderContainer* m_container;
    bool m_following = false;
};

inline const platform::Provider<std::shared_ptr<PushRegistration>> pushRegistrationProvider{
    [](platform::Ref& ref) { return std::make_shared<PushRegistration>(ref.container()); },
    {.name = "pushRegistrationProvider"}};

// A group notice: its notification id, payload and title.
struct GroupNotice {
    int id = 0;
    std::string payload;
    QString title;

    bool operator==(const GroupNotice&) const = default;
};

// Whether a push's data is a group notice ("type" "group-request" or
// "group-joined").
bool isGroupPush(const Json& data);
// The notice of a push's data in `texts`, or none (no group id or name, another
// type). The title holds the server's names as plain text.
std::optional<GroupNotice> groupNoticeOf(const Json& data, const l10n::AppLocalizations& texts);
// The notification id of a group's notices: FNV-1a (32 bits) over the id's UTF-16
// units, modulo 1000000, plus 2000.
int groupNoticeId(const QString& groupId);
// Shows the group notice of a push's data through the running alarm service; true
// when one was shown. Without an alarm service nothing is shown (this build keeps
// no background handler).
bool showGroupPush(const Json& data, run::LocalAlarms* alarms);

}  // namespace quill::cloud
