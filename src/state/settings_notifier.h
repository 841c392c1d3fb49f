#pragma once

#include "data/db.h"
#include "platform/state.h"
#include "state/app_settings.h"
#include "state/core_providers.h"
#include "state/serial_queue.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quill::state {

// The settings keys that follow the user's account across devices, in this order.
inline constexpr std::string_view syncedSettingKeys[] = {
    "theme",        "language",           "libraryMode",     "oneMinuteWarning",
    "keepAlerting", "voiceAnnouncements", "ambient",         "ambientVolume",
    "openMusic",    "eveningDigest",      "sessionsCalendar"};

// Synced settings key to the time (epoch ms) its value last changed here, or the
// stamp received with a newer remote value.
using SettingStamps = std::map<std::string, int64_t>;

// The stamp map stored under "settingStamps"; the empty map when it is missing or
// does not read as an object of numbers (fractions are truncated). Fails only
// with the database's error. UI thread.
QCoro::Task<SettingStamps> readSettingStamps(std::shared_ptr<data::AppDatabase> database);

// Holds the current settings and is the only writer of the settings keys. Every
// change publishes the new record at once (watchers see it before anything is
// written), then writes every settings key and stamps the synced keys whose text
// changed; only the keys whose stored text differs are written, all in one
// transaction. Overlapping calls write one after another in call order, so no call
// loses another's keys or stamps. A failing write ends the call with the
// database's error; the published state stays. UI thread only.
class SettingsNotifier : public platform::Notifier<AppSettingsPtr> {
public:
    using Change = std::function<AppSettings(const AppSettings&)>;

    // Publishes change(current state), then writes it; completes when written.
    QCoro::Task<> update(Change change);
    // Adds `step` to setupDone unless it is there already (then nothing is written).
    QCoro::Task<> markSetup(std::string step);
    // Takes remote values (settings keys to texts) with their stamps: a value is
    // taken only when its stamp is later than the key's local stamp at this moment
    // (a change made here while the exchange was on its way wins over an older
    // remote value); each taken text is read as a stored one would be, every
    // settings key is written, and the taken stamps are merged into the stamp map.
    QCoro::Task<> takeSynced(std::map<std::string, std::string> values,
                             std::map<std::string, int64_t> stamps);

protected:
    AppSettingsPtr build() override;

private:
    SerialQueue m_queue;
    // The stamps given or taken in this run, known before they are stored.
    SettingStamps m_recentStamps;
};

// The settings entry: state is the current AppSettings.
inline const platform::NotifierProvider<SettingsNotifier> settingsProvider{
    {.name = "settingsProvider"}};

// The crash-report switch. This build carries no crash-report address, so the
// switch never starts or stops a client. Start-up calls it once with the setting.
class CrashReports {
public:
    // The address reports go to; empty in this build.
    static constexpr std::string_view reportAddress = "";

    // Without a report address returns at once and touches nothing.
    static void apply(bool enabled);
};

}  // namespace quill::state
