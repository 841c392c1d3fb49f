#pragma once

#include "platform/notification_service.h"
#include "run/alarms.h"
#include "run/backup_index.h"
#include "run/latest_only.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quill::run {

// The alarm service of this platform: posts the plan of the run and the schedule
// reminders as desktop notifications through the process's notification service,
// and hands taps and actions to the handler given to init. Each schedule call
// replaces the run's notifications (ids 100 to 999) and each planSchedules call
// the reminders (ids 1000 to 1999); a newer call makes an older one that is still
// waiting or posting stop. The three setting functions are read at every call.
// Without a desktop notification service nothing is shown and nothing fails; the
// next re-plan posts again. The notification service is not owned and must
// outlive this object. UI thread only.
class LocalAlarms final : public Alarms {
public:
    using Flag = std::function<bool()>;

    LocalAlarms(Flag keepAlerting, Flag quiet, Flag warn, platform::NotificationService& platform,
                std::shared_ptr<BackupIndex> backups = nullptr);

    // Installs the handler of taps and actions; call once, before posting.
    void init(std::function<void(const AlarmTap&)> onOpen);
    // The notification that launched the program, if any (never on this platform).
    std::optional<AlarmTap> launchTap() const;

    QCoro::Task<> schedule(RunPtr run, double now) override;
    QCoro::Task<> planSchedules(std::vector<PlannedAlarm> alarms) override;
    QCoro::Task<> test(double now) override;
    QCoro::Task<> feel(std::string channel) override;
    QCoro::Task<> clearGroupNotice(int id) override;
    QCoro::Task<bool> requestBattery() override;
    AlarmHealth health() const override { return {}; }
    bool canVibrate() const override { return false; }

    // The notifications still waiting for their time, as (id, payload, title).
    std::vector<platform::PendingNotification> pending() const;
    // Replaces the entry's notification by its alarm, shown at once.
    void showLate(const BackupEntry& entry, double now);
    // Shows a group notice at once: the title, no body, the payload.
    void showGroupNotice(int id, const QString& title, std::optional<std::string> payload);
    // At the program's end: the run's notifications leave the desktop, since no
    // process is left to act on them; a restored run posts its own again.
    void withdrawRun();

private:
    QCoro::Task<> scheduleRun(RunPtr run, LatestOnly::Superseded superseded, double now);
    QCoro::Task<> scheduleReminders(std::vector<PlannedAlarm> alarms,
                                    LatestOnly::Superseded superseded);
    // Cancels the ids from..to (excluding `to`) that wait for their time, and
    // those on screen too when asked, except `keep`.
    void cancelRange(int from, int to, bool shownToo, std::optional<int> keep = std::nullopt);
    void post(int id, const PlannedAlarm& alarm, std::optional<double> now = std::nullopt,
              bool quiet = false);

    Flag m_keepAlerting;
    Flag m_quiet;
    Flag m_warn;
    platform::NotificationService& m_platform;
    std::shared_ptr<BackupIndex> m_backups;
    LatestOnly m_runQueue;
    std::optional<std::string> m_lastRunKey;
    std::optional<int> m_doneId;  // the id of the last plan's "session done" alarm
    LatestOnly m_scheduleQueue;
};

// The tap that a notification response stands for: the action id is dropped
// when it only repeats the payload (a click reported as the launch argument).
AlarmTap alarmTapOf(const platform::NotificationResponse& response);

}  // namespace quill::run
