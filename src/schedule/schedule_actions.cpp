#include "schedule/schedule_actions.h"

#include "data/db.h"
#include "run/followers.h"
#include "run/run_controller.h"
#include "schedule/local_time.h"
#include "schedule/schedule_plan.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "util/uuid.h"

#include <QCoroFuture>

#include <charconv>

namespace quill::schedule {
namespace {

using PresetMap = std::map<std::string, state::StoredPreset>;

constexpr size_t kDismissedLimit = 40;
// Instants farther from the epoch than this cannot be local date-times.
constexpr int64_t kMaxEpochMs = 8'640'000'000'000'000;

QCoro::Task<PresetMap> presetMap(platform::ProviderContainer& container) {
    const state::StoredPresets presets = co_await platform::awaitValue(container, state::presetsProvider);
    PresetMap out;
    if (presets) {
        for (const auto& p : *presets) out.emplace(p.id(), p);
    }
    co_return out;
}

// The epoch milliseconds of a payload's last part; 0 when it is not a whole
// number that a date-time can hold.
int64_t payloadMs(const std::string& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    if (value > kMaxEpochMs || value < -kMaxEpochMs) return 0;
    return value;
}

std::vector<std::string> splitColons(const std::string& text) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        const size_t colon = text.find(':', begin);
        parts.push_back(text.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin));
        if (colon == std::string::npos) return parts;
        begin = colon + 1;
    }
}

}  // namespace

ScheduleActions::ScheduleActions(platform::Ref ref)
    : m_ref(std::move(ref)), m_replans(std::make_shared<uint64_t>(0)) {}

int64_t ScheduleActions::nowMs() const {
    return state::nowMsOf(m_ref.read(state::clockProvider));
}

QCoro::Task<> ScheduleActions::save(std::optional<QDate> date, int64_t days, int64_t minute,
                                    std::string presetId, std::optional<int64_t> remindMinutes,
                                    StartMode start, std::optional<std::string> id) const {
    const auto db = m_ref.read(state::databaseProvider);
    const int64_t now = nowMs();
    std::optional<data::ScheduleRow> found;
    if (id) {
        for (auto& row : co_await db->activeSchedules()) {
            if (row.id == *id) found = std::move(row);
        }
    }
    const std::string rowId = id ? *id : util::newUuid();
    std::optional<std::string> storedDate;
    if (days == 0 && date && date->isValid()) storedDate = ymd(*date);
    co_await db->saveSchedule(data::SchedulesCompanion::insert(
        rowId, std::move(presetId), days, minute, found ? found->createdAt : now, now,
        {.date = storedDate,
         .start = startModeName(start),
         .remindMinutes = remindMinutes,
         .skipUntil = std::optional<int64_t>(),
         .dirty = true}));
    co_await replan();
}

QCoro::Task<> ScheduleActions::remove(std::string id) const {
    const auto db = m_ref.read(state::databaseProvider);
    const int64_t now = nowMs();
    co_await db->updateSchedule(
        std::move(id), data::SchedulesCompanion{.updatedAt = now, .deletedAt = now, .dirty = true});
    co_await replan();
}

QCoro::Task<> ScheduleActions::consume(std::string scheduleId, QDateTime at) const {
    const auto db = m_ref.read(state::databaseProvider);
    const int64_t now = nowMs();
    co_await db->updateSchedule(std::move(scheduleId),
                                data::SchedulesCompanion{.skipUntil = at.toMSecsSinceEpoch(),
                                                         .updatedAt = now,
                                                         .dirty = true});
    co_await replan();
}

QCoro::Task<> ScheduleActions::skip(Occurrence occurrence) const {
    co_await consume(occurrence.schedule.id, occurrence.at);
}

QCoro::Task<> ScheduleActions::replan() const {
    const uint64_t ticket = ++*m_replans;
    const auto replans = m_replans;
    platform::ProviderContainer& container = m_ref.container();
    const auto db = m_ref.read(state::databaseProvider);
    SchedulePlanInput input;
    input.rows = co_await db->activeSchedules();
    input.presets = co_await presetMap(container);
    // A newer call read newer rows; this one's plan is stale.
    if (*replans != ticket) co_return;
    input.now = fromEpochMs(nowMs());
    input.running = container.read(run::runProvider) != nullptr;
    const auto settings = container.read(state::settingsProvider);
    input.roomReminders = settings->roomReminders;
    input.eveningDigest = settings->eveningDigest;
    auto plan = planSchedule(input);
    const auto alarms = container.read(run::alarmsProvider);
    const auto frames = container.read(run::widgetSyncProvider);
    co_await alarms->planSchedules(std::move(plan));
    if (*replans != ticket) co_return;
    co_await frames->refresh(std::move(input.rows), std::move(input.presets));
}

QCoro::Task<> ScheduleActions::startFor(std::string presetName, JsonPtr document,
                                        std::string presetId, std::string scheduleId, QDateTime at,
                                        bool backdate) const {
    std::optional<double> startedAt;
    if (backdate && at.toMSecsSinceEpoch() < nowMs()) {
        startedAt = static_cast<double>(at.toMSecsSinceEpoch()) / 1000.0;
    }
    auto& controller = m_ref.container().read(run::runProvider.notifier());
    co_await controller.start(std::move(presetName), std::move(document), std::move(presetId),
                              startedAt);
    co_await consume(std::move(scheduleId), std::move(at));
}

QCoro::Task<bool> ScheduleActions::catchUp() const {
    platform::ProviderContainer& container = m_ref.container();
    if (container.read(run::runProvider)) co_return false;
    const auto db = m_ref.read(state::databaseProvider);
    const PresetMap presets = co_await presetMap(container);
    const auto rows = co_await db->activeSchedules();
    const QDateTime now = fromEpochMs(nowMs());
    const auto due = dueToStart(rows, now, [&](const std::string& id) { return lengthIn(presets, id); });
    if (!due) co_return false;
    const auto preset = presets.find(due->schedule.presetId);
    if (preset == presets.end() || !preset->second.timeline()) co_return false;
    // The reads above may have let another start slip in.
    if (container.read(run::runProvider)) co_return false;
    co_await startFor(preset->second.name(), preset->second.definitionPtr(), preset->second.id(),
                      due->schedule.id, due->at, true);
    co_return true;
}

QCoro::Task<std::optional<ScheduleTap>> ScheduleActions::handleTap(
    std::string payload, std::optional<std::string> actionId) const {
    const auto parts = splitColons(payload);
    if (parts.size() != 3 || parts[0] != "schedule") co_return std::nullopt;
    const QDateTime at = fromEpochMs(payloadMs(parts[2]));
    const auto db = m_ref.read(state::databaseProvider);
    std::optional<data::ScheduleRow> schedule;
    for (auto& row : co_await db->activeSchedules()) {
        if (row.id == parts[1]) schedule = std::move(row);
    }
    if (!schedule) co_return std::nullopt;
    if (!actionId && nowMs() < at.toMSecsSinceEpoch()) co_return std::nullopt;
    const auto presetRow = co_await db->preset(schedule->presetId);
    if (!presetRow || presetRow->deletedAt) co_return std::nullopt;
    std::optional<state::StoredPreset> preset;
    try {
        preset = state::StoredPreset::fromRow(*presetRow);
    } catch (const std::exception&) {
        co_return std::nullopt;  // a document that is not even JSON
    }
    if (!preset->timeline()) co_return std::nullopt;
    if (m_ref.container().read(run::runProvider)) co_return std::nullopt;
    const StartMode mode = startModeOf(*schedule);
    if (mode == StartMode::ready) co_return ReadyCheck{schedule->id, schedule->presetId, at};
    co_await startFor(preset->name(), preset->definitionPtr(), preset->id(), schedule->id, at,
                      mode == StartMode::start);
    co_return StartedFromSchedule{};
}

QCoro::Task<> ScheduleActions::startReady(std::string scheduleId, std::string presetId,
                                          QDateTime at) const {
    const auto db = m_ref.read(state::databaseProvider);
    const auto row = co_await db->preset(std::move(presetId));
    if (!row) co_return;
    const auto preset = state::StoredPreset::fromRow(*row);
    co_await startFor(preset.name(), preset.definitionPtr(), preset.id(), std::move(scheduleId),
                      std::move(at), false);
}

QCoro::Task<> ScheduleActions::letGo(Occurrence occurrence) const {
    const std::string payload = occurrence.payload();
    auto& settings = m_ref.container().read(state::settingsProvider.notifier());
    co_await settings.update([payload](const state::AppSettings& s) {
        auto list = s.dismissedMissed;
        const bool full = list.size() >= kDismissedLimit;
        list.push_back(payload);
        if (full) list.erase(list.begin(), list.end() - kDismissedLimit);
        return s.copyWith({.dismissedMissed = std::move(list)});
    });
}

QCoro::Task<> ScheduleActions::moveMissed(Occurrence occurrence, QDateTime slot) const {
    co_await save(slot.date(), 0, slot.time().hour() * 60 + slot.time().minute(),
                  occurrence.schedule.presetId, occurrence.schedule.remindMinutes,
                  startModeOf(occurrence.schedule));
    co_await letGo(std::move(occurrence));
}

const platform::StreamProvider<ScheduleRows> schedulesProvider{
    [](platform::Ref& ref) {
        auto db = ref.watch(state::databaseProvider);
        auto rows = state::watchStream<std::vector<data::ScheduleRow>>(
            [db](auto onRows, auto onError) {
                return db->watchSchedules(std::move(onRows), std::move(onError));
            });
        return rows.map([](const std::vector<data::ScheduleRow>& list) {
            return std::make_shared<const std::vector<data::ScheduleRow>>(list);
        });
    },
    {.name = "schedulesProvider"}};

namespace {

const std::vector<data::ScheduleRow>& rowsOf(const platform::AsyncValue<ScheduleRows>& value) {
    static const std::vector<data::ScheduleRow> none;
    return value.hasValue() && value.value() ? *value.value() : none;
}

}  // namespace

const platform::Provider<std::vector<Occurrence>> upcomingProvider{
    [](platform::Ref& ref) {
        const auto& rows = rowsOf(ref.watch(schedulesProvider));
        return upcoming(rows, fromEpochMs(state::nowMsOf(ref.read(state::clockProvider))));
    },
    {.name = "upcomingProvider"}};

const platform::Provider<std::vector<Occurrence>> missedProvider{
    [](platform::Ref& ref) {
        const auto& rows = rowsOf(ref.watch(schedulesProvider));
        const auto& history = ref.watch(state::historyProvider);
        const auto dismissedList = ref.watch(state::settingsProvider.select(
            [](const state::AppSettingsPtr& s) { return s->dismissedMissed; }));
        std::vector<SessionStart> sessions;
        if (history.hasValue() && history.value()) {
            for (const auto& record : *history.value()) {
                sessions.emplace_back(record.presetId(),
                                      fromEpochMs(std::llround(record.session().startedAt * 1000)));
            }
        }
        const std::set<std::string> dismissed(dismissedList.begin(), dismissedList.end());
        return missedOccurrences(rows, sessions,
                                 fromEpochMs(state::nowMsOf(ref.read(state::clockProvider))),
                                 dismissed);
    },
    {.name = "missedProvider"}};

const platform::Provider<ScheduleActions> scheduleActionsProvider{
    [](platform::Ref& ref) { return ScheduleActions(ref); }, {.name = "scheduleActionsProvider"}};

}  // namespace quill::schedule
