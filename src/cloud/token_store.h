#pragma once

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace quill::platform {
class SecretStore;
}

// Where the refresh token lives between runs. The access token is never stored.
namespace quill::cloud {

class TokenStore {
public:
    virtual ~TokenStore() = default;
    // The stored refresh token, or none.
    virtual QCoro::Task<std::optional<std::string>> read() = 0;
    // Stores the token; none deletes it.
    virtual QCoro::Task<> write(std::optional<std::string> token) = 0;
};

// One token in memory, gone with the process.
class MemoryTokenStore final : public TokenStore {
public:
    QCoro::Task<std::optional<std::string>> read() override;
    QCoro::Task<> write(std::optional<std::string> token) override;

private:
    std::optional<std::string> m_token;
};

// The token in the protected store, under "refresh_token". Failures of the store
// reach the caller.
class SecureTokenStore final : public TokenStore {
public:
    explicit SecureTokenStore(std::shared_ptr<platform::SecretStore> secrets);

    QCoro::Task<std::optional<std::string>> read() override;
    QCoro::Task<> write(std::optional<std::string> token) override;

private:
    std::shared_ptr<platform::SecretStore> m_secrets;
};

}  // namespace quill::cloud
