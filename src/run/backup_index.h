#pragma once

#include "engine/json.h"
#include "platform/notification_service.h"
#include "run/planned_alarm.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::run {

// One backed-up alarm: the notification id it was posted under, the alarm, and
// whether library mode was on (so that a late copy is silent too).
struct BackupEntry {
    int id = 0;
    PlannedAlarm alarm;
    bool quiet = false;

    // {"id", "alarm", "quiet"}.
    Json toJson() const;
    // Requires "id" (an integer) and "alarm" (an object); a missing "quiet" reads
    // as false. Throws std::invalid_argument otherwise.
    static BackupEntry fromJson(const Json& map);
    bool operator==(const BackupEntry&) const = default;
};

// Backup key to entry, in posting order.
using BackupEntries = std::vector<std::pair<std::string, BackupEntry>>;

// The copy of the important alarms in "push_backup.json", kept for a push
// message that stands in for a local notification that did not fire. Created at
// start-up only when push messaging is configured (it is not by default). The
// categories ("run", "schedules") are filled by the notification service and the
// whole file is rewritten, atomically, on every replace. UI thread only.
class BackupIndex {
public:
    using FileFn = std::function<QString()>;

    // An empty index for the file that `file` names ("push_backup.json" in the
    // application support folder by default).
    explicit BackupIndex(FileFn file = &BackupIndex::defaultFile);

    // Replaces one category's entries and rewrites the file with every category
    // (the categories in the order of their first writing; a key held by two
    // categories takes the later one). Write failures are swallowed; writes happen
    // in call order.
    QCoro::Task<> replace(std::string category, BackupEntries entries,
                          std::optional<QString> language);

    struct Contents {
        std::map<std::string, BackupEntry> alarms;
        std::optional<QString> language;
    };
    // What the file holds; no file or anything unreadable gives an empty result.
    Contents read() const;

    static QString defaultFile();

private:
    FileFn m_file;
    std::vector<std::pair<std::string, BackupEntries>> m_categories;
};

// The backup key that a push message (its data map) stands for: its "key" when
// that matches the message's "type" ("period", "done", "reminder" for keys
// beginning "period:", "done:", "remind:"); none otherwise.
std::optional<std::string> backupKeyOf(const Json& message);

// Whether a backed-up alarm must be shown late: it is due between 600 seconds
// ago and 60 seconds ahead, its time-out has not run out, and its local
// notification is still waiting (same id, payload and title).
bool showBackup(const std::optional<BackupEntry>& entry,
                const std::vector<platform::PendingNotification>& pending, double now);

// The alarm to show now for an entry: at no later than now, its time-out
// shortened by the delay (at least 1 second).
PlannedAlarm lateAlarm(const BackupEntry& entry, double now);

}  // namespace quill::run
