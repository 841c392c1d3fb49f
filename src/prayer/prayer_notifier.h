#pragma once

#include "platform/state.h"
#include "prayer/locator.h"
#include "prayer/prayer_settings.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The state entries of the prayer settings: the settings themselves (loaded from
// and stored under the key "prayer"), the minutes of a day to keep free for
// prayers, and the locator. UI thread only.
namespace quill::prayer {

// Holds the prayer settings. build() reads the key/value table: absent, empty or
// unreadable "prayer" text gives the defaults. change() publishes update(current
// or defaults) at once, then writes its JSON; a failed write reaches the caller
// and the state stays.
class PrayerNotifier : public platform::AsyncNotifier<PrayerSettings> {
public:
    using Update = std::function<PrayerSettings(const PrayerSettings&)>;
    QCoro::Task<> change(Update update);

protected:
    QCoro::Task<PrayerSettings> build() override;
};

inline const platform::AsyncNotifierProvider<PrayerNotifier> prayerProvider{
    {.name = "prayerProvider"}};

// Minutes of a day to keep free: (start minute, end minute) pairs.
using PlanBusy = std::function<std::vector<std::pair<int64_t, int64_t>>(const QDateTime& day)>;

// The free-time spans of a day: prayerSpans of the day's times when the settings
// have loaded, planAround is on and a place is set; otherwise an empty list for
// every day. Rebuilt when the settings change.
extern const platform::Provider<PlanBusy> planBusyProvider;

// The source of position fixes; the system's unless replaced.
extern const platform::Provider<std::shared_ptr<PositionSource>> positionSourceProvider;

// A function answering where the device is (locateWith over the position source).
using Locate = std::function<QCoro::Task<LocateResult>()>;
extern const platform::Provider<Locate> locatorProvider;

}  // namespace quill::prayer
