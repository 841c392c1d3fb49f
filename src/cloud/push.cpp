/*
 * Sends this device's push token to the server and turns the data of a group push into a local
 * notice. registerDevice and signedOut take the token source from the container and stop at once
 * when it is null. The first token and later refreshes both go through send, which checks the
 * account itself. On the receiving side showGroupPush checks the type, has groupNoticeOf build the
 * title, payload and id, and hands these to the alarm service. Malformed group data ends in an
 * empty result and no notice.
 */
#include "cloud/push.h"

#include "cloud/account_notifier.h"
#include "cloud/api.h"
#include "cloud/device_id.h"
#include "cloud/endpoints.h"
#include "cloud/wire.h"
#include "l10n/l10n.h"
#include "run/local_alarms.h"
#include "state/core_providers.h"

#include <QDateTime>

namespace quill::cloud {

namespace {

// The messaging options of this build: none are given.
const PushOptions kBuildOptions{};

// A missing key and a value of another type both give none, so callers need only one check for
// either.
std::optional<std::string> textOf(const Json& data, const char* key) {
    if (!data.is_object()) return std::nullopt;
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// "count" read as a decimal integer from its text form; 1 when absent or unreadable.
int countOf(const Json& data) {
    const auto it = data.find("count");
    if (it == data.end()) return 1;
    // A number is read through its JSON text, so 3 and "3" both give 3, while 2.5 or null fails in
    // toInt and gives 1.
    const std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    bool ok = false;
    const int count = QString::fromStdString(text).toInt(&ok, 10);
    return ok ? count : 1;
}

}  // namespace

std::optional<PushOptions> pushOptionsOf(const PushOptions& options) {
    if (options.apiKey.isEmpty() || options.appId.isEmpty() || options.senderId.isEmpty() ||
        options.projectId.isEmpty())
        return std::nullopt;
    return options;
}

std::optional<PushOptions> firebaseOptions() {
    return pushOptionsOf(kBuildOptions);
}

std::shared_ptr<PushTokens> startPush() {
    // Starting a messaging client needs options; this build has none.
    if (!firebaseOptions()) return nullptr;
    return nullptr;
}

QCoro::Task<> PushRegistration::registerDevice() {
    platform::ProviderContainer* container = m_container;
    const std::shared_ptr<PushTokens> tokens = container->read(pushTokensProvider);
    if (!tokens || !container->read(accountProvider)) co_return;
    // The flag stays set after a sign-out, so registering again adds no second handler, which
    // would send each refreshed token twice.
    if (!m_following) {
        m_following = true;
        PushRegistration* self = this;
        tokens->onRefreshed([self](std::string token) { (void)self->send(std::move(token)); });
    }
    try {
        const std::optional<std::string> token = co_await tokens->token();
        if (token) co_await send(*token);
    } catch (...) {
        // Push never shows an error.
    }
}

QCoro::Task<> PushRegistration::signedOut() {
    const std::shared_ptr<PushTokens> tokens = m_container->read(pushTokensProvider);
    if (!tokens) co_return;
    try {
        co_await tokens->remove();
    } catch (...) {
    }
}

QCoro::Task<> PushRegistration::send(std::string token) {
    platform::ProviderContainer* container = m_container;
    try {
        // The refresh handler stays in place after sign-out, so a token may arrive here with no
        // account; it is then dropped.
        if (!container->read(accountProvider)) co_return;
        const ApiClientPtr api = container->read(apiProvider);
        const std::string device = co_await deviceId(container->read(state::databaseProvider));
        const wire::Request request(endpoints::pushToken, {QString::fromStdString(device)});
        const Json body{{"token", token}};
        co_await request.send(*api, body);
        // Reached only when the token request succeeded, since a failure there jumps to the catch
        // and leaves the time zone unsent too.
        const Json zone{{"timeZone", wire::zoneOffset(QDateTime::currentDateTime()).toStdString()}};
        const wire::Request meRequest(endpoints::updateMe);
        co_await meRequest.send(*api, zone);
    } catch (...) {
        // Ignored: the next start or refresh sends again.
    }
}

bool isGroupPush(const Json& data) {
    const std::optional<std::string> type = textOf(data, "type");
    return type && (*type == "group-request" || *type == "group-joined");
}

std::optional<GroupNotice> groupNoticeOf(const Json& data, const l10n::AppLocalizations& texts) {
    const std::optional<std::string> group = textOf(data, "group");
    const std::optional<std::string> name = textOf(data, "name");
    if (!group || group->empty() || !name || name->empty()) return std::nullopt;
    const QString groupName = QString::fromStdString(*name);
    const std::optional<std::string> type = textOf(data, "type");
    GroupNotice notice;
    notice.id = groupNoticeId(QString::fromStdString(*group));
    // An empty optional equals no string, so a push without a type passes both comparisons and
    // ends in none.
    if (type == "group-request") {
        const int count = countOf(data);
        const QString who = QString::fromStdString(textOf(data, "who").value_or("")).trimmed();
        // A count of 2 or more wins over a given name. Below that, a "who" of blanks alone is
        // trimmed to nothing and gets the title without a name.
        if (count >= 2) {
            notice.title = texts.groupsNoticeManyAsk(count, groupName);
        } else if (!who.isEmpty()) {
            notice.title = texts.groupsNoticeAsks(who, groupName);
        } else {
            notice.title = texts.groupsNoticeSomeoneAsks(groupName);
        }
        notice.payload = "group-request:" + *group;
        return notice;
    }
    if (type == "group-joined") {
        notice.title = texts.groupsNoticeIn(groupName);
        notice.payload = "group-joined:" + *group;
        return notice;
    }
    return std::nullopt;
}

int groupNoticeId(const QString& groupId) {
    uint32_t hash = 2166136261u;
    for (const QChar unit : groupId) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    // The hash wraps at 32 bits, and the modulo comes before the cast so that the value fits an
    // int. Ids lie between 2000 and 1001999; "a" hashes to 3826002220, leaves 2220 and gives 4220.
    // Both notice types of one group share its id.
    return static_cast<int>(hash % 1000000u) + 2000;
}

bool showGroupPush(const Json& data, run::LocalAlarms* alarms) {
    if (!isGroupPush(data) || !alarms) return false;
    const std::optional<GroupNotice> notice = groupNoticeOf(data, *l10n::current());
    if (!notice) return false;
    alarms->showGroupNotice(notice->id, notice->title, notice->payload);
    return true;
}

}  // namespace quill::cloud
