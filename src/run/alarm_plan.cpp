/*
 * Turns the coming boundaries of a run into a time-sorted, capped list of notifications. One
 * Planner lives for one call: it asks the engine for boundaries, dispatches each to the builder
 * for its type, then optionally adds repeats, sorts and cuts. Period and waiting builders also
 * note their alert for repeating, and the notes refer to positions in the alarm list, so repeats
 * must be added before the sort. The remaining functions give labels, payloads, delivery modes and
 * vibration patterns for these alarms.
 */
#include "run/alarm_plan.h"

#include "engine/period_kind.h"
#include "l10n/l10n.h"
#include "util/epoch.h"
#include "util/format.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

namespace quill::run {

namespace {

using engine::Boundary;
using engine::BoundaryType;
using engine::Period;
using Texts = l10n::AppLocalizations;

constexpr double unbounded = std::numeric_limits<double>::infinity();

// A period or waiting alert noted for its repeats: the alert, the moment its
// repeats must stay before, and the body of a repeat after `offset` seconds.
struct Noted {
    // A position rather than a pointer, because the list grows while repeats are added and may
    // move its elements.
    size_t index;  // position in the list of alarms
    double limit;
    std::function<QString(double offset)> repeatBody;
};

class Planner {
public:
    Planner(const ActiveRun& run, bool warn, double now)
        : m_run(run), m_warn(warn), m_now(now), m_texts(l10n::current()) {}

    // With a limit of 52 and more alarms than fit, the first 51 stay and the 52nd place goes to
    // the closing notice.
    std::vector<PlannedAlarm> plan(bool keepAlerting, int limit) {
        // Keeps limit - 1 below from going negative and turning into a huge size.
        if (limit < 1) return {};
        const auto coming = engine::boundaries(m_run.timeline(), m_run.session(), limit, m_now);
        for (const Boundary& b : coming) add(b);
        if (keepAlerting) addRepeats();
        // Needed because warnings are dated before the boundary that adds them and repeats are
        // appended at the end. Being stable, it leaves alarms of the same moment in the order they
        // were added.
        std::stable_sort(m_alarms.begin(), m_alarms.end(),
                         [](const PlannedAlarm& a, const PlannedAlarm& b) { return a.at < b.at; });
        // Both tests are needed. Exactly `limit` boundaries may mean that the engine has more to
        // come, and warnings or repeats can push the list over the cap even when the boundaries
        // fit.
        if (static_cast<int>(coming.size()) < limit && static_cast<int>(m_alarms.size()) <= limit) {
            return std::move(m_alarms);
        }
        m_alarms.resize(static_cast<size_t>(limit - 1));
        PlannedAlarm closing;
        // One second after the last kept alarm, so the notice stays last; with a limit of 1
        // nothing is kept and it counts from now.
        closing.at = (m_alarms.empty() ? m_now : m_alarms.back().at) + 1;
        closing.title = m_texts->alarmOpenApp();
        closing.body = m_texts->alarmRestPlanned(QString::fromStdString(m_run.name()));
        closing.channel = "cue";
        m_alarms.push_back(std::move(closing));
        return std::move(m_alarms);
    }

private:
    const Period& period(int index) const {
        return m_run.timeline().periods[static_cast<size_t>(index)];
    }
    QString nameOf(const Period& p) const {
        return l10n::periodName(QString::fromStdString(p.kind), QString::fromStdString(p.label),
                                m_texts.get());
    }
    static QString timeOfDay(double at) { return util::fmtTimeOfDay(util::fromEpochSeconds(at)); }
    // The replay behind `snoozable` is the costly part of a plan; each period
    // is asked at most once per plan.
    bool snoozable(int index) {
        auto it = m_snoozable.find(index);
        if (it == m_snoozable.end())
            it = m_snoozable.emplace(index, m_run.snoozable(index, m_now)).first;
        return it->second;
    }
    // The period qualifies for a one-minute warning before its end.
    static bool warnsBeforeEnd(const Period& p) {
        // The limit is strict: a period of exactly 120 seconds gets no warning.
        return p.duration > 120 && !p.confirm && !p.open;
    }

    void add(const Boundary& b) {
        // A moment past the range of a date-time (a period of absurd length) has
        // no alarm: it can be neither shown nor named.
        if (!util::fitsDateTime(b.at)) return;
        switch (b.type) {
            case BoundaryType::period:
                addPeriod(b);
                return;
            case BoundaryType::cue:
                addCue(b);
                return;
            case BoundaryType::cueEnd:
                addCueEnd(b);
                return;
            case BoundaryType::waiting:
                addWaiting(b);
                return;
            case BoundaryType::overtime:
                addOvertime(b);
                return;
            case BoundaryType::done:
                addDone(b);
                return;
        }
    }

    // `at` is the end of the period at `index`. A warning due now or earlier is dropped: with an
    // end at 1000 and now at 940 there is none, at 939 there is one for 940. The button text and
    // payload are set only while the period can still be snoozed.
    void addWarning(double at, QString body, int index) {
        if (!m_warn) return;
        const double when = at - 60;
        if (when <= m_now) return;
        PlannedAlarm alarm;
        alarm.at = when;
        alarm.title = m_texts->alarmOneMinuteLeft();
        alarm.body = std::move(body);
        alarm.channel = "warn";
        alarm.timeout = 60;
        alarm.actionId = "snooze";
        if (snoozable(index)) {
            alarm.action = m_texts->alarmSnooze();
            alarm.payload = alarmPayload(m_run.id(), index);
        }
        m_alarms.push_back(std::move(alarm));
    }

    // The start of period i is also the end of period i - 1, so the warning for the previous
    // period is made here. It is added before the range check on this period's own end and stays
    // even if that check gives up.
    void addPeriod(const Boundary& b) {
        const int i = *b.periodIndex;
        if (i >= 1 && warnsBeforeEnd(period(i - 1))) {
            addWarning(b.at, m_texts->alarmEndsSoon(nameOf(period(i - 1))), i - 1);
        }
        const Period& p = period(i);
        const QString name = nameOf(p);
        const double end = b.at + static_cast<double>(p.duration);
        // The alert names its end; an end past the range cannot be named.
        if (!util::fitsDateTime(end)) return;
        const QString endText = timeOfDay(end);
        PlannedAlarm alarm;
        alarm.at = b.at;
        // The round is shown only when there is more than one; a missing round number counts as 1.
        alarm.title =
            p.of && *p.of > 1 ? m_texts->alarmPeriodRound(name, p.round.value_or(1), *p.of) : name;
        alarm.body =
            m_texts->alarmPeriodFor(util::fmtDuration(static_cast<double>(p.duration)), endText);
        alarm.channel = engine::worksLikeFocus(p.kind) ? "focus" : "break";
        alarm.countdownTo = end;
        alarm.timeout = static_cast<double>(p.duration);
        alarm.action = m_texts->alarmPause();
        alarm.actionId = "pause";
        alarm.moreActions = {{"skip", m_texts->alarmSkip()}};
        alarm.payload = alarmPayload(m_run.id(), i);
        alarm.sound = p.sound;
        // Built from run and index, so planning the same period again gives the same key.
        alarm.backupKey = "period:" + m_run.id() + ":" + std::to_string(i);
        m_alarms.push_back(std::move(alarm));
        auto texts = m_texts;
        // The callback outlives this call, so it holds its own copies of the strings and a share
        // of the catalogue. The period's end is the limit: no repeat may say that a finished
        // period has started.
        m_noted.push_back({m_alarms.size() - 1, end, [texts, name, endText](double offset) {
                               return texts->alarmStartedAgo(util::fmtDuration(offset), name,
                                                             endText);
                           }});
    }

    void addCue(const Boundary& b) {
        const Period& p = period(*b.periodIndex);
        const engine::Cue& cue = p.cues[static_cast<size_t>(*b.cueIndex)];
        PlannedAlarm alarm;
        alarm.at = b.at;
        alarm.title = b.label ? QString::fromStdString(*b.label) : m_texts->alarmCue();
        switch (cue.mode) {
            case engine::CueMode::pause:
                alarm.body = m_texts->alarmCueWaits(
                    util::fmtDuration(static_cast<double>(cue.duration)), nameOf(p));
                break;
            case engine::CueMode::along:
                alarm.body = m_texts->alarmCueCarriesOn(nameOf(p));
                break;
        }
        alarm.channel = "cue";
        // A cue without a length, such as a duration of 0, stays for 30 seconds.
        alarm.timeout = cue.duration >= 1 ? static_cast<double>(cue.duration) : 30.0;
        m_alarms.push_back(std::move(alarm));
    }

    void addCueEnd(const Boundary& b) {
        PlannedAlarm alarm;
        alarm.at = b.at;
        alarm.title = m_texts->alarmBackTo(nameOf(period(*b.periodIndex)));
        alarm.body = b.label ? m_texts->alarmCueOver(QString::fromStdString(*b.label))
                             : m_texts->alarmTheCueOver();
        alarm.channel = "cue";
        alarm.timeout = 30;
        m_alarms.push_back(std::move(alarm));
    }

    // After the last period the alert asks to finish, otherwise to start the next one. The payload
    // carries the index of the period that is over, which is also the one a snooze would extend.
    void addWaiting(const Boundary& b) {
        const int i = *b.periodIndex;
        const Period& p = period(i);
        const bool hasNext = i + 1 < static_cast<int>(m_run.timeline().periods.size());
        const QString nextName = hasNext ? nameOf(period(i + 1)).toLower() : QString();
        const QString plain =
            hasNext ? m_texts->alarmStartQuestion(nextName) : m_texts->alarmTapToFinish();
        PlannedAlarm alarm;
        alarm.at = b.at;
        alarm.title = m_texts->alarmIsDone(nameOf(p));
        alarm.body = hasNext && p.grace
                         ? m_texts->alarmStartsByItself(
                               plain, util::fmtDuration(static_cast<double>(*p.grace)))
                         : plain;
        alarm.channel = !hasNext || period(i + 1).kind == "focus" ? "focus" : "break";
        alarm.action = hasNext ? m_texts->alarmStartPeriod(nextName) : m_texts->alarmFinish();
        alarm.actionId = "advance";
        if (snoozable(i)) alarm.moreActions = {{"snooze", m_texts->alarmSnooze()}};
        alarm.payload = alarmPayload(m_run.id(), i);
        m_alarms.push_back(std::move(alarm));
        // The next period starts by itself once the grace is over, so repeats stop before that.
        // Waiting from 1000 with a grace of 60 allows a repeat at 1030 but not at 1060; without a
        // grace only the next alarm stops them.
        const double limit = p.grace ? b.at + static_cast<double>(*p.grace) : unbounded;
        auto texts = m_texts;
        m_noted.push_back({m_alarms.size() - 1, limit, [texts, plain](double offset) {
                               return texts->alarmWaiting(util::fmtDuration(offset), plain);
                           }});
    }

    void addOvertime(const Boundary& b) {
        const Period& p = period(*b.periodIndex);
        PlannedAlarm alarm;
        alarm.at = b.at;
        // The overtime title shares its text ("name: length") with other title lines.
        alarm.title =
            m_texts->alarmTitleLine(nameOf(p), util::fmtDuration(static_cast<double>(p.duration)));
        alarm.body = m_texts->alarmKeepGoingDone();
        alarm.channel = "cue";
        alarm.timeout = 60;
        m_alarms.push_back(std::move(alarm));
    }

    // No period boundary follows the last period, so its one-minute warning is made here.
    void addDone(const Boundary& b) {
        const int last = static_cast<int>(m_run.timeline().periods.size()) - 1;
        if (warnsBeforeEnd(period(last))) {
            addWarning(b.at, m_texts->alarmSessionEndsSoon(), last);
        }
        PlannedAlarm alarm;
        alarm.at = b.at;
        alarm.title = m_texts->alarmSessionDone();
        alarm.body = QString::fromStdString(m_run.name());
        alarm.channel = "done";
        alarm.backupKey = "done:" + m_run.id();
        m_alarms.push_back(std::move(alarm));
    }

    // A repeat is added only while no other planned alarm has come up. For an alert at 1000 and
    // the next alarm at 1075, repeats go to 1030 and 1060, and the one at 1090 is dropped.
    void addRepeats() {
        std::vector<double> times;
        times.reserve(m_alarms.size());
        // The times are taken before any repeat exists, so repeats never hold back each other.
        // Sorting this copy and not the alarms keeps the noted positions valid.
        for (const auto& alarm : m_alarms) times.push_back(alarm.at);
        std::sort(times.begin(), times.end());
        struct Step {
            double offset;
            int again;
            double timeout;
        };
        // The first two repeats time out just as the next one is due: 30 + 30 = 60 and 60 + 30 =
        // 90.
        static constexpr Step steps[] = {{30, 1, 30}, {60, 2, 30}, {90, 3, 20}};
        for (const Noted& noted : m_noted) {
            // A copy, since push_back below may reallocate the list and leave a reference
            // dangling.
            const PlannedAlarm alert = m_alarms[noted.index];
            // Finds the first strictly later time, so the alert itself and others at the same
            // moment do not block its repeats.
            auto after = std::upper_bound(times.begin(), times.end(), alert.at);
            const double next = after == times.end() ? unbounded : *after;
            for (const Step& step : steps) {
                const double at = alert.at + step.offset;
                // Offsets grow, so once one is too late the later ones are as well.
                if (at >= next || at >= noted.limit) break;
                PlannedAlarm repeat = alert;
                repeat.at = at;
                repeat.body = noted.repeatBody(step.offset);
                repeat.again = step.again;
                repeat.timeout = step.timeout;
                // The copy keeps the alert's buttons and payload, but the countdown and the backup
                // key stay with the first alert alone.
                repeat.countdownTo = std::nullopt;
                repeat.backupKey = std::nullopt;
                m_alarms.push_back(std::move(repeat));
            }
        }
    }

    const ActiveRun& m_run;
    const bool m_warn;
    const double m_now;
    // Fetched once, so all texts of a plan come from the same catalogue even if the current one
    // changes.
    const std::shared_ptr<const Texts> m_texts;
    std::vector<PlannedAlarm> m_alarms;
    std::vector<Noted> m_noted;
    std::unordered_map<int, bool> m_snoozable;
};

}  // namespace

std::vector<PlannedAlarm> planAlarms(const ActiveRun& run, bool warn, double now, bool keepAlerting,
                                     int limit) {
    return Planner(run, warn, now).plan(keepAlerting, limit);
}

std::string alarmPayload(const std::string& runId, int index) {
    return runId + ":" + std::to_string(index);
}

QString snoozeLabel() {
    return l10n::current()->alarmSnooze();
}
QString skipLabel() {
    return l10n::current()->alarmSkip();
}
QString pauseLabel() {
    return l10n::current()->alarmPause();
}

std::vector<std::pair<std::string, std::pair<QString, QString>>> vibrationMarks() {
    const auto texts = l10n::current();
    return {{"focus", {QStringLiteral("▬ ▬"), texts->alarmFocusStarts()}},
            {"break", {QStringLiteral("• • •"), texts->alarmBreakStarts()}},
            {"cue", {QStringLiteral("•"), texts->alarmCue()}},
            {"warn", {QStringLiteral("• ▬"), texts->alarmOneMinuteLeftName()}},
            {"done", {QStringLiteral("▬ • ▬"), texts->alarmSessionDone()}}};
}

// Without exact alarms everything is inexact. Otherwise cues, warnings and repeats get the middle
// mode, as does the closing notice through its cue channel; first alerts for periods, waiting and
// the end of the session use the alarm clock.
ScheduleMode scheduleModeFor(const PlannedAlarm& alarm, bool exact) {
    if (!exact) return ScheduleMode::inexactAllowWhileIdle;
    if (alarm.channel == "cue" || alarm.channel == "warn" || alarm.again >= 1) {
        return ScheduleMode::exactAllowWhileIdle;
    }
    return ScheduleMode::alarmClock;
}

// Each replay swaps the pattern's first entry, its initial wait, for the 600 ms gap, which keeps
// wait and vibrate alternating when the pattern ends on a vibration. {0, 200, 100, 200} with a
// count of 1 becomes {0, 200, 100, 200, 600, 200, 100, 200}. An empty pattern yields just the
// gaps, and a count of 0 or less returns the pattern unchanged.
std::vector<int> reminderPattern(const std::vector<int>& pattern, int count) {
    std::vector<int> out = pattern;
    for (int i = 0; i < count; ++i) {
        out.push_back(600);
        if (!pattern.empty()) out.insert(out.end(), pattern.begin() + 1, pattern.end());
    }
    return out;
}

}  // namespace quill::run
