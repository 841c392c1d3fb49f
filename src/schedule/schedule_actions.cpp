/*
 * Carries out changes to schedules and the starts of scheduled sessions, and supplies the lists
 * that the plan screens watch. Each operation hands a copy of the service to a static coroutine
 * that does the work. Saving, removing and skipping write a row marked dirty and end in a re-plan,
 * which reads rows and presets, builds a plan, gives it to the alarm service and then refreshes
 * the frames. The paths that start a session meet in startFor, which starts the run first and
 * marks the occurrence as used afterwards. Copies of the service share one counter, by which an
 * overtaken re-plan notices that it is stale.
 */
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

// Bounds the dismissed list kept in the settings; letGoWith drops the oldest entries beyond it.
constexpr size_t kDismissedLimit = 40;
// Instants farther from the epoch than this cannot be local date-times.
constexpr int64_t kMaxEpochMs = 8'640'000'000'000'000;

// Presets keyed by id for lookup by a schedule's presetId. A null list gives an empty map, and of
// two presets with the same id the first one stays, since emplace does not overwrite.
QCoro::Task<PresetMap> presetMap(platform::ProviderContainer& container) {
    const state::StoredPresets presets =
        co_await platform::awaitValue(container, state::presetsProvider);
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
    // from_chars stops at the first character that is not part of the number, so the end must be
    // checked too: "12x" parses as 12 but leaves the x and gives 0. Empty text, a leading space or
    // plus sign and a value too large for 64 bits set the error instead.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    if (value > kMaxEpochMs || value < -kMaxEpochMs) return 0;
    return value;
}

// Keeps empty parts, so the count of parts is always the count of colons plus one: "schedule:a:5"
// gives three, "schedule:a:" gives three with the last one empty, and empty text gives one empty
// part. handleTapWith relies on this when it asks for exactly three.
std::vector<std::string> splitColons(const std::string& text) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        const size_t colon = text.find(':', begin);
        parts.push_back(
            text.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin));
        if (colon == std::string::npos) return parts;
        begin = colon + 1;
    }
}

}  // namespace

// The counter sits behind a shared pointer because every operation works on a copy of the service;
// a plain member would be counted separately in each copy and no replan could see another. It also
// lets const methods advance it.
ScheduleActions::ScheduleActions(platform::Ref ref)
    : m_ref(std::move(ref)), m_replans(std::make_shared<uint64_t>(0)) {}

int64_t ScheduleActions::nowMs() const {
    return state::nowMsOf(m_ref.read(state::clockProvider));
}

QCoro::Task<> ScheduleActions::save(std::optional<QDate> date, int64_t days, int64_t minute,
                                    std::string presetId, std::optional<int64_t> remindMinutes,
                                    StartMode start, std::optional<std::string> id) const {
    // A member coroutine would keep just the this pointer across its suspensions. The static body
    // takes the service as a parameter, which the language copies into the coroutine frame; the
    // other operations forward in the same way.
    return saveWith(*this, date, days, minute, std::move(presetId), remindMinutes, start,
                    std::move(id));
}

QCoro::Task<> ScheduleActions::remove(std::string id) const {
    return removeWith(*this, std::move(id));
}

QCoro::Task<> ScheduleActions::replan() const {
    return replanWith(*this);
}

QCoro::Task<bool> ScheduleActions::catchUp() const {
    return catchUpWith(*this);
}

QCoro::Task<std::optional<ScheduleTap>> ScheduleActions::handleTap(
    std::string payload, std::optional<std::string> actionId) const {
    return handleTapWith(*this, std::move(payload), std::move(actionId));
}

QCoro::Task<> ScheduleActions::startReady(std::string scheduleId, std::string presetId,
                                          QDateTime at) const {
    return startReadyWith(*this, std::move(scheduleId), std::move(presetId), std::move(at));
}

QCoro::Task<> ScheduleActions::skip(Occurrence occurrence) const {
    // Skipping leaves the same mark on the row as starting a session does, so both go through
    // consumeWith.
    return consumeWith(*this, occurrence.schedule.id, occurrence.at);
}

QCoro::Task<> ScheduleActions::letGo(Occurrence occurrence) const {
    return letGoWith(*this, std::move(occurrence));
}

QCoro::Task<> ScheduleActions::moveMissed(Occurrence occurrence, QDateTime slot) const {
    return moveMissedWith(*this, std::move(occurrence), std::move(slot));
}

QCoro::Task<> ScheduleActions::consume(std::string scheduleId, QDateTime at) const {
    return consumeWith(*this, std::move(scheduleId), std::move(at));
}

QCoro::Task<> ScheduleActions::startFor(std::string presetName, JsonPtr document,
                                        std::string presetId, std::string scheduleId, QDateTime at,
                                        bool backdate) const {
    return startForWith(*this, std::move(presetName), std::move(document), std::move(presetId),
                        std::move(scheduleId), std::move(at), backdate);
}

// Companions, changes and answers are built as named values before a co_await:
// the compiler mishandles braced temporaries inside a co_await expression.

QCoro::Task<> ScheduleActions::saveWith(ScheduleActions self, std::optional<QDate> date,
                                        int64_t days, int64_t minute, std::string presetId,
                                        std::optional<int64_t> remindMinutes, StartMode start,
                                        std::optional<std::string> id) {
    const auto db = self.m_ref.read(state::databaseProvider);
    // Read once, so that a new row gets equal created and updated times.
    const int64_t now = self.nowMs();
    std::optional<data::ScheduleRow> found;
    if (id) {
        // The lookup is just for the creation time. It searches the active rows, so an id that is
        // not among them is written with now as its creation time.
        for (auto& row : co_await db->activeSchedules()) {
            if (row.id == *id) found = std::move(row);
        }
    }
    const std::string rowId = id ? *id : util::newUuid();
    std::optional<std::string> storedDate;
    // A date passed along with weekly days is dropped. A one-off without a valid date is stored
    // with none, and such a row yields no occurrences.
    if (days == 0 && date && date->isValid()) storedDate = ymd(*date);
    data::SchedulesInsertOptions options;
    options.date = storedDate;
    options.start = startModeName(start);
    options.remindMinutes = remindMinutes;
    // The empty optional is assigned on purpose: an edited schedule starts afresh, and occurrences
    // skipped under its old times do not hold back the new ones.
    options.skipUntil = std::optional<int64_t>();
    options.dirty = true;
    auto companion =
        data::SchedulesCompanion::insert(rowId, std::move(presetId), days, minute,
                                         found ? found->createdAt : now, now, std::move(options));
    co_await db->saveSchedule(std::move(companion));
    co_await self.replan();
}

QCoro::Task<> ScheduleActions::removeWith(ScheduleActions self, std::string id) {
    const auto db = self.m_ref.read(state::databaseProvider);
    const int64_t now = self.nowMs();
    // Only the fields set here are meant to change. The row stays in the table with a deletion
    // time, and the dirty flag marks it as changed.
    data::SchedulesCompanion companion;
    companion.updatedAt = now;
    companion.deletedAt = now;
    companion.dirty = true;
    co_await db->updateSchedule(std::move(id), std::move(companion));
    co_await self.replan();
}

QCoro::Task<> ScheduleActions::consumeWith(ScheduleActions self, std::string scheduleId,
                                           QDateTime at) {
    const auto db = self.m_ref.read(state::databaseProvider);
    data::SchedulesCompanion companion;
    // Occurrences at or before skipUntil are left out, so one value covers this occurrence and all
    // earlier ones. For a daily 07:00 row, consuming Wednesday's also drops Tuesday's, and
    // Thursday's is the next to appear.
    companion.skipUntil = at.toMSecsSinceEpoch();
    companion.updatedAt = self.nowMs();
    companion.dirty = true;
    co_await db->updateSchedule(std::move(scheduleId), std::move(companion));
    co_await self.replan();
}

QCoro::Task<> ScheduleActions::replanWith(ScheduleActions self) {
    // Takes a number that later calls will exceed. If call A gets 1 and call B gets 2 while A
    // waits for its reads, A finds 2 in the counter and stops. A plain integer is enough because
    // everything runs on the UI thread.
    const uint64_t ticket = ++*self.m_replans;
    platform::ProviderContainer& container = self.m_ref.container();
    const auto db = self.m_ref.read(state::databaseProvider);
    SchedulePlanInput input;
    input.rows = co_await db->activeSchedules();
    input.presets = co_await presetMap(container);
    // A newer call read newer rows; this one's plan is stale.
    if (*self.m_replans != ticket) co_return;
    // The clock, running session and settings are read after the waits, so the plan reflects the
    // moment it is built and not the moment of the call.
    input.now = fromEpochMs(self.nowMs());
    input.running = container.read(run::runProvider) != nullptr;
    const auto settings = container.read(state::settingsProvider);
    input.roomReminders = settings->roomReminders;
    input.eveningDigest = settings->eveningDigest;
    auto plan = planSchedule(input);
    const auto alarms = container.read(run::alarmsProvider);
    const auto frames = container.read(run::widgetSyncProvider);
    co_await alarms->planSchedules(std::move(plan));
    // Posting also waits, so a newer call may have begun meanwhile; the frames are then left to
    // that call, which has newer rows.
    if (*self.m_replans != ticket) co_return;
    // The rows and presets are moved out here, after planSchedule has used them; nothing below may
    // read them from input again.
    std::optional<std::vector<data::ScheduleRow>> rows = std::move(input.rows);
    std::optional<PresetMap> presets = std::move(input.presets);
    co_await frames->refresh(std::move(rows), std::move(presets));
}

QCoro::Task<> ScheduleActions::startForWith(ScheduleActions self, std::string presetName,
                                            JsonPtr document, std::string presetId,
                                            std::string scheduleId, QDateTime at, bool backdate) {
    std::optional<double> startedAt;
    // Backdating applies only to a time already past; otherwise startedAt stays empty. The
    // controller takes seconds as a double, so 1500 ms becomes 1.5.
    if (backdate && at.toMSecsSinceEpoch() < self.nowMs()) {
        startedAt = static_cast<double>(at.toMSecsSinceEpoch()) / 1000.0;
    }
    auto& controller = self.m_ref.container().read(run::runProvider.notifier());
    co_await controller.start(std::move(presetName), std::move(document), std::move(presetId),
                              startedAt);
    // Consuming comes second: if start throws, skipUntil is untouched and the occurrence is not
    // lost. Once consumed, it is no longer found by dueToStart, so a later catchUp does not start
    // it again.
    co_await self.consume(std::move(scheduleId), std::move(at));
}

QCoro::Task<bool> ScheduleActions::catchUpWith(ScheduleActions self) {
    platform::ProviderContainer& container = self.m_ref.container();
    if (container.read(run::runProvider)) co_return false;
    const auto db = self.m_ref.read(state::databaseProvider);
    const PresetMap presets = co_await presetMap(container);
    const auto rows = co_await db->activeSchedules();
    const QDateTime now = fromEpochMs(self.nowMs());
    // Captures the map by reference, which holds because presets lives in this coroutine's frame
    // and dueToStart uses the function before the next wait.
    const LengthOf lengthOf = [&presets](const std::string& id) { return lengthIn(presets, id); };
    const auto due = dueToStart(rows, now, lengthOf);
    if (!due) co_return false;
    const auto preset = presets.find(due->schedule.presetId);
    // Needed although an occurrence was found: dueToStart keeps one whose length is unknown, so
    // its preset may be absent or have no timeline.
    if (preset == presets.end() || !preset->second.timeline()) co_return false;
    // The reads above may have let another start slip in.
    if (container.read(run::runProvider)) co_return false;
    std::string name = preset->second.name();
    std::string presetId = preset->second.id();
    // Backdated: a session due at 07:00 and caught up at 07:20 is recorded as started at 07:00.
    co_await self.startFor(std::move(name), preset->second.definitionPtr(), std::move(presetId),
                           due->schedule.id, due->at, true);
    co_return true;
}

QCoro::Task<std::optional<ScheduleTap>> ScheduleActions::handleTapWith(
    ScheduleActions self, std::string payload, std::optional<std::string> actionId) {
    std::optional<ScheduleTap> none;
    const auto parts = splitColons(payload);
    if (parts.size() != 3 || parts[0] != "schedule") co_return none;
    const QDateTime at = fromEpochMs(payloadMs(parts[2]));
    const auto db = self.m_ref.read(state::databaseProvider);
    std::optional<data::ScheduleRow> schedule;
    for (auto& row : co_await db->activeSchedules()) {
        if (row.id == parts[1]) schedule = std::move(row);
    }
    if (!schedule) co_return none;
    // A tap on the notification's body before the due time starts nothing, whereas a tap on one of
    // its actions may start early. Only the presence of an action id counts; its text is not
    // examined.
    if (!actionId && self.nowMs() < at.toMSecsSinceEpoch()) co_return none;
    const auto presetRow = co_await db->preset(schedule->presetId);
    if (!presetRow || presetRow->deletedAt) co_return none;
    std::optional<state::StoredPreset> preset;
    try {
        preset = state::StoredPreset::fromRow(*presetRow);
    } catch (const std::exception&) {
        co_return none;  // a document that is not even JSON
    }
    if (!preset->timeline()) co_return none;
    // Checked after the last read, with no co_await between here and startFor, so a run that began
    // during the reads is noticed.
    if (self.m_ref.container().read(run::runProvider)) co_return none;
    const StartMode mode = startModeOf(*schedule);
    // Ready mode consumes nothing yet. The occurrence is used up only when startReady is called
    // with the values returned here.
    if (mode == StartMode::ready) {
        std::optional<ScheduleTap> ready = ReadyCheck{schedule->id, schedule->presetId, at};
        co_return ready;
    }
    std::string name = preset->name();
    std::string presetId = preset->id();
    // Only start mode is backdated. For a 07:00 occurrence tapped at 07:05, start counts from
    // 07:00 and ask from 07:05.
    co_await self.startFor(std::move(name), preset->definitionPtr(), std::move(presetId),
                           schedule->id, at, mode == StartMode::start);
    std::optional<ScheduleTap> started = StartedFromSchedule{};
    co_return started;
}

QCoro::Task<> ScheduleActions::startReadyWith(ScheduleActions self, std::string scheduleId,
                                              std::string presetId, QDateTime at) {
    const auto db = self.m_ref.read(state::databaseProvider);
    const auto row = co_await db->preset(std::move(presetId));
    // A preset row that no longer exists ends the call quietly, with the occurrence unconsumed. A
    // soft-deleted one still has its row and goes on.
    if (!row) co_return;
    const auto preset = state::StoredPreset::fromRow(*row);
    std::string name = preset.name();
    std::string id = preset.id();
    co_await self.startFor(std::move(name), preset.definitionPtr(), std::move(id),
                           std::move(scheduleId), std::move(at), false);
}

QCoro::Task<> ScheduleActions::letGoWith(ScheduleActions self, Occurrence occurrence) {
    const std::string payload = occurrence.payload();
    auto& settings = self.m_ref.container().read(state::settingsProvider.notifier());
    // The change works on the settings passed to it, not on a copy read earlier, so it builds on
    // the list as it stands when applied. The schedule row is not touched.
    state::SettingsNotifier::Change change = [payload](const state::AppSettings& s) {
        auto list = s.dismissedMissed;
        const bool full = list.size() >= kDismissedLimit;
        list.push_back(payload);
        // Erases from the front, where the oldest are. With 40 entries the new one makes 41 and
        // one goes; with 39 it makes 40 and nothing does.
        if (full) list.erase(list.begin(), list.end() - kDismissedLimit);
        state::AppSettings::Changes changes;
        changes.dismissedMissed = std::move(list);
        return s.copyWith(changes);
    };
    co_await settings.update(std::move(change));
}

QCoro::Task<> ScheduleActions::moveMissedWith(ScheduleActions self, Occurrence occurrence,
                                              QDateTime slot) {
    const std::optional<QDate> date = slot.date();
    // Minutes since midnight, as rows store them: 18:30 gives 18 * 60 + 30 = 1110.
    const int64_t minute = slot.time().hour() * 60 + slot.time().minute();
    std::string presetId = occurrence.schedule.presetId;
    // No id is passed, so this adds a new one-off and leaves the original schedule as it is.
    // Saving comes before letGo so that a failed save keeps the occurrence in the missed list.
    co_await self.save(date, 0, minute, std::move(presetId), occurrence.schedule.remindMinutes,
                       startModeOf(occurrence.schedule));
    co_await self.letGo(std::move(occurrence));
}

const platform::StreamProvider<ScheduleRows> schedulesProvider{
    [](platform::Ref& ref) {
        auto db = ref.watch(state::databaseProvider);
        auto rows =
            state::watchStream<std::vector<data::ScheduleRow>>([db](auto onRows, auto onError) {
                return db->watchSchedules(std::move(onRows), std::move(onError));
            });
        // Each emission is wrapped in a shared pointer to a const list, so passing it on to
        // watchers copies the pointer and not the rows.
        return rows.map([](const std::vector<data::ScheduleRow>& list) {
            return std::make_shared<const std::vector<data::ScheduleRow>>(list);
        });
    },
    {.name = "schedulesProvider"}};

namespace {

// Returns a reference, so the empty list must be static to outlive the call. Otherwise the result
// points into the given value and must not be kept longer than that value.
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
        // Selecting the one field keeps other settings changes from recomputing the missed list.
        const auto dismissedList = ref.watch(state::settingsProvider.select(
            [](const state::AppSettingsPtr& s) { return s->dismissedMissed; }));
        std::vector<SessionStart> sessions;
        if (history.hasValue() && history.value()) {
            for (const auto& record : *history.value()) {
                sessions.emplace_back(record.presetId(),
                                      fromEpochMs(std::llround(record.startedAt() * 1000)));
            }
        }
        const std::set<std::string> dismissed(dismissedList.begin(), dismissedList.end());
        return missedOccurrences(
            rows, sessions, fromEpochMs(state::nowMsOf(ref.read(state::clockProvider))), dismissed);
    },
    {.name = "missedProvider"}};

const platform::Provider<ScheduleActions> scheduleActionsProvider{
    [](platform::Ref& ref) { return ScheduleActions(ref); }, {.name = "scheduleActionsProvider"}};

}  // namespace quill::schedule
