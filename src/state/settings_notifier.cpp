#include "state/settings_notifier.h"

#include "engine/json.h"
#include "util/epoch.h"

#include <QCoroFuture>

#include <cmath>

namespace quill::state {
namespace {

const std::string kStampsKey = "settingStamps";

std::string encodeStamps(const SettingStamps& stamps) {
    Json map = Json::object();
    for (const auto& [key, ms] : stamps) {
        map[key] = ms;
    }
    return json::dump(map);
}

std::map<std::string, std::string> asTextMap(const SettingsTexts& texts) {
    return {texts.begin(), texts.end()};
}

}  // namespace

QCoro::Task<SettingStamps> readSettingStamps(std::shared_ptr<data::AppDatabase> database) {
    const data::SettingsMap all = co_await database->readSettings();
    const auto it = all.find(kStampsKey);
    if (it == all.end()) {
        co_return SettingStamps{};
    }
    const std::optional<Json> parsed = json::parse(it->second);
    if (!parsed || !parsed->is_object()) {
        co_return SettingStamps{};
    }
    SettingStamps stamps;
    for (const auto& [key, value] : parsed->items()) {
        const std::optional<double> number = json::number(value);
        if (!number) {
            co_return SettingStamps{};
        }
        if (const auto whole = json::wholeNumber(value)) {
            stamps[key] = *whole;
        } else if (std::isfinite(*number) && std::fabs(*number) < 9.2e18) {
            stamps[key] = static_cast<int64_t>(std::trunc(*number));
        } else {
            co_return SettingStamps{};
        }
    }
    co_return stamps;
}

AppSettingsPtr SettingsNotifier::build() {
    return ref().read(initialSettingsProvider);
}

QCoro::Task<> SettingsNotifier::update(Change change) {
    auto hold = keepAlive();
    auto db = ref().read(databaseProvider);
    // Read before any wait: the stamps say when the change was made, and the
    // container may be gone by the time the writes run.
    const int64_t now = nowMsOf(ref().read(clockProvider));
    const SettingsTexts oldTexts = state()->toMap();
    setState(std::make_shared<const AppSettings>(change(*state())));
    SettingsTexts newTexts = state()->toMap();

    std::vector<std::string> changed;
    const auto oldMap = asTextMap(oldTexts);
    const auto newMap = asTextMap(newTexts);
    for (std::string_view key : syncedSettingKeys) {
        const auto before = oldMap.find(std::string(key));
        const auto after = newMap.find(std::string(key));
        const bool had = before != oldMap.end();
        const bool has = after != newMap.end();
        if (had != has || (had && before->second != after->second)) {
            changed.emplace_back(key);
        }
    }

    for (const std::string& key : changed) m_recentStamps[key] = now;

    // The state is published now; the writes wait for the calls before this one.
    SerialQueue::Turn turn = m_queue.enter();
    co_await turn.ready;
    data::SettingsMap writes(newTexts.begin(), newTexts.end());
    if (!changed.empty()) {
        SettingStamps stamps = co_await readSettingStamps(db);
        for (const std::string& key : changed) {
            stamps[key] = now;
        }
        writes[kStampsKey] = encodeStamps(stamps);
    }
    co_await db->writeSettings(std::move(writes));
}

QCoro::Task<> SettingsNotifier::markSetup(std::string step) {
    auto hold = keepAlive();
    const auto& done = state()->setupDone;
    if (std::find(done.begin(), done.end(), step) != done.end()) {
        co_return;
    }
    // Named first: a temporary std::function inside the co_await expression is
    // destroyed twice by this compiler.
    Change change = [step](const AppSettings& settings) {
        std::vector<std::string> steps = settings.setupDone;
        steps.push_back(step);
        return settings.copyWith({.setupDone = std::move(steps)});
    };
    co_await update(std::move(change));
}

QCoro::Task<> SettingsNotifier::takeSynced(std::map<std::string, std::string> values,
                                           std::map<std::string, int64_t> stamps) {
    auto hold = keepAlive();
    auto db = ref().read(databaseProvider);
    // The exchange compared the stamps stored when it began; a change made here since
    // carries a later stamp than the one the remote value was weighed against.
    for (auto it = values.begin(); it != values.end();) {
        const auto remote = stamps.find(it->first);
        const auto local = m_recentStamps.find(it->first);
        const int64_t remoteStamp = remote == stamps.end() ? 0 : remote->second;
        if (local != m_recentStamps.end() && local->second >= remoteStamp) {
            stamps.erase(it->first);
            it = values.erase(it);
        } else {
            ++it;
        }
    }
    if (values.empty()) co_return;
    for (const auto& [key, ms] : stamps) {
        if (values.count(key)) m_recentStamps[key] = ms;
    }
    std::map<std::string, std::string> merged = asTextMap(state()->toMap());
    for (const auto& [key, text] : values) {
        merged[key] = text;
    }
    setState(std::make_shared<const AppSettings>(AppSettings::fromMap(merged)));
    SettingsTexts newTexts = state()->toMap();

    SerialQueue::Turn turn = m_queue.enter();
    co_await turn.ready;
    SettingStamps stored = co_await readSettingStamps(db);
    for (const auto& [key, ms] : stamps) {
        stored[key] = ms;
    }
    data::SettingsMap writes(newTexts.begin(), newTexts.end());
    writes[kStampsKey] = encodeStamps(stored);
    co_await db->writeSettings(std::move(writes));
}

void CrashReports::apply(bool enabled) {
    (void)enabled;
    if (reportAddress.empty()) {
        return;
    }
    // A build with a report address would start or close its client here; this
    // build links no crash-report client.
}

}  // namespace quill::state
