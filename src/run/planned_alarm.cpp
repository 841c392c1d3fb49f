/*
 * Converts a planned notification to its stored JSON form and back, and gives its action ids and a
 * diagnostic line. Reading goes through small helpers that look a key up, check its type and end
 * in bad() when it does not fit, so fromJson either returns a complete alarm or throws. For
 * optional keys a missing key and a null mean the same, which matches toJson writing null for an
 * empty field.
 */
#include "run/planned_alarm.h"

#include <stdexcept>

namespace quill::run {

namespace {

Json textOrNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Being [[noreturn]], a call to this ends the check it stands in: the helpers use the value right
// after it without a further test.
[[noreturn]] void bad(const char* key) {
    throw std::invalid_argument(std::string("alarm: bad value of \"") + key + "\"");
}

// The pointer leads into `map` itself, so it holds only while `map` lives unchanged.
const Json* find(const Json& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

std::string requiredText(const Json& map, const char* key) {
    const Json* value = find(map, key);
    if (!value || !value->is_string()) bad(key);
    return value->get<std::string>();
}

// Both {} and {"timeout": null} give no value for "timeout", while {"timeout": "60"} throws: text
// is not converted to a number.
std::optional<double> optionalNumber(const Json& map, const char* key) {
    const Json* value = find(map, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_number()) bad(key);
    return value->get<double>();
}

std::optional<std::string> optionalText(const Json& map, const char* key) {
    const Json* value = find(map, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) bad(key);
    return value->get<std::string>();
}

}  // namespace

// The label decides, because actionId has a value even without a main action. With a label,
// actionId "advance" and one further action "x" this gives advance, x; without the label only x.
std::vector<std::string> PlannedAlarm::actionIds() const {
    std::vector<std::string> ids;
    if (action) ids.push_back(actionId);
    for (const auto& more : moreActions) ids.push_back(more.id);
    return ids;
}

Json PlannedAlarm::toJson() const {
    Json more = Json::array();
    for (const auto& a : moreActions) {
        more.push_back(Json{{"id", a.id}, {"label", a.label.toStdString()}});
    }
    Json out = Json::object();
    out["at"] = at;
    out["title"] = title.toStdString();
    out["body"] = body.toStdString();
    out["channel"] = channel;
    out["countdownTo"] = countdownTo ? Json(*countdownTo) : Json(nullptr);
    out["timeout"] = timeout ? Json(*timeout) : Json(nullptr);
    out["action"] = action ? Json(action->toStdString()) : Json(nullptr);
    // Written even when "action" is null, so that an id other than the default survives storing
    // and reading.
    out["actionId"] = actionId;
    out["moreActions"] = std::move(more);
    out["payload"] = textOrNull(payload);
    out["sound"] = textOrNull(sound);
    out["again"] = again;
    out["backupKey"] = textOrNull(backupKey);
    return out;
}

PlannedAlarm PlannedAlarm::fromJson(const Json& map) {
    if (!map.is_object()) throw std::invalid_argument("alarm: not an object");
    PlannedAlarm alarm;
    const Json* at = find(map, "at");
    if (!at || !at->is_number()) bad("at");
    alarm.at = at->get<double>();
    alarm.title = QString::fromStdString(requiredText(map, "title"));
    alarm.body = QString::fromStdString(requiredText(map, "body"));
    alarm.channel = requiredText(map, "channel");
    alarm.countdownTo = optionalNumber(map, "countdownTo");
    alarm.timeout = optionalNumber(map, "timeout");
    if (auto action = optionalText(map, "action")) alarm.action = QString::fromStdString(*action);
    // The same default as the member's own, for a missing key and for null.
    alarm.actionId = optionalText(map, "actionId").value_or("advance");
    // Missing or null leaves the list empty. An entry without an id or label throws under that
    // inner key's name, not under "moreActions".
    if (const Json* more = find(map, "moreActions"); more && !more->is_null()) {
        if (!more->is_array()) bad("moreActions");
        for (const Json& entry : *more) {
            if (!entry.is_object()) bad("moreActions");
            alarm.moreActions.push_back(
                {requiredText(entry, "id"), QString::fromStdString(requiredText(entry, "label"))});
        }
    }
    alarm.payload = optionalText(map, "payload");
    alarm.sound = optionalText(map, "sound");
    if (const Json* again = find(map, "again"); again && !again->is_null()) {
        // Checked first because wholeNumber's answer is dereferenced without a test on the next
        // line.
        if (!json::isWholeNumber(*again)) bad("again");
        alarm.again = static_cast<int>(*json::wholeNumber(*again));
    }
    alarm.backupKey = optionalText(map, "backupKey");
    return alarm;
}

std::string PlannedAlarm::toString() const {
    // Format 'f' with no decimals writes 1700000000 in full, where the default format would give
    // 1.7e+09.
    std::string out = QString::number(at, 'f', 0).toStdString() + " [" + channel;
    if (sound) out += " " + *sound;
    if (again >= 1) out += " again " + std::to_string(again);
    out += "] " + title.toStdString() + ": " + body.toStdString();
    return out;
}

}  // namespace quill::run
