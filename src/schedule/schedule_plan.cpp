/*
 * Turns the stored schedules and room requests into the notifications to post ahead of time.
 * planSchedule expands the rows once into the occurrences of the coming week and hands that one
 * list to the schedule alarms, the preview and the digests, while room reminders come from their
 * own requests. Each group is appended and the plan is sorted again, so it leaves in time order.
 * Moments are computed in epoch milliseconds and stored in the alarms as epoch seconds. Nothing is
 * kept between calls.
 */
#include "schedule/schedule_plan.h"

#include "l10n/l10n.h"
#include "run/active_run.h"
#include "run/alarm_plan.h"
#include "schedule/local_time.h"
#include "util/format.h"

#include <QStringList>

#include <algorithm>

namespace quill::schedule {
namespace {

// Cuts only the result of planScheduleAlarms; whatever planSchedule appends afterwards comes on
// top of it.
constexpr size_t kScheduleLimit = 60;
constexpr int kPreviewLimit = 20;

double secondsOf(int64_t ms) {
    return static_cast<double>(ms) / 1000.0;
}

double secondsOf(const QDateTime& t) {
    return secondsOf(t.toMSecsSinceEpoch());
}

// The sort is stable, so alarms of the same moment keep the order in which they were added: a
// schedule alarm stays ahead of a room reminder or digest due at that time.
void sortByTime(std::vector<run::PlannedAlarm>& alarms) {
    std::stable_sort(
        alarms.begin(), alarms.end(),
        [](const run::PlannedAlarm& a, const run::PlannedAlarm& b) { return a.at < b.at; });
}

// Sets the five fields shared by the alarms built here. A caller that wants a button or a backup
// entry sets action, actionId or backupKey afterwards.
run::PlannedAlarm alarmAt(int64_t atMs, QString title, QString body, std::string channel,
                          std::string payload) {
    run::PlannedAlarm alarm;
    alarm.at = secondsOf(atMs);
    alarm.title = std::move(title);
    alarm.body = std::move(body);
    alarm.channel = std::move(channel);
    alarm.payload = std::move(payload);
    return alarm;
}

// The preview of the first self-starting occurrence: the alarms its session
// would raise from its start on, without the first (the start alarm covers it).
std::vector<run::PlannedAlarm> previewAlarms(const std::vector<Occurrence>& occurrences,
                                             const SchedulePlanInput& input) {
    // Takes the first match in list order without sorting, so the list must be in time order for
    // this to be the earliest one.
    const auto first = std::find_if(
        occurrences.begin(), occurrences.end(),
        [](const Occurrence& o) { return startModeOf(o.schedule) == StartMode::start; });
    if (first == occurrences.end() || input.running) return {};
    const auto preset = input.presets.find(first->schedule.presetId);
    // A preset that is unknown or has no timeline ends the preview; later self-starting
    // occurrences are not tried.
    if (preset == input.presets.end() || !preset->second.timeline()) return {};
    // This run exists only for the computation: it is built as if the session had started at the
    // occurrence's time, on a copy of the preset's timeline.
    const run::ActiveRun run(first->payload(), preset->second.id(), preset->second.name(),
                             preset->second.definitionPtr(),
                             std::make_shared<const engine::Timeline>(*preset->second.timeline()),
                             engine::Session{secondsOf(first->ms()), {}});
    auto alarms = run::planAlarms(run, false, secondsOf(input.now), false, kPreviewLimit);
    if (!alarms.empty()) alarms.erase(alarms.begin());
    // Only schedule reminders go into the backup file.
    for (auto& alarm : alarms) alarm.backupKey.reset();
    return alarms;
}

}  // namespace

std::vector<run::PlannedAlarm> planScheduleAlarms(const std::vector<Occurrence>& occurrences,
                                                  const QDateTime& now, const NameOf& nameOf) {
    const auto texts = l10n::current();
    const int64_t nowMs = now.toMSecsSinceEpoch();
    std::vector<run::PlannedAlarm> out;
    for (const auto& o : occurrences) {
        const auto name = nameOf(o.schedule.presetId);
        if (!name) continue;
        const QString preset = QString::fromStdString(*name);
        const std::string payload = o.payload();
        // Asks whether a value is set, not whether it is above zero: with 0 minutes the reminder
        // falls on the start itself and, being added first, sorts ahead of the start alarm.
        if (o.schedule.remindMinutes) {
            const int64_t remindAt = o.ms() - 60'000 * *o.schedule.remindMinutes;
            // For a session 5 minutes ahead with a 10 minute reminder, remindAt lies 300,000 ms in
            // the past, so only the start alarm is made.
            if (remindAt > nowMs) {
                auto reminder = alarmAt(
                    remindAt,
                    texts->plannerStartsIn(
                        preset,
                        util::fmtDuration(static_cast<double>(*o.schedule.remindMinutes) * 60)),
                    texts->plannerAtTime(util::fmtTimeOfDay(o.at)), "cue", payload);
                reminder.backupKey = "remind:" + o.schedule.id + ":" + std::to_string(o.ms());
                out.push_back(std::move(reminder));
            }
        }
        run::PlannedAlarm start;
        switch (startModeOf(o.schedule)) {
            case StartMode::ask:
                start = alarmAt(o.ms(), texts->plannerTimeFor(preset),
                                texts->plannerStartWhenReady(), "focus", payload);
                start.action = texts->plannerStart();
                start.actionId = "start";
                break;
            case StartMode::start:
                start = alarmAt(o.ms(), texts->plannerHasStarted(preset), texts->plannerOpenToSee(),
                                "focus", payload);
                break;
            case StartMode::ready:
                start = alarmAt(o.ms(), texts->plannerGetReadyFor(preset),
                                texts->plannerReadyChecklist(), "focus", payload);
                start.action = texts->plannerGetReadyAction();
                start.actionId = "start";
                break;
        }
        out.push_back(std::move(start));
    }
    sortByTime(out);
    // The cut follows the sort, so the latest alarms go. It counts alarms, not occurrences: 30
    // occurrences with a reminder each already fill it.
    if (out.size() > kScheduleLimit) out.resize(kScheduleLimit);
    return out;
}

std::vector<run::PlannedAlarm> planRoomReminders(const std::vector<state::RoomReminder>& reminders,
                                                 const QDateTime& now) {
    const auto texts = l10n::current();
    std::vector<run::PlannedAlarm> out;
    for (const auto& r : reminders) {
        // Keeps llround within 64 bits: NaN and the infinities are skipped, and the largest time
        // let through, 8.64e12 seconds, is 8.64e15 milliseconds.
        if (!std::isfinite(r.at) || std::abs(r.at) > 8.64e12) continue;
        const int64_t startsMs = static_cast<int64_t>(std::llround(r.at * 1000));
        const QDateTime starts = fromEpochMs(startsMs);
        // The text below gives the same span as 600 seconds, so both must change together. A room
        // at 2,000 s is announced at 2,000,000 - 600,000 = 1,400,000 ms and skipped from that
        // moment on.
        const int64_t remindAt = startsMs - 600'000;
        if (now.toMSecsSinceEpoch() >= remindAt) continue;
        out.push_back(
            alarmAt(remindAt,
                    texts->plannerStartsIn(QString::fromStdString(r.name), util::fmtDuration(600)),
                    texts->plannerAtTime(util::fmtTimeOfDay(starts)), "cue", "room:" + r.code));
    }
    return out;
}

std::vector<run::PlannedAlarm> planDigests(const std::vector<Occurrence>& occurrences,
                                           const QDateTime& now, const NameOf& nameOf,
                                           const LengthOf& lengthOf) {
    const auto texts = l10n::current();
    struct Line {
        const Occurrence* occurrence;
        std::string name;
        std::optional<int64_t> length;
    };
    // Days stay in the order in which they first appear, so the digests come out in day order only
    // when the occurrences go in that way.
    std::vector<std::pair<QDate, std::vector<Line>>> days;
    for (const auto& o : occurrences) {
        auto name = nameOf(o.schedule.presetId);
        if (!name) continue;
        const QDate day = o.at.date();
        auto group =
            std::find_if(days.begin(), days.end(), [&](const auto& d) { return d.first == day; });
        // Inserting can move the groups in memory, so the iterator must be taken anew from insert
        // before it is used.
        if (group == days.end()) group = days.insert(days.end(), {day, {}});
        group->second.push_back(
            {&o, std::move(*name), lengthOf ? lengthOf(o.schedule.presetId) : std::nullopt});
    }
    std::vector<run::PlannedAlarm> out;
    for (const auto& [day, lines] : days) {
        // 21 * 60 + 30 is minute 1290 of the day before. Sessions of the current day get no
        // digest, as their moment was yesterday evening, and neither does a day for which msAt
        // gives no time.
        const auto digestAt = LocalDay(day.addDays(-1)).msAt(21 * 60 + 30);
        if (!digestAt || now.toMSecsSinceEpoch() >= *digestAt) continue;
        // One unknown length keeps the total out of the title, since a partial sum would read as
        // the whole. Lengths of 1500 and 300 give 1800; 1500 and an unknown one give just the
        // count 2.
        const bool allKnown = std::all_of(lines.begin(), lines.end(),
                                          [](const Line& l) { return l.length.has_value(); });
        int64_t total = 0;
        QStringList body;
        for (const auto& l : lines) {
            QString text =
                util::fmtTimeOfDay(l.occurrence->at) + " " + QString::fromStdString(l.name);
            if (l.length) {
                total += *l.length;
                text += " · " + util::fmtShort(static_cast<double>(*l.length));
            }
            body << text;
        }
        const auto count = static_cast<int64_t>(lines.size());
        const QString title = allKnown ? texts->plannerDigestTitleTotal(
                                             count, util::fmtShort(static_cast<double>(total)))
                                       : texts->plannerDigestTitle(count);
        out.push_back(alarmAt(*digestAt, title, body.join("\n"), "cue", "digest"));
    }
    return out;
}

// The window is 7 * 86,400 elapsed seconds rather than seven calendar days, so across a clock
// change it ends at another time of day than it began.
std::vector<Occurrence> upcoming(const std::vector<data::ScheduleRow>& rows, const QDateTime& now) {
    return occurrences(rows, now, now.addSecs(604'800));
}

std::optional<int64_t> lengthIn(const std::map<std::string, state::StoredPreset>& presets,
                                const std::string& presetId) {
    const auto found = presets.find(presetId);
    // Both cases give none, which planDigests treats as an unknown length and not as zero.
    if (found == presets.end() || !found->second.timeline()) return std::nullopt;
    return found->second.timeline()->total;
}

std::vector<run::PlannedAlarm> planSchedule(const SchedulePlanInput& input) {
    const auto coming = upcoming(input.rows, input.now);
    // Both lookups hold a reference to input, so they must not outlive this call.
    const NameOf nameOf = [&](const std::string& id) -> std::optional<std::string> {
        const auto found = input.presets.find(id);
        if (found == input.presets.end()) return std::nullopt;
        return found->second.name();
    };
    const LengthOf lengthOf = [&](const std::string& id) { return lengthIn(input.presets, id); };

    auto plan = planScheduleAlarms(coming, input.now, nameOf);
    auto preview = previewAlarms(coming, input);
    // The plan is already sorted at this point, so an empty group needs no second sort.
    if (!preview.empty()) {
        plan.insert(plan.end(), preview.begin(), preview.end());
        sortByTime(plan);
    }
    auto rooms = planRoomReminders(input.roomReminders, input.now);
    if (!rooms.empty()) {
        plan.insert(plan.end(), rooms.begin(), rooms.end());
        sortByTime(plan);
    }
    if (input.eveningDigest) {
        auto digests = planDigests(coming, input.now, nameOf, lengthOf);
        plan.insert(plan.end(), digests.begin(), digests.end());
        sortByTime(plan);
    }
    return plan;
}

}  // namespace quill::schedule
