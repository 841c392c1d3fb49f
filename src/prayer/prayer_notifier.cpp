/*
 * Loads the stored prayer settings, publishes and saves changes to them, and derives from them a
 * function giving the minutes a planner keeps free. A load runs from the settings table through
 * PrayerSettings::fromText into the notifier's state, which the plan function's provider watches.
 * Separately, the position source is wrapped into a callable that locates the device.
 */
#include "prayer/prayer_notifier.h"

#include "data/db.h"
#include "prayer/prayer_times.h"
#include "state/core_providers.h"

#include <QCoroFuture>

namespace quill::prayer {

QCoro::Task<PrayerSettings> PrayerNotifier::build() {
    const auto db = ref().read(state::databaseProvider);
    const data::SettingsMap settings = co_await db->readSettings();
    const auto found = settings.find("prayer");
    std::optional<std::string> text;
    if (found != settings.end()) text = found->second;
    co_return PrayerSettings::fromText(text);
}

QCoro::Task<> PrayerNotifier::change(Update update) {
    // Held in the coroutine frame until the write has finished or thrown.
    auto hold = keepAlive();
    const auto db = ref().read(state::databaseProvider);
    const PrayerSettings current = state().hasValue() ? state().value() : PrayerSettings{};
    const PrayerSettings next = update(current);
    setData(next);
    std::string key = "prayer";
    std::string text = json::dump(next.toJson());
    co_await db->writeSetting(std::move(key), std::move(text));
}

const platform::Provider<PlanBusy> planBusyProvider{
    [](platform::Ref& ref) -> PlanBusy {
        const auto& value = ref.watch(prayerProvider);
        if (!value.hasValue() || !value.value().planAround || !value.value().place) {
            return [](const QDateTime&) { return std::vector<std::pair<int64_t, int64_t>>{}; };
        }
        // A copy, because the returned function can outlive the watched reference.
        const PrayerSettings settings = value.value();
        return [settings](const QDateTime& day) {
            // With 20 minutes, a prayer at 12:30 gives the pair (750, 770).
            return prayerSpans(settings.timesOn(day), day, settings.minutes);
        };
    },
    {.name = "planBusyProvider"}};

const platform::Provider<std::shared_ptr<PositionSource>> positionSourceProvider{
    [](platform::Ref&) -> std::shared_ptr<PositionSource> {
        return std::make_shared<SystemPositionSource>();
    },
    {.name = "positionSourceProvider"}};

const platform::Provider<Locate> locatorProvider{
    [](platform::Ref& ref) -> Locate {
        auto source = ref.watch(positionSourceProvider);
        // The captured shared pointer keeps the source alive as long as the function.
        return [source]() { return locateWith(source); };
    },
    {.name = "locatorProvider"}};

}  // namespace quill::prayer
