/*
 * Turns the account record into JSON and back. fromJson is strict and throws on a wrong type,
 * while storedAccount wraps it for stored text and turns every such failure into no account.
 */
#include "cloud/account.h"

namespace quill::cloud {

namespace {

std::optional<std::string> optionalText(const Json& json, const char* key) {
    const auto it = json.find(key);
    // Absent and null count as the same. Another type throws with the key in the message, so an
    // email of 5 gives "account field email".
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(std::string("account field ") + key);
    return it->get<std::string>();
}

}  // namespace

Account Account::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("account is not an object");
    Account account;
    const auto id = optionalText(json, "id");
    // A missing, null or empty id is refused here; one that is not text has already thrown in
    // optionalText.
    if (!id || id->empty()) throw std::invalid_argument("account without an id");
    account.id = *id;
    account.email = optionalText(json, "email");
    account.displayName = optionalText(json, "displayName");
    account.ageBand = optionalText(json, "ageBand");
    account.handle = optionalText(json, "handle");
    account.avatarUrl = optionalText(json, "avatarUrl");
    // A null leaves the default of false, just like an absent key.
    if (const auto it = json.find("ai"); it != json.end() && !it->is_null()) {
        if (!it->is_boolean()) throw std::invalid_argument("account field ai");
        account.ai = it->get<bool>();
    }
    return account;
}

Json Account::toJson() const {
    const auto text = json::optText;
    return Json{{"id", id},
                {"email", text(email)},
                {"displayName", text(displayName)},
                {"ai", ai},
                {"ageBand", text(ageBand)},
                {"handle", text(handle)},
                {"avatarUrl", text(avatarUrl)}};
}

Account Account::withAgeBand(std::optional<std::string> band) const {
    Account copy = *this;
    copy.ageBand = std::move(band);
    return copy;
}

std::optional<Account> storedAccount(const std::optional<std::string>& text) {
    // Empty text is what the notifier stores for a signed-out user, so it is a normal case and not
    // damage.
    if (!text || text->empty()) return std::nullopt;
    const auto json = json::parse(*text);
    if (!json) return std::nullopt;
    try {
        return Account::fromJson(*json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quill::cloud
