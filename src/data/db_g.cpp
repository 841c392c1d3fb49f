#include "data/db_g.h"

#include "data/db_error.h"

#include <functional>
#include <utility>

namespace quill::data {

namespace {

void combine(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
size_t hashOf(const T& value) {
    return std::hash<T>{}(value);
}

template <class T>
size_t hashOf(const std::optional<T>& value) {
    return value ? std::hash<T>{}(*value) : 0x51ed270b;
}

std::string shown(const std::string& value) {
    return value;
}
std::string shown(int64_t value) {
    return std::to_string(value);
}
std::string shown(double value) {
    return describe(SqlValue(value));
}
std::string shown(bool value) {
    return value ? "true" : "false";
}
template <class T>
std::string shown(const std::optional<T>& value) {
    return value ? shown(*value) : std::string("null");
}

Json jsonOf(const std::string& value) {
    return value;
}
Json jsonOf(int64_t value) {
    return value;
}
Json jsonOf(double value) {
    return value;
}
Json jsonOf(bool value) {
    return value;
}
template <class T>
Json jsonOf(const std::optional<T>& value) {
    return value ? jsonOf(*value) : Json(nullptr);
}

[[noreturn]] void nullInNonNullable(const TableInfo& table, const ColumnInfo& column) {
    throw DbError(DbError::Kind::sqlite, "Column " + column.name + " of table " +
                                             table.actualTableName() +
                                             " read null, but it takes no null");
}

// Reads a column by kind (see the read conversions in sql_value.h). A text is
// moved out of the result row, which is read only once.
template <class T>
T readAs(SqlValue& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
        return readText(value);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return readInteger(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return readReal(value);
    } else {
        return readBoolean(value);
    }
}

template <class T>
T required(const TableInfo& table, SqlRow& row, const ColumnInfo& column, std::string_view prefix) {
    SqlValue* value = table.cell(row, column, prefix);
    if (!value) nullInNonNullable(table, column);
    return readAs<T>(*value);
}

template <class T>
std::optional<T> nullable(const TableInfo& table, SqlRow& row, const ColumnInfo& column,
                          std::string_view prefix) {
    SqlValue* value = table.cell(row, column, prefix);
    if (!value) return std::nullopt;
    return readAs<T>(*value);
}

template <class T>
void addColumn(ColumnMap& map, const char* name, const ColumnValue<T>& value) {
    if (value.present()) map.emplace_back(name, toSqlValue(value.value()));
}

}  // namespace

// ---- presets ----

Json PresetRow::toJson() const {
    Json out = Json::object();
    out["id"] = jsonOf(id);
    out["name"] = jsonOf(name);
    out["definition"] = jsonOf(definition);
    out["color"] = jsonOf(color);
    out["icon"] = jsonOf(icon);
    out["createdAt"] = jsonOf(createdAt);
    out["updatedAt"] = jsonOf(updatedAt);
    out["deletedAt"] = jsonOf(deletedAt);
    out["publicSlug"] = jsonOf(publicSlug);
    out["groupId"] = jsonOf(groupId);
    out["groupName"] = jsonOf(groupName);
    out["source"] = jsonOf(source);
    out["dirty"] = jsonOf(dirty);
    return out;
}

std::string PresetRow::toString() const {
    std::string out = "PresetRow(";
    out += "id: " + shown(id);
    out += ", name: " + shown(name);
    out += ", definition: " + shown(definition);
    out += ", color: " + shown(color);
    out += ", icon: " + shown(icon);
    out += ", createdAt: " + shown(createdAt);
    out += ", updatedAt: " + shown(updatedAt);
    out += ", deletedAt: " + shown(deletedAt);
    out += ", publicSlug: " + shown(publicSlug);
    out += ", groupId: " + shown(groupId);
    out += ", groupName: " + shown(groupName);
    out += ", source: " + shown(source);
    out += ", dirty: " + shown(dirty);
    return out + ")";
}

size_t PresetRow::hash() const {
    size_t seed = 0;
    combine(seed, hashOf(id));
    combine(seed, hashOf(name));
    combine(seed, hashOf(definition));
    combine(seed, hashOf(color));
    combine(seed, hashOf(icon));
    combine(seed, hashOf(createdAt));
    combine(seed, hashOf(updatedAt));
    combine(seed, hashOf(deletedAt));
    combine(seed, hashOf(publicSlug));
    combine(seed, hashOf(groupId));
    combine(seed, hashOf(groupName));
    combine(seed, hashOf(source));
    combine(seed, hashOf(dirty));
    return seed;
}

PresetsCompanion PresetsCompanion::insert(std::string id, std::string name, std::string definition,
                                          int64_t createdAt, int64_t updatedAt,
                                          PresetsInsertOptions options) {
    PresetsCompanion companion;
    companion.id = std::move(id);
    companion.name = std::move(name);
    companion.definition = std::move(definition);
    companion.createdAt = std::move(createdAt);
    companion.updatedAt = std::move(updatedAt);
    companion.color = std::move(options.color);
    companion.icon = std::move(options.icon);
    companion.deletedAt = std::move(options.deletedAt);
    companion.publicSlug = std::move(options.publicSlug);
    companion.groupId = std::move(options.groupId);
    companion.groupName = std::move(options.groupName);
    companion.source = std::move(options.source);
    companion.dirty = std::move(options.dirty);
    return companion;
}

ColumnMap PresetsCompanion::toColumns() const {
    ColumnMap map;
    addColumn(map, "id", id);
    addColumn(map, "name", name);
    addColumn(map, "definition", definition);
    addColumn(map, "color", color);
    addColumn(map, "icon", icon);
    addColumn(map, "created_at", createdAt);
    addColumn(map, "updated_at", updatedAt);
    addColumn(map, "deleted_at", deletedAt);
    addColumn(map, "public_slug", publicSlug);
    addColumn(map, "group_id", groupId);
    addColumn(map, "group_name", groupName);
    addColumn(map, "source", source);
    addColumn(map, "dirty", dirty);
    return map;
}

std::string PresetsCompanion::toString() const {
    std::string out = "PresetsCompanion(";
    out += "id: " + id.toString();
    out += ", name: " + name.toString();
    out += ", definition: " + definition.toString();
    out += ", color: " + color.toString();
    out += ", icon: " + icon.toString();
    out += ", createdAt: " + createdAt.toString();
    out += ", updatedAt: " + updatedAt.toString();
    out += ", deletedAt: " + deletedAt.toString();
    out += ", publicSlug: " + publicSlug.toString();
    out += ", groupId: " + groupId.toString();
    out += ", groupName: " + groupName.toString();
    out += ", source: " + source.toString();
    out += ", dirty: " + dirty.toString();
    out += ", rowid: " + rowid.toString();
    return out + ")";
}

PresetsTable::PresetsTable(std::string alias)
    : TableInfo("presets",
                {
                    {"id", "id", ColumnKind::text, false, std::nullopt},
                    {"name", "name", ColumnKind::text, false, std::nullopt},
                    {"definition", "definition", ColumnKind::text, false, std::nullopt},
                    {"color", "color", ColumnKind::text, false, std::string("lamp")},
                    {"icon", "icon", ColumnKind::text, false, std::string("none")},
                    {"created_at", "createdAt", ColumnKind::integer, false, std::nullopt},
                    {"updated_at", "updatedAt", ColumnKind::integer, false, std::nullopt},
                    {"deleted_at", "deletedAt", ColumnKind::integer, true, std::nullopt},
                    {"public_slug", "publicSlug", ColumnKind::text, true, std::nullopt},
                    {"group_id", "groupId", ColumnKind::text, true, std::nullopt},
                    {"group_name", "groupName", ColumnKind::text, true, std::nullopt},
                    {"source", "source", ColumnKind::text, true, std::nullopt},
                    {"dirty", "dirty", ColumnKind::boolean, false, int64_t{1}},
                },
                "id", std::move(alias)) {}

PresetRow PresetsTable::map(SqlRow row, std::string_view tablePrefix) const {
    PresetRow out;
    out.id = required<std::string>(*this, row, m_columns[0], tablePrefix);
    out.name = required<std::string>(*this, row, m_columns[1], tablePrefix);
    out.definition = required<std::string>(*this, row, m_columns[2], tablePrefix);
    out.color = required<std::string>(*this, row, m_columns[3], tablePrefix);
    out.icon = required<std::string>(*this, row, m_columns[4], tablePrefix);
    out.createdAt = required<int64_t>(*this, row, m_columns[5], tablePrefix);
    out.updatedAt = required<int64_t>(*this, row, m_columns[6], tablePrefix);
    out.deletedAt = nullable<int64_t>(*this, row, m_columns[7], tablePrefix);
    out.publicSlug = nullable<std::string>(*this, row, m_columns[8], tablePrefix);
    out.groupId = nullable<std::string>(*this, row, m_columns[9], tablePrefix);
    out.groupName = nullable<std::string>(*this, row, m_columns[10], tablePrefix);
    out.source = nullable<std::string>(*this, row, m_columns[11], tablePrefix);
    out.dirty = required<bool>(*this, row, m_columns[12], tablePrefix);
    return out;
}

// ---- sessions ----

Json SessionRow::toJson() const {
    Json out = Json::object();
    out["id"] = jsonOf(id);
    out["presetId"] = jsonOf(presetId);
    out["presetName"] = jsonOf(presetName);
    out["preset"] = jsonOf(preset);
    out["startedAt"] = jsonOf(startedAt);
    out["log"] = jsonOf(log);
    out["endedAt"] = jsonOf(endedAt);
    out["status"] = jsonOf(status);
    out["tasks"] = jsonOf(tasks);
    out["review"] = jsonOf(review);
    out["updatedAt"] = jsonOf(updatedAt);
    out["deletedAt"] = jsonOf(deletedAt);
    out["dirty"] = jsonOf(dirty);
    return out;
}

std::string SessionRow::toString() const {
    std::string out = "SessionRow(";
    out += "id: " + shown(id);
    out += ", presetId: " + shown(presetId);
    out += ", presetName: " + shown(presetName);
    out += ", preset: " + shown(preset);
    out += ", startedAt: " + shown(startedAt);
    out += ", log: " + shown(log);
    out += ", endedAt: " + shown(endedAt);
    out += ", status: " + shown(status);
    out += ", tasks: " + shown(tasks);
    out += ", review: " + shown(review);
    out += ", updatedAt: " + shown(updatedAt);
    out += ", deletedAt: " + shown(deletedAt);
    out += ", dirty: " + shown(dirty);
    return out + ")";
}

size_t SessionRow::hash() const {
    size_t seed = 0;
    combine(seed, hashOf(id));
    combine(seed, hashOf(presetId));
    combine(seed, hashOf(presetName));
    combine(seed, hashOf(preset));
    combine(seed, hashOf(startedAt));
    combine(seed, hashOf(log));
    combine(seed, hashOf(endedAt));
    combine(seed, hashOf(status));
    combine(seed, hashOf(tasks));
    combine(seed, hashOf(review));
    combine(seed, hashOf(updatedAt));
    combine(seed, hashOf(deletedAt));
    combine(seed, hashOf(dirty));
    return seed;
}

SessionsCompanion SessionRow::toCompanion() const {
    SessionsCompanion companion;
    companion.id = id;
    if (presetId) companion.presetId = presetId;
    companion.presetName = presetName;
    companion.preset = preset;
    companion.startedAt = startedAt;
    companion.log = log;
    if (endedAt) companion.endedAt = endedAt;
    companion.status = status;
    if (tasks) companion.tasks = tasks;
    if (review) companion.review = review;
    companion.updatedAt = updatedAt;
    if (deletedAt) companion.deletedAt = deletedAt;
    companion.dirty = dirty;
    return companion;
}

SessionsCompanion SessionsCompanion::insert(std::string id, std::string presetName,
                                            std::string preset, double startedAt, std::string log,
                                            std::string status, int64_t updatedAt,
                                            SessionsInsertOptions options) {
    SessionsCompanion companion;
    companion.id = std::move(id);
    companion.presetName = std::move(presetName);
    companion.preset = std::move(preset);
    companion.startedAt = std::move(startedAt);
    companion.log = std::move(log);
    companion.status = std::move(status);
    companion.updatedAt = std::move(updatedAt);
    companion.presetId = std::move(options.presetId);
    companion.endedAt = std::move(options.endedAt);
    companion.deletedAt = std::move(options.deletedAt);
    companion.dirty = std::move(options.dirty);
    return companion;
}

ColumnMap SessionsCompanion::toColumns() const {
    ColumnMap map;
    addColumn(map, "id", id);
    addColumn(map, "preset_id", presetId);
    addColumn(map, "preset_name", presetName);
    addColumn(map, "preset", preset);
    addColumn(map, "started_at", startedAt);
    addColumn(map, "log", log);
    addColumn(map, "ended_at", endedAt);
    addColumn(map, "status", status);
    addColumn(map, "tasks", tasks);
    addColumn(map, "review", review);
    addColumn(map, "updated_at", updatedAt);
    addColumn(map, "deleted_at", deletedAt);
    addColumn(map, "dirty", dirty);
    return map;
}

std::string SessionsCompanion::toString() const {
    std::string out = "SessionsCompanion(";
    out += "id: " + id.toString();
    out += ", presetId: " + presetId.toString();
    out += ", presetName: " + presetName.toString();
    out += ", preset: " + preset.toString();
    out += ", startedAt: " + startedAt.toString();
    out += ", log: " + log.toString();
    out += ", endedAt: " + endedAt.toString();
    out += ", status: " + status.toString();
    out += ", tasks: " + tasks.toString();
    out += ", review: " + review.toString();
    out += ", updatedAt: " + updatedAt.toString();
    out += ", deletedAt: " + deletedAt.toString();
    out += ", dirty: " + dirty.toString();
    out += ", rowid: " + rowid.toString();
    return out + ")";
}

SessionsCompanion SessionsCompanion::copyWith(ColumnValue<std::optional<double>> endedAt,
                                              ColumnValue<std::string> status,
                                              ColumnValue<int64_t> updatedAt) const {
    SessionsCompanion copy = *this;
    if (endedAt.present()) copy.endedAt = std::move(endedAt);
    if (status.present()) copy.status = std::move(status);
    if (updatedAt.present()) copy.updatedAt = std::move(updatedAt);
    copy.dirty = true;
    copy.rowid = {};
    return copy;
}

SessionsTable::SessionsTable(std::string alias)
    : TableInfo("sessions",
                {
                    {"id", "id", ColumnKind::text, false, std::nullopt},
                    {"preset_id", "presetId", ColumnKind::text, true, std::nullopt},
                    {"preset_name", "presetName", ColumnKind::text, false, std::nullopt},
                    {"preset", "preset", ColumnKind::text, false, std::nullopt},
                    {"started_at", "startedAt", ColumnKind::real, false, std::nullopt},
                    {"log", "log", ColumnKind::text, false, std::nullopt},
                    {"ended_at", "endedAt", ColumnKind::real, true, std::nullopt},
                    {"status", "status", ColumnKind::text, false, std::nullopt},
                    {"tasks", "tasks", ColumnKind::text, true, std::nullopt},
                    {"review", "review", ColumnKind::text, true, std::nullopt},
                    {"updated_at", "updatedAt", ColumnKind::integer, false, std::nullopt},
                    {"deleted_at", "deletedAt", ColumnKind::integer, true, std::nullopt},
                    {"dirty", "dirty", ColumnKind::boolean, false, int64_t{1}},
                },
                "id", std::move(alias)) {}

SessionRow SessionsTable::map(SqlRow row, std::string_view tablePrefix) const {
    SessionRow out;
    out.id = required<std::string>(*this, row, m_columns[0], tablePrefix);
    out.presetId = nullable<std::string>(*this, row, m_columns[1], tablePrefix);
    out.presetName = required<std::string>(*this, row, m_columns[2], tablePrefix);
    out.preset = required<std::string>(*this, row, m_columns[3], tablePrefix);
    out.startedAt = required<double>(*this, row, m_columns[4], tablePrefix);
    out.log = required<std::string>(*this, row, m_columns[5], tablePrefix);
    out.endedAt = nullable<double>(*this, row, m_columns[6], tablePrefix);
    out.status = required<std::string>(*this, row, m_columns[7], tablePrefix);
    out.tasks = nullable<std::string>(*this, row, m_columns[8], tablePrefix);
    out.review = nullable<std::string>(*this, row, m_columns[9], tablePrefix);
    out.updatedAt = required<int64_t>(*this, row, m_columns[10], tablePrefix);
    out.deletedAt = nullable<int64_t>(*this, row, m_columns[11], tablePrefix);
    out.dirty = required<bool>(*this, row, m_columns[12], tablePrefix);
    return out;
}

// ---- key_values ----

Json KeyValue::toJson() const {
    Json out = Json::object();
    out["key"] = jsonOf(key);
    out["value"] = jsonOf(value);
    return out;
}

std::string KeyValue::toString() const {
    std::string out = "KeyValue(";
    out += "key: " + shown(key);
    out += ", value: " + shown(value);
    return out + ")";
}

size_t KeyValue::hash() const {
    size_t seed = 0;
    combine(seed, hashOf(key));
    combine(seed, hashOf(value));
    return seed;
}

KeyValuesCompanion KeyValuesCompanion::insert(std::string key, std::string value) {
    KeyValuesCompanion companion;
    companion.key = std::move(key);
    companion.value = std::move(value);
    return companion;
}

ColumnMap KeyValuesCompanion::toColumns() const {
    ColumnMap map;
    addColumn(map, "key", key);
    addColumn(map, "value", value);
    return map;
}

std::string KeyValuesCompanion::toString() const {
    std::string out = "KeyValuesCompanion(";
    out += "key: " + key.toString();
    out += ", value: " + value.toString();
    out += ", rowid: " + rowid.toString();
    return out + ")";
}

KeyValuesTable::KeyValuesTable(std::string alias)
    : TableInfo("key_values",
                {
                    {"key", "key", ColumnKind::text, false, std::nullopt},
                    {"value", "value", ColumnKind::text, false, std::nullopt},
                },
                "key", std::move(alias)) {}

KeyValue KeyValuesTable::map(SqlRow row, std::string_view tablePrefix) const {
    KeyValue out;
    out.key = required<std::string>(*this, row, m_columns[0], tablePrefix);
    out.value = required<std::string>(*this, row, m_columns[1], tablePrefix);
    return out;
}

// ---- schedules ----

Json ScheduleRow::toJson() const {
    Json out = Json::object();
    out["id"] = jsonOf(id);
    out["presetId"] = jsonOf(presetId);
    out["days"] = jsonOf(days);
    out["date"] = jsonOf(date);
    out["minute"] = jsonOf(minute);
    out["start"] = jsonOf(start);
    out["remindMinutes"] = jsonOf(remindMinutes);
    out["skipUntil"] = jsonOf(skipUntil);
    out["groupId"] = jsonOf(groupId);
    out["createdAt"] = jsonOf(createdAt);
    out["updatedAt"] = jsonOf(updatedAt);
    out["deletedAt"] = jsonOf(deletedAt);
    out["dirty"] = jsonOf(dirty);
    return out;
}

std::string ScheduleRow::toString() const {
    std::string out = "ScheduleRow(";
    out += "id: " + shown(id);
    out += ", presetId: " + shown(presetId);
    out += ", days: " + shown(days);
    out += ", date: " + shown(date);
    out += ", minute: " + shown(minute);
    out += ", start: " + shown(start);
    out += ", remindMinutes: " + shown(remindMinutes);
    out += ", skipUntil: " + shown(skipUntil);
    out += ", groupId: " + shown(groupId);
    out += ", createdAt: " + shown(createdAt);
    out += ", updatedAt: " + shown(updatedAt);
    out += ", deletedAt: " + shown(deletedAt);
    out += ", dirty: " + shown(dirty);
    return out + ")";
}

size_t ScheduleRow::hash() const {
    size_t seed = 0;
    combine(seed, hashOf(id));
    combine(seed, hashOf(presetId));
    combine(seed, hashOf(days));
    combine(seed, hashOf(date));
    combine(seed, hashOf(minute));
    combine(seed, hashOf(start));
    combine(seed, hashOf(remindMinutes));
    combine(seed, hashOf(skipUntil));
    combine(seed, hashOf(groupId));
    combine(seed, hashOf(createdAt));
    combine(seed, hashOf(updatedAt));
    combine(seed, hashOf(deletedAt));
    combine(seed, hashOf(dirty));
    return seed;
}

ScheduleRow ScheduleRow::copyWith(std::optional<int64_t> skipUntil) const {
    ScheduleRow copy = *this;
    copy.skipUntil = skipUntil;
    return copy;
}

SchedulesCompanion SchedulesCompanion::insert(std::string id, std::string presetId, int64_t days,
                                              int64_t minute, int64_t createdAt, int64_t updatedAt,
                                              SchedulesInsertOptions options) {
    SchedulesCompanion companion;
    companion.id = std::move(id);
    companion.presetId = std::move(presetId);
    companion.days = std::move(days);
    companion.minute = std::move(minute);
    companion.createdAt = std::move(createdAt);
    companion.updatedAt = std::move(updatedAt);
    companion.date = std::move(options.date);
    companion.start = std::move(options.start);
    companion.remindMinutes = std::move(options.remindMinutes);
    companion.skipUntil = std::move(options.skipUntil);
    companion.groupId = std::move(options.groupId);
    companion.deletedAt = std::move(options.deletedAt);
    companion.dirty = std::move(options.dirty);
    return companion;
}

ColumnMap SchedulesCompanion::toColumns() const {
    ColumnMap map;
    addColumn(map, "id", id);
    addColumn(map, "preset_id", presetId);
    addColumn(map, "days", days);
    addColumn(map, "date", date);
    addColumn(map, "minute", minute);
    addColumn(map, "start", start);
    addColumn(map, "remind_minutes", remindMinutes);
    addColumn(map, "skip_until", skipUntil);
    addColumn(map, "group_id", groupId);
    addColumn(map, "created_at", createdAt);
    addColumn(map, "updated_at", updatedAt);
    addColumn(map, "deleted_at", deletedAt);
    addColumn(map, "dirty", dirty);
    return map;
}

std::string SchedulesCompanion::toString() const {
    std::string out = "SchedulesCompanion(";
    out += "id: " + id.toString();
    out += ", presetId: " + presetId.toString();
    out += ", days: " + days.toString();
    out += ", date: " + date.toString();
    out += ", minute: " + minute.toString();
    out += ", start: " + start.toString();
    out += ", remindMinutes: " + remindMinutes.toString();
    out += ", skipUntil: " + skipUntil.toString();
    out += ", groupId: " + groupId.toString();
    out += ", createdAt: " + createdAt.toString();
    out += ", updatedAt: " + updatedAt.toString();
    out += ", deletedAt: " + deletedAt.toString();
    out += ", dirty: " + dirty.toString();
    out += ", rowid: " + rowid.toString();
    return out + ")";
}

SchedulesTable::SchedulesTable(std::string alias)
    : TableInfo("schedules",
                {
                    {"id", "id", ColumnKind::text, false, std::nullopt},
                    {"preset_id", "presetId", ColumnKind::text, false, std::nullopt},
                    {"days", "days", ColumnKind::integer, false, std::nullopt},
                    {"date", "date", ColumnKind::text, true, std::nullopt},
                    {"minute", "minute", ColumnKind::integer, false, std::nullopt},
                    {"start", "start", ColumnKind::text, false, std::string("ask")},
                    {"remind_minutes", "remindMinutes", ColumnKind::integer, true, std::nullopt},
                    {"skip_until", "skipUntil", ColumnKind::integer, true, std::nullopt},
                    {"group_id", "groupId", ColumnKind::text, true, std::nullopt},
                    {"created_at", "createdAt", ColumnKind::integer, false, std::nullopt},
                    {"updated_at", "updatedAt", ColumnKind::integer, false, std::nullopt},
                    {"deleted_at", "deletedAt", ColumnKind::integer, true, std::nullopt},
                    {"dirty", "dirty", ColumnKind::boolean, false, int64_t{1}},
                },
                "id", std::move(alias)) {}

ScheduleRow SchedulesTable::map(SqlRow row, std::string_view tablePrefix) const {
    ScheduleRow out;
    out.id = required<std::string>(*this, row, m_columns[0], tablePrefix);
    out.presetId = required<std::string>(*this, row, m_columns[1], tablePrefix);
    out.days = required<int64_t>(*this, row, m_columns[2], tablePrefix);
    out.date = nullable<std::string>(*this, row, m_columns[3], tablePrefix);
    out.minute = required<int64_t>(*this, row, m_columns[4], tablePrefix);
    out.start = required<std::string>(*this, row, m_columns[5], tablePrefix);
    out.remindMinutes = nullable<int64_t>(*this, row, m_columns[6], tablePrefix);
    out.skipUntil = nullable<int64_t>(*this, row, m_columns[7], tablePrefix);
    out.groupId = nullable<std::string>(*this, row, m_columns[8], tablePrefix);
    out.createdAt = required<int64_t>(*this, row, m_columns[9], tablePrefix);
    out.updatedAt = required<int64_t>(*this, row, m_columns[10], tablePrefix);
    out.deletedAt = nullable<int64_t>(*this, row, m_columns[11], tablePrefix);
    out.dirty = required<bool>(*this, row, m_columns[12], tablePrefix);
    return out;
}

// ---- tasks ----

Json TaskRow::toJson() const {
    Json out = Json::object();
    out["id"] = jsonOf(id);
    out["presetId"] = jsonOf(presetId);
    out["title"] = jsonOf(title);
    out["period"] = jsonOf(period);
    out["round"] = jsonOf(round);
    out["roundTo"] = jsonOf(roundTo);
    out["every"] = jsonOf(every);
    out["doneAt"] = jsonOf(doneAt);
    out["position"] = jsonOf(position);
    out["createdAt"] = jsonOf(createdAt);
    out["updatedAt"] = jsonOf(updatedAt);
    out["deletedAt"] = jsonOf(deletedAt);
    out["dirty"] = jsonOf(dirty);
    return out;
}

std::string TaskRow::toString() const {
    std::string out = "TaskRow(";
    out += "id: " + shown(id);
    out += ", presetId: " + shown(presetId);
    out += ", title: " + shown(title);
    out += ", period: " + shown(period);
    out += ", round: " + shown(round);
    out += ", roundTo: " + shown(roundTo);
    out += ", every: " + shown(every);
    out += ", doneAt: " + shown(doneAt);
    out += ", position: " + shown(position);
    out += ", createdAt: " + shown(createdAt);
    out += ", updatedAt: " + shown(updatedAt);
    out += ", deletedAt: " + shown(deletedAt);
    out += ", dirty: " + shown(dirty);
    return out + ")";
}

size_t TaskRow::hash() const {
    size_t seed = 0;
    combine(seed, hashOf(id));
    combine(seed, hashOf(presetId));
    combine(seed, hashOf(title));
    combine(seed, hashOf(period));
    combine(seed, hashOf(round));
    combine(seed, hashOf(roundTo));
    combine(seed, hashOf(every));
    combine(seed, hashOf(doneAt));
    combine(seed, hashOf(position));
    combine(seed, hashOf(createdAt));
    combine(seed, hashOf(updatedAt));
    combine(seed, hashOf(deletedAt));
    combine(seed, hashOf(dirty));
    return seed;
}

TasksCompanion TasksCompanion::insert(std::string id, std::string presetId, std::string title,
                                      int64_t createdAt, int64_t updatedAt,
                                      TasksInsertOptions options) {
    TasksCompanion companion;
    companion.id = std::move(id);
    companion.presetId = std::move(presetId);
    companion.title = std::move(title);
    companion.createdAt = std::move(createdAt);
    companion.updatedAt = std::move(updatedAt);
    companion.period = std::move(options.period);
    companion.round = std::move(options.round);
    companion.roundTo = std::move(options.roundTo);
    companion.every = std::move(options.every);
    companion.doneAt = std::move(options.doneAt);
    companion.position = std::move(options.position);
    companion.deletedAt = std::move(options.deletedAt);
    companion.dirty = std::move(options.dirty);
    return companion;
}

ColumnMap TasksCompanion::toColumns() const {
    ColumnMap map;
    addColumn(map, "id", id);
    addColumn(map, "preset_id", presetId);
    addColumn(map, "title", title);
    addColumn(map, "period", period);
    addColumn(map, "round", round);
    addColumn(map, "round_to", roundTo);
    addColumn(map, "every", every);
    addColumn(map, "done_at", doneAt);
    addColumn(map, "position", position);
    addColumn(map, "created_at", createdAt);
    addColumn(map, "updated_at", updatedAt);
    addColumn(map, "deleted_at", deletedAt);
    addColumn(map, "dirty", dirty);
    return map;
}

std::string TasksCompanion::toString() const {
    std::string out = "TasksCompanion(";
    out += "id: " + id.toString();
    out += ", presetId: " + presetId.toString();
    out += ", title: " + title.toString();
    out += ", period: " + period.toString();
    out += ", round: " + round.toString();
    out += ", roundTo: " + roundTo.toString();
    out += ", every: " + every.toString();
    out += ", doneAt: " + doneAt.toString();
    out += ", position: " + position.toString();
    out += ", createdAt: " + createdAt.toString();
    out += ", updatedAt: " + updatedAt.toString();
    out += ", deletedAt: " + deletedAt.toString();
    out += ", dirty: " + dirty.toString();
    out += ", rowid: " + rowid.toString();
    return out + ")";
}

TasksTable::TasksTable(std::string alias)
    : TableInfo("tasks",
                {
                    {"id", "id", ColumnKind::text, false, std::nullopt},
                    {"preset_id", "presetId", ColumnKind::text, false, std::nullopt},
                    {"title", "title", ColumnKind::text, false, std::nullopt},
                    {"period", "period", ColumnKind::text, true, std::nullopt},
                    {"round", "round", ColumnKind::integer, true, std::nullopt},
                    {"round_to", "roundTo", ColumnKind::integer, true, std::nullopt},
                    {"every", "every", ColumnKind::boolean, false, int64_t{0}},
                    {"done_at", "doneAt", ColumnKind::integer, true, std::nullopt},
                    {"position", "position", ColumnKind::integer, false, int64_t{0}},
                    {"created_at", "createdAt", ColumnKind::integer, false, std::nullopt},
                    {"updated_at", "updatedAt", ColumnKind::integer, false, std::nullopt},
                    {"deleted_at", "deletedAt", ColumnKind::integer, true, std::nullopt},
                    {"dirty", "dirty", ColumnKind::boolean, false, int64_t{1}},
                },
                "id", std::move(alias)) {}

TaskRow TasksTable::map(SqlRow row, std::string_view tablePrefix) const {
    TaskRow out;
    out.id = required<std::string>(*this, row, m_columns[0], tablePrefix);
    out.presetId = required<std::string>(*this, row, m_columns[1], tablePrefix);
    out.title = required<std::string>(*this, row, m_columns[2], tablePrefix);
    out.period = nullable<std::string>(*this, row, m_columns[3], tablePrefix);
    out.round = nullable<int64_t>(*this, row, m_columns[4], tablePrefix);
    out.roundTo = nullable<int64_t>(*this, row, m_columns[5], tablePrefix);
    out.every = required<bool>(*this, row, m_columns[6], tablePrefix);
    out.doneAt = nullable<int64_t>(*this, row, m_columns[7], tablePrefix);
    out.position = required<int64_t>(*this, row, m_columns[8], tablePrefix);
    out.createdAt = required<int64_t>(*this, row, m_columns[9], tablePrefix);
    out.updatedAt = required<int64_t>(*this, row, m_columns[10], tablePrefix);
    out.deletedAt = nullable<int64_t>(*this, row, m_columns[11], tablePrefix);
    out.dirty = required<bool>(*this, row, m_columns[12], tablePrefix);
    return out;
}

}  // namespace quill::data
