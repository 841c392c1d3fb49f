/*
 * Holds a single refresh token as an optional string, either in a member or under one entry of the
 * secret store, where none stands for no token.
 */
#include "cloud/token_store.h"

#include "platform/secret_store.h"

namespace quill::cloud {

namespace {
const QString kRefreshTokenKey = QStringLiteral("refresh_token");
}

QCoro::Task<std::optional<std::string>> MemoryTokenStore::read() {
    // A copy: co_return of a non-const member would move out of it.
    std::optional<std::string> token = m_token;
    co_return token;
}

QCoro::Task<> MemoryTokenStore::write(std::optional<std::string> token) {
    m_token = std::move(token);
    co_return;
}

SecureTokenStore::SecureTokenStore(std::shared_ptr<platform::SecretStore> secrets)
    : m_secrets(std::move(secrets)) {}

QCoro::Task<std::optional<std::string>> SecureTokenStore::read() {
    // Nothing is cached, so each read asks the secret store again.
    co_return co_await m_secrets->read(kRefreshTokenKey);
}

QCoro::Task<> SecureTokenStore::write(std::optional<std::string> token) {
    co_await m_secrets->write(kRefreshTokenKey, std::move(token));
}

}  // namespace quill::cloud
