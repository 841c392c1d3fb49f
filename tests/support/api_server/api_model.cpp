/*
 * Keeps the state of an account service in memory for tests: accounts, sign-in tokens, devices and
 * preset versions. An email token or a handoff code is redeemed once for an account id,
 * issueTokens turns that id and a device into an access and refresh pair, and the bearer lookups
 * lead from an access token back to its account or device. One counter, `m_next`, numbers
 * accounts, tokens and codes alike, so names don't repeat and follow from the order of calls.
 * Removing a device or an account also drops the tokens bound to it.
 */
#include "api_server/api_model.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

namespace quill::apitest {

// Finds the account or creates it, so any email is valid here and lookups by email don't fail.
// With the counter at 4, a new account becomes "user-5". The reference points into the map and
// holds until deleteAccount erases the entry.
ApiModel::Account& ApiModel::account(const std::string& email) {
    auto it = m_accounts.find(email);
    if (it != m_accounts.end()) return it->second;
    Account made;
    made.id = "user-" + std::to_string(++m_next);
    made.email = email;
    made.user = Json{{"id", made.id},      {"email", email},      {"displayName", nullptr},
                     {"ageBand", nullptr}, {"handle", nullptr},   {"avatarUrl", nullptr},
                     {"ai", false},        {"weeklyEmail", false}};
    return m_accounts.emplace(email, std::move(made)).first->second;
}

void ApiModel::setAssistant(const std::string& email, bool on) {
    // Token replies carry a copy of `user`, so a change shows from the next issueTokens on, not in
    // replies already given.
    account(email).user["ai"] = on;
}

// The map is keyed by email, so an id needs a scan. Null means that no account has the id; unlike
// account(), this creates nothing.
ApiModel::Account* ApiModel::accountById(const std::string& id) {
    for (auto& [email, account] : m_accounts) {
        if (account.id == id) return &account;
    }
    return nullptr;
}

std::string ApiModel::issueEmailToken(const std::string& email) {
    // Called for its side effect: the account exists from the request on. A new one takes a number
    // first, so with the counter at 4 the account is "user-5" and the token "mail-6".
    account(email);
    const std::string token = "mail-" + std::to_string(++m_next);
    m_emailTokens[token] = email;
    // Only the newest token per email is remembered here, while older ones stay redeemable through
    // `m_emailTokens`. Redeeming leaves this entry alone, so lastEmailToken can return a token
    // that is already spent.
    m_lastEmailToken[email] = token;
    return token;
}

std::optional<std::string> ApiModel::lastEmailToken(const std::string& email) const {
    const auto it = m_lastEmailToken.find(email);
    if (it == m_lastEmailToken.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ApiModel::redeemEmailToken(const std::string& token) {
    const auto it = m_emailTokens.find(token);
    if (it == m_emailTokens.end()) return std::nullopt;
    // Copied before the erase, which invalidates the iterator. The erase makes the token work
    // once.
    const std::string email = it->second;
    m_emailTokens.erase(it);
    return account(email).id;
}

Json ApiModel::issueTokens(const std::string& accountId, const std::string& deviceId) {
    // Both tokens share one number, so "access-7" and "refresh-7" belong together.
    ++m_next;
    const std::string access = "access-" + std::to_string(m_next);
    const std::string refresh = "refresh-" + std::to_string(m_next);
    m_access[access] = Holder{accountId, deviceId};
    m_refresh[refresh] = Holder{accountId, deviceId};
    const Account* owner = accountById(accountId);
    // For an unknown account id the tokens are still issued, and `user` holds nothing but the id.
    return Json{{"accessToken", access},
                {"refreshToken", refresh},
                {"user", owner ? owner->user : Json{{"id", accountId}}}};
}

std::optional<Json> ApiModel::rotate(const std::string& refreshToken) {
    const auto it = m_refresh.find(refreshToken);
    if (it == m_refresh.end()) return std::nullopt;
    // The holder is copied because the erase destroys it. The old refresh token is spent before
    // the new pair is made for the same account and device; access tokens issued earlier stay as
    // they are.
    const Holder holder = it->second;
    m_refresh.erase(it);
    return issueTokens(holder.accountId, holder.deviceId);
}

void ApiModel::revoke(const std::string& refreshToken) {
    // An unknown token is ignored. Only the refresh token goes; its access token keeps resolving.
    m_refresh.erase(refreshToken);
}

std::string ApiModel::issueHandoffCode(const std::string& email, const std::string& challenge) {
    account(email);
    const std::string code = "handoff-" + std::to_string(++m_next);
    m_handoffs[code] = Handoff{email, challenge};
    return code;
}

std::optional<std::string> ApiModel::redeemHandoffCode(const std::string& code,
                                                       const std::string& verifier) {
    const auto it = m_handoffs.find(code);
    if (it == m_handoffs.end()) return std::nullopt;
    // The S256 check of PKCE: the SHA-256 of the verifier in URL-safe base64 without padding must
    // equal the challenge given at issue. The 32 bytes of the digest become 43 characters, and a
    // trailing "=" on either side would break the match.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256);
    const std::string challenge =
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            .toStdString();
    // Returns before the erase, so a wrong verifier doesn't use up the code.
    if (challenge != it->second.challenge) return std::nullopt;
    const std::string email = it->second.email;
    m_handoffs.erase(it);
    return account(email).id;
}

void ApiModel::signInDevice(const std::string& accountId, const Json& device) {
    // A device without a string id is skipped silently, and the sign-in goes on without an entry
    // for it.
    if (!device.is_object() || !device.contains("id") || !device["id"].is_string()) return;
    auto& list = m_devices[accountId];
    const std::string id = device["id"].get<std::string>();
    // Signing in again replaces the entry instead of adding a second one, and moves the device to
    // the end of the list. The other fields come from the new data alone: a missing name becomes
    // empty, a missing `os` or `platform` null.
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Json& d) { return d["id"] == id; }),
        list.end());
    Json entry{{"id", id},
               {"name", device.value("name", "")},
               {"os", device.contains("os") ? device["os"] : Json(nullptr)},
               {"platform", device.contains("platform") ? device["platform"] : Json(nullptr)},
               {"lastSeenAt", now}};
    list.push_back(std::move(entry));
}

Json ApiModel::devices(const std::string& accountId, const std::string& currentDevice) const {
    Json out = Json::array();
    const auto it = m_devices.find(accountId);
    if (it == m_devices.end()) return out;
    // Iterates over copies, so `current` is set in the reply and not in the stored entry; it
    // depends on who asks.
    for (Json device : it->second) {
        device["current"] = device["id"] == currentDevice;
        out.push_back(std::move(device));
    }
    return out;
}

bool ApiModel::removeDevice(const std::string& accountId, const std::string& deviceId) {
    auto& list = m_devices[accountId];
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Json& d) { return d["id"] == deviceId; }),
               list.end());
    // An unchanged size means the account has no such device; its tokens are then left alone.
    if (list.size() == before) return false;
    // Generic, because it serves both token maps. Account and device must both match, so the same
    // device id under another account keeps its tokens.
    auto held = [&](const auto& entry) {
        return entry.second.accountId == accountId && entry.second.deviceId == deviceId;
    };
    std::erase_if(m_access, held);
    std::erase_if(m_refresh, held);
    return true;
}

std::string ApiModel::deviceOfBearer(const std::string& authorization) const {
    const std::string prefix = "Bearer ";
    // Matches the prefix at position 0 only, with exact case. "Bearer access-7" leaves "access-7"
    // to look up. The empty result stands for a wrong prefix, an unknown token, or a token issued
    // without a device id.
    if (authorization.rfind(prefix, 0) != 0) return {};
    const auto it = m_access.find(authorization.substr(prefix.size()));
    return it == m_access.end() ? std::string() : it->second.deviceId;
}

void ApiModel::deleteAccount(const std::string& accountId) {
    auto owned = [&](const auto& entry) { return entry.second.accountId == accountId; };
    std::erase_if(m_access, owned);
    std::erase_if(m_refresh, owned);
    m_devices.erase(accountId);
    // Erased by id, since the caller has no email. A later account() call for the same email
    // creates a fresh account with a new id.
    std::erase_if(m_accounts, [&](const auto& entry) { return entry.second.id == accountId; });
}

std::optional<std::string> ApiModel::accountOfBearer(const std::string& authorization) const {
    const std::string prefix = "Bearer ";
    if (authorization.rfind(prefix, 0) != 0) return std::nullopt;
    const auto it = m_access.find(authorization.substr(prefix.size()));
    if (it == m_access.end()) return std::nullopt;
    return it->second.accountId;
}

void ApiModel::keepPreset(const std::string& accountId, const std::string& presetId) {
    // Does nothing when the preset is already kept, so its versions survive. A preset without
    // versions is an empty array, which versionsOf tells apart from an unknown one.
    m_versions.try_emplace({accountId, presetId}, Json::array());
}

void ApiModel::keepVersion(const std::string& accountId, const std::string& presetId,
                           Json version) {
    keepPreset(accountId, presetId);
    // Versions are appended, so the array runs from the oldest kept to the newest.
    m_versions[{accountId, presetId}].push_back(std::move(version));
}

// Null means the preset was not kept for this account. The pointer leads into the map, so versions
// kept later show through it.
const Json* ApiModel::versionsOf(const std::string& accountId, const std::string& presetId) const {
    const auto it = m_versions.find({accountId, presetId});
    return it == m_versions.end() ? nullptr : &it->second;
}

}  // namespace quill::apitest
