/*
 * Keeps a JSON copy of planned alarms on disk and works out whether, and in what form, one of them
 * is shown late for a push message. replace() collects the entries by category in memory and
 * writes them all out, while read() goes by the file alone and leaves that memory untouched. The
 * memory starts empty, so the file holds just the categories given to this object so far.
 * backupKeyOf yields a key of the kind the entries are stored under, showBackup judges the entry
 * found, and lateAlarm adjusts its times.
 */
#include "run/backup_index.h"

#include "run/file_replace.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace quill::run {

Json BackupEntry::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["alarm"] = alarm.toJson();
    out["quiet"] = quiet;
    return out;
}

BackupEntry BackupEntry::fromJson(const Json& map) {
    if (!map.is_object()) throw std::invalid_argument("backup entry: not an object");
    auto id = map.find("id");
    auto alarm = map.find("alarm");
    // Checked first because wholeNumber's result is dereferenced below without a test.
    if (id == map.end() || !json::isWholeNumber(*id)) {
        throw std::invalid_argument("backup entry: bad \"id\"");
    }
    if (alarm == map.end() || !alarm->is_object()) {
        throw std::invalid_argument("backup entry: bad \"alarm\"");
    }
    BackupEntry entry;
    entry.id = static_cast<int>(*json::wholeNumber(*id));
    entry.alarm = PlannedAlarm::fromJson(*alarm);
    // A null "quiet" counts as missing, but a value of another type makes the whole entry invalid.
    if (auto quiet = map.find("quiet"); quiet != map.end() && !quiet->is_null()) {
        if (!quiet->is_boolean()) throw std::invalid_argument("backup entry: bad \"quiet\"");
        entry.quiet = quiet->get<bool>();
    }
    return entry;
}

BackupIndex::BackupIndex(FileFn file) : m_file(std::move(file)) {}

QString BackupIndex::defaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/push_backup.json");
}

QCoro::Task<> BackupIndex::replace(std::string category, BackupEntries entries,
                                   std::optional<QString> language) {
    auto it = std::find_if(m_categories.begin(), m_categories.end(),
                           [&](const auto& c) { return c.first == category; });
    if (it == m_categories.end()) {
        m_categories.emplace_back(std::move(category), std::move(entries));
    } else {
        // The category keeps its place in the vector. An empty list therefore clears its alarms
        // from the file without changing the order of the others.
        it->second = std::move(entries);
    }
    Json alarms = Json::object();
    for (const auto& [name, held] : m_categories) {
        for (const auto& [key, entry] : held) alarms[key] = entry.toJson();
    }
    Json file = Json::object();
    // The language belongs to the file, not to a category: each call overwrites it, with null when
    // none is given.
    file["language"] = language ? Json(language->toStdString()) : Json(nullptr);
    file["alarms"] = std::move(alarms);
    const QByteArray text = QByteArray::fromStdString(json::dump(file));

    // Written in full to a side file, then renamed over the real one, so that a
    // reader sees the old file or the new one and never half of one. The writes
    // are synchronous, so they happen in call order.
    const QString path = m_file();
    const QString side = path + QStringLiteral(".new");
    QFile out(side);
    // A failed or short write skips the rename, so the old file stays. The flush hands Qt's buffer
    // to the system, so that an error there shows before the rename.
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text) == text.size() &&
        out.flush()) {
        // Windows does not rename a file that QFile still holds open.
        out.close();
        // Renamed over the old file in one step: removing it first would leave a
        // moment without any file, and a failed rename would lose it.
        if (!replaceFile(side, path)) QFile::remove(side);
    }
    // Nothing is awaited above, and QCoro tasks start at once, so the file work is over when the
    // call returns.
    co_return;
}

BackupIndex::Contents BackupIndex::read() const {
    QFile in(m_file());
    if (!in.open(QIODevice::ReadOnly)) return {};
    auto parsed = json::parse(in.readAll().toStdString());
    if (!parsed || !parsed->is_object()) return {};
    try {
        Contents out;
        const Json& language = parsed->value("language", Json(nullptr));
        if (language.is_string()) {
            out.language = QString::fromStdString(language.get<std::string>());
        } else if (!language.is_null()) {
            return {};
        }
        auto alarms = parsed->find("alarms");
        if (alarms == parsed->end() || !alarms->is_object()) return {};
        for (const auto& [key, entry] : alarms->items()) {
            // One invalid entry throws and gives up the whole result, so a caller does not get a
            // partly filled map.
            out.alarms.insert_or_assign(key, BackupEntry::fromJson(entry));
        }
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<std::string> backupKeyOf(const Json& message) {
    if (!message.is_object()) return std::nullopt;
    auto key = message.find("key");
    auto type = message.find("type");
    if (key == message.end() || !key->is_string()) return std::nullopt;
    if (type == message.end() || !type->is_string()) return std::nullopt;
    const std::string& kind = type->get_ref<const std::string&>();
    std::string prefix;
    if (kind == "period") {
        prefix = "period:";
    } else if (kind == "done") {
        prefix = "done:";
    } else if (kind == "reminder") {
        prefix = "remind:";
    } else {
        return std::nullopt;
    }
    const std::string& text = key->get_ref<const std::string&>();
    // Searching backwards from position 0 can only match at the very start. With type "done", the
    // key "done:7" is returned whole, prefix included, while "period:7" gives none.
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    return text;
}

bool showBackup(const std::optional<BackupEntry>& entry,
                const std::vector<platform::PendingNotification>& pending, double now) {
    if (!entry) return false;
    const PlannedAlarm& alarm = entry->alarm;
    // With now at 1000, an alarm due from 400 to 1060 passes, both ends included.
    if (alarm.at > now + 60) return false;
    if (alarm.at < now - 600) return false;
    if (alarm.timeout && now >= alarm.at + *alarm.timeout) return false;
    // Two missing payloads are equal; one missing against one present is not.
    const auto samePayload = [&](const std::optional<QString>& reported) {
        if (!reported || !alarm.payload) return !reported && !alarm.payload;
        return reported->toStdString() == *alarm.payload;
    };
    return std::any_of(pending.begin(), pending.end(), [&](const auto& p) {
        return p.id == entry->id && samePayload(p.payload) && p.title && *p.title == alarm.title;
    });
}

PlannedAlarm lateAlarm(const BackupEntry& entry, double now) {
    PlannedAlarm alarm = PlannedAlarm::fromJson(entry.alarm.toJson());
    const double at = entry.alarm.at;
    alarm.at = std::min(at, now);
    // Counted from the original time, not the one moved to now, which keeps the end moment. With
    // now at 1000 and a time-out of 300, an alarm due at 900 gets 200, and one due at 1030 gets
    // 330.
    if (entry.alarm.timeout) alarm.timeout = std::max(1.0, at + *entry.alarm.timeout - now);
    return alarm;
}

}  // namespace quill::run
