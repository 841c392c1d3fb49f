/*
 * Turns plans into notifications through two queues, one for the run and one for the reminders, so
 * a new plan of one kind does not stop the other. Queued work first cancels its own id range, then
 * posts alarm by alarm, and last gives the backup index the entries that carry a backup key. Late
 * alarms, group notices and the test bypass the queues and reach the platform directly.
 * m_lastRunKey and m_doneId carry over from one run plan to the next and decide which alerts on
 * screen stay.
 */
#include "run/local_alarms.h"

#include "l10n/l10n.h"
#include "run/alarm_plan.h"

#include <set>

namespace quill::run {

namespace {

std::optional<QString> qtext(const std::optional<std::string>& text) {
    return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
}

}  // namespace

AlarmTap alarmTapOf(const platform::NotificationResponse& response) {
    AlarmTap tap;
    if (response.payload) tap.payload = response.payload->toStdString();
    if (response.actionId && response.actionId != response.payload) {
        tap.actionId = response.actionId->toStdString();
    }
    return tap;
}

LocalAlarms::LocalAlarms(Flag keepAlerting, Flag quiet, Flag warn,
                         platform::NotificationService& platform,
                         std::shared_ptr<BackupIndex> backups)
    : m_keepAlerting(std::move(keepAlerting)),
      m_quiet(std::move(quiet)),
      m_warn(std::move(warn)),
      m_platform(platform),
      m_backups(std::move(backups)) {}

void LocalAlarms::init(std::function<void(const AlarmTap&)> onOpen) {
    // An empty onOpen installs nothing, since calling an empty function would throw at the first
    // tap.
    if (!onOpen) return;
    m_platform.setResponseHandler(
        [onOpen = std::move(onOpen)](const platform::NotificationResponse& response) {
            onOpen(alarmTapOf(response));
        });
}

std::optional<AlarmTap> LocalAlarms::launchTap() const {
    if (auto response = m_platform.launchResponse()) return alarmTapOf(*response);
    return std::nullopt;
}

QCoro::Task<> LocalAlarms::schedule(RunPtr run, double now) {
    // The work may have to wait for an earlier plan, so it holds its own copy of run and now; now
    // stays the time of the call, not of the turn.
    LatestOnly::Work work = [this, run, now](LatestOnly::Superseded superseded) {
        return scheduleRun(run, std::move(superseded), now);
    };
    QCoro::Task<> queued = m_runQueue.run(std::move(work));
    co_await std::move(queued);
}

QCoro::Task<> LocalAlarms::scheduleRun(RunPtr run, LatestOnly::Superseded superseded, double now) {
    std::optional<std::string> runKey;
    // The log's size stands for the run's state: run "a" with three entries gives "a:3", and a
    // fourth entry gives "a:4", which counts as changed. Without a run there is no key, so sameRun
    // is false.
    if (run) runKey = run->id() + ":" + std::to_string(run->session().log.size());
    // The same run in the same state (a settings change, a restart) keeps the
    // alerts already on screen; any change of the log removes them.
    const bool sameRun = runKey && (!m_lastRunKey || *m_lastRunKey == *runKey);
    // The run's end takes its alerts off the screen, except the one saying that
    // the session is done: that one is for the person to see.
    cancelRange(alarm_ids::runFirst, alarm_ids::runEnd, !sameRun, run ? std::nullopt : m_doneId);
    m_lastRunKey = runKey;
    // Reset only after cancelRange has used the old id; the loop below sets it again if the new
    // plan has a "done" alarm.
    m_doneId.reset();
    BackupEntries noted;
    if (run) {
        const bool exact = co_await requestBattery();
        (void)exact;  // desktop notifications have no delivery modes
        // The settings are read when the work's turn comes, so a change made while it waited is
        // included.
        const auto alarms = planAlarms(*run, m_warn(), now, m_keepAlerting(), alarm_ids::runLimit);
        for (size_t i = 0; i < alarms.size(); ++i) {
            // Stopping here also skips the replace below, so the backup index keeps its earlier
            // entries until a newer plan gets that far.
            if (superseded()) co_return;
            const int id = alarm_ids::runFirst + 1 + static_cast<int>(i);
            if (alarms[i].channel == "done") m_doneId = id;
            if (m_backups && alarms[i].backupKey) {
                // The quiet setting is stored with the entry, so showLate can still respect it
                // after the setting has changed.
                noted.emplace_back(*alarms[i].backupKey, BackupEntry{id, alarms[i], m_quiet()});
            }
            post(id, alarms[i]);
        }
    }
    // Also reached without a run, with noted empty, so the ended run's entries give way to none.
    if (m_backups) {
        co_await m_backups->replace("run", std::move(noted), l10n::current()->localeName());
    }
}

QCoro::Task<> LocalAlarms::planSchedules(std::vector<PlannedAlarm> alarms) {
    LatestOnly::Work work = [this, alarms = std::move(alarms)](LatestOnly::Superseded superseded) {
        return scheduleReminders(alarms, std::move(superseded));
    };
    QCoro::Task<> queued = m_scheduleQueue.run(std::move(work));
    co_await std::move(queued);
}

QCoro::Task<> LocalAlarms::scheduleReminders(std::vector<PlannedAlarm> alarms,
                                             LatestOnly::Superseded superseded) {
    // Just the reminders still waiting are cancelled; those already on screen stay.
    cancelRange(alarm_ids::scheduleFirst, alarm_ids::scheduleEnd, false);
    co_await requestBattery();
    BackupEntries noted;
    // A longer list is cut after its first scheduleLimit alarms, so the order of the list decides
    // which ones drop out.
    const size_t count = std::min(alarms.size(), static_cast<size_t>(alarm_ids::scheduleLimit));
    for (size_t i = 0; i < count; ++i) {
        if (superseded()) co_return;
        const int id = alarm_ids::scheduleFirst + static_cast<int>(i);
        if (m_backups && alarms[i].backupKey) {
            noted.emplace_back(*alarms[i].backupKey, BackupEntry{id, alarms[i], m_quiet()});
        }
        post(id, alarms[i]);
    }
    if (m_backups) {
        co_await m_backups->replace("schedules", std::move(noted), l10n::current()->localeName());
    }
}

void LocalAlarms::cancelRange(int from, int to, bool shownToo, std::optional<int> keep) {
    // Collected first and cancelled afterwards, so no list is walked while cancel may change it,
    // and an id found in both lists is cancelled once.
    std::set<int> ids;
    for (const auto& p : m_platform.pending()) {
        // keep plays no part here: a "done" alarm still waiting for its time is cancelled with the
        // rest when the run ends.
        if (p.id >= from && p.id < to) ids.insert(p.id);
    }
    if (shownToo) {
        for (int id : m_platform.shown()) {
            if (id >= from && id < to && id != keep) ids.insert(id);
        }
    }
    for (int id : ids) m_platform.cancel(id);
}

void LocalAlarms::post(int id, const PlannedAlarm& alarm, std::optional<double> now, bool quiet) {
    platform::NotificationContent content;
    content.title = alarm.title;
    content.body = alarm.body;
    content.payload = qtext(alarm.payload);
    if (alarm.action) {
        content.actions.emplace_back(QString::fromStdString(alarm.actionId), *alarm.action);
    }
    for (const auto& more : alarm.moreActions) {
        content.actions.emplace_back(QString::fromStdString(more.id), more.label);
    }
    // Any one reason is enough for silence. The quiet argument is the setting stored at planning
    // time, m_quiet() the present one. An alarm with no sound set is not silenced by the last
    // test; only "none" does that.
    content.silent =
        alarm.channel == "ongoing" || quiet || m_quiet() || (alarm.sound && *alarm.sound == "none");
    content.timeout = alarm.timeout;
    // An alarm without a time-out stands until the person acts on it.
    content.stays = !alarm.timeout;
    content.category = QString::fromStdString(alarm.channel);
    // Without now the alarm is scheduled whatever its time. With now, one due at 100 is shown
    // directly when now is 130, and one due at 160 is scheduled.
    if (now && alarm.at <= *now) {
        m_platform.show(id, std::move(content));
    } else {
        m_platform.schedule(id, alarm.at, std::move(content));
    }
}

QCoro::Task<> LocalAlarms::test(double now) {
    const auto texts = l10n::current();
    platform::NotificationContent content;
    content.title = texts->alarmCheckTitle();
    content.body = texts->alarmCheckBody();
    content.category = QStringLiteral("focus");
    m_platform.schedule(alarm_ids::test, now + 60, std::move(content));
    co_return;
}

QCoro::Task<> LocalAlarms::feel(std::string) {
    co_return;
}

QCoro::Task<> LocalAlarms::clearGroupNotice(int id) {
    m_platform.cancel(id);
    co_return;
}

QCoro::Task<bool> LocalAlarms::requestBattery() {
    co_return true;
}

std::vector<platform::PendingNotification> LocalAlarms::pending() const {
    return m_platform.pending();
}

void LocalAlarms::showLate(const BackupEntry& entry, double now) {
    // The id is used again by the late alarm, so the notification that holds it goes first.
    m_platform.cancel(entry.id);
    post(entry.id, lateAlarm(entry, now), now, entry.quiet);
}

void LocalAlarms::showGroupNotice(int id, const QString& title,
                                  std::optional<std::string> payload) {
    platform::NotificationContent content;
    content.title = title;
    content.payload = qtext(payload);
    content.category = QStringLiteral("groups");
    m_platform.show(id, std::move(content));
}

void LocalAlarms::withdrawRun() {
    // The reminders have ids outside this range and are not withdrawn here.
    m_platform.withdrawAtExit(alarm_ids::runFirst, alarm_ids::runEnd);
}

}  // namespace quill::run
