#pragma once

#include "engine/json.h"
#include "platform/state.h"

#include <optional>
#include <stdexcept>
#include <string>

// The signed-in user, as the server describes it and as the key/value entry
// "account" stores it.
namespace quill::cloud {

// The age bands, youngest first; no band means the user has not answered.
inline constexpr const char* kAgeUnder13 = "under-13";
inline constexpr const char* kAge13to17 = "13-17";
inline constexpr const char* kAge18Plus = "18-plus";

// An immutable record. `id` is never empty in a decoded account.
struct Account {
    std::string id;
    std::optional<std::string> email;
    std::optional<std::string> displayName;
    std::optional<std::string> ageBand;
    std::optional<std::string> handle;
    std::optional<std::string> avatarUrl;
    bool ai = false;

    bool operator==(const Account&) const = default;

    // From a JSON object: "id" (text, required), "email", "displayName", "ageBand",
    // "handle", "avatarUrl" (text or null) and "ai" (a bool, false when absent).
    // Throws std::invalid_argument for a value that is not an object, a missing or
    // non-text id, or a field of the wrong type.
    static Account fromJson(const Json& json);
    // The object fromJson reads, keys in the order id, email, displayName, ai, ageBand,
    // handle, avatarUrl; absent optional fields are null.
    Json toJson() const;
    // A copy with only the age band replaced.
    Account withAgeBand(std::optional<std::string> band) const;
};

// The account stored as JSON text under "account": none for an absent or empty
// text, text that is not JSON, JSON that is not an object, or an object that
// fromJson refuses. Never throws.
std::optional<Account> storedAccount(const std::optional<std::string>& text);

// The account start-up read, or none (signed out). Start-up binds it.
inline const platform::Provider<std::optional<Account>> initialAccountProvider{
    [](platform::Ref&) -> std::optional<Account> { return std::nullopt; },
    {.name = "initialAccountProvider"}};

}  // namespace quill::cloud
