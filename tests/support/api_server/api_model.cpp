#include "api_server/api_model.h"

namespace quill::apitest {

ApiModel::Account& ApiModel::account(const std::string& email) {
    auto it = m_accounts.find(email);
    if (it != m_accounts.end()) return it->second;
    Account made;
    made.id = "user-" + std::to_string(++m_next);
    made.email = email;
    made.user = Json{{"id", made.id},      {"email", email},    {"displayName", nullptr},
                     {"ageBand", nullptr}, {"handle", nullptr}, {"avatarUrl", nullptr},
                     {"ai", false}};
    return m_accounts.emplace(email, std::move(made)).first->second;
}

ApiModel::Account* ApiModel::accountById(const std::string& id) {
    for (auto& [email, account] : m_accounts) {
        if (account.id == id) return &account;
    }
    return nullptr;
}

std::string ApiModel::issueEmailToken(const std::string& email) {
    account(email);
    const std::string token = "mail-" + std::to_string(++m_next);
    m_emailTokens[token] = email;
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
    const std::string email = it->second;
    m_emailTokens.erase(it);
    return account(email).id;
}

Json ApiModel::issueTokens(const std::string& accountId) {
    ++m_next;
    const std::string access = "access-" + std::to_string(m_next);
    const std::string refresh = "refresh-" + std::to_string(m_next);
    m_access[access] = accountId;
    m_refresh[refresh] = accountId;
    const Account* owner = accountById(accountId);
    return Json{{"accessToken", access},
                {"refreshToken", refresh},
                {"user", owner ? owner->user : Json{{"id", accountId}}}};
}

std::optional<Json> ApiModel::rotate(const std::string& refreshToken) {
    const auto it = m_refresh.find(refreshToken);
    if (it == m_refresh.end()) return std::nullopt;
    const std::string accountId = it->second;
    m_refresh.erase(it);
    return issueTokens(accountId);
}

void ApiModel::revoke(const std::string& refreshToken) {
    m_refresh.erase(refreshToken);
}

std::optional<std::string> ApiModel::accountOfBearer(const std::string& authorization) const {
    const std::string prefix = "Bearer ";
    if (authorization.rfind(prefix, 0) != 0) return std::nullopt;
    const auto it = m_access.find(authorization.substr(prefix.size()));
    if (it == m_access.end()) return std::nullopt;
    return it->second;
}

void ApiModel::keepPreset(const std::string& accountId, const std::string& presetId) {
    m_versions.try_emplace({accountId, presetId}, Json::array());
}

void ApiModel::keepVersion(const std::string& accountId, const std::string& presetId,
                           Json version) {
    keepPreset(accountId, presetId);
    m_versions[{accountId, presetId}].push_back(std::move(version));
}

const Json* ApiModel::versionsOf(const std::string& accountId, const std::string& presetId) const {
    const auto it = m_versions.find({accountId, presetId});
    return it == m_versions.end() ? nullptr : &it->second;
}

}  // namespace quill::apitest
