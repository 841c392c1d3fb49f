#pragma once

#include "data/column_value.h"
#include "data/table_info.h"
#include "engine/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The record types and table descriptions of the store's five tables. Written in
// the shape a generator would give them: one row record, one companion and one
// table description per table, all following the tables' column order.
//
// Row records are immutable values read from a result row. Companions are partial
// rows: each column is absent (not written) or present (written; a nullable
// column's present value may be null). Every insert and update is made from one.

// A row record's field and a companion's field, made from one entry of a column list.
#define QUILL_ROW_FIELD(Type, field, sqlName, fallback) Type field;
#define QUILL_COMPANION_FIELD(Type, field, sqlName, fallback) ColumnValue<Type> field;

// The columns of `presets` in table order: the single place a column of this table is
// named. Each entry: field type in the row record, field name, SQL name, default.
#define QUILL_PRESET_COLUMNS(X)                                            \
    X(std::string, id, "id", std::nullopt)                                 \
    X(std::string, name, "name", std::nullopt)                             \
    X(std::string, definition, "definition", std::nullopt)                 \
    X(std::string, color, "color", std::string("lamp"))                    \
    X(std::string, icon, "icon", std::string("none"))                      \
    X(int64_t, createdAt, "created_at", std::nullopt)                      \
    X(int64_t, updatedAt, "updated_at", std::nullopt)                      \
    X(std::optional<int64_t>, deletedAt, "deleted_at", std::nullopt)       \
    X(std::optional<std::string>, publicSlug, "public_slug", std::nullopt) \
    X(std::optional<std::string>, groupId, "group_id", std::nullopt)       \
    X(std::optional<std::string>, groupName, "group_name", std::nullopt)   \
    X(std::optional<std::string>, source, "source", std::nullopt)          \
    X(bool, dirty, "dirty", int64_t{1})

// The columns of `sessions` in table order: the single place a column of this table is
// named. Each entry: field type in the row record, field name, SQL name, default.
#define QUILL_SESSION_COLUMNS(X)                                       \
    X(std::string, id, "id", std::nullopt)                             \
    X(std::optional<std::string>, presetId, "preset_id", std::nullopt) \
    X(std::string, presetName, "preset_name", std::nullopt)            \
    X(std::string, preset, "preset", std::nullopt)                     \
    X(double, startedAt, "started_at", std::nullopt)                   \
    X(std::string, log, "log", std::nullopt)                           \
    X(std::optional<double>, endedAt, "ended_at", std::nullopt)        \
    X(std::string, status, "status", std::nullopt)                     \
    X(std::optional<std::string>, tasks, "tasks", std::nullopt)        \
    X(std::optional<std::string>, review, "review", std::nullopt)      \
    X(int64_t, updatedAt, "updated_at", std::nullopt)                  \
    X(std::optional<int64_t>, deletedAt, "deleted_at", std::nullopt)   \
    X(bool, dirty, "dirty", int64_t{1})

// The columns of `key_values` in table order: the single place a column of this table is
// named. Each entry: field type in the row record, field name, SQL name, default.
#define QUILL_KEY_VALUE_COLUMNS(X)           \
    X(std::string, key, "key", std::nullopt) \
    X(std::string, value, "value", std::nullopt)

// The columns of `schedules` in table order: the single place a column of this table is
// named. Each entry: field type in the row record, field name, SQL name, default.
#define QUILL_SCHEDULE_COLUMNS(X)                                            \
    X(std::string, id, "id", std::nullopt)                                   \
    X(std::string, presetId, "preset_id", std::nullopt)                      \
    X(int64_t, days, "days", std::nullopt)                                   \
    X(std::optional<std::string>, date, "date", std::nullopt)                \
    X(int64_t, minute, "minute", std::nullopt)                               \
    X(std::string, start, "start", std::string("ask"))                       \
    X(std::optional<int64_t>, remindMinutes, "remind_minutes", std::nullopt) \
    X(std::optional<int64_t>, skipUntil, "skip_until", std::nullopt)         \
    X(std::optional<std::string>, groupId, "group_id", std::nullopt)         \
    X(int64_t, createdAt, "created_at", std::nullopt)                        \
    X(int64_t, updatedAt, "updated_at", std::nullopt)                        \
    X(std::optional<int64_t>, deletedAt, "deleted_at", std::nullopt)         \
    X(bool, dirty, "dirty", int64_t{1})

// The columns of `tasks` in table order: the single place a column of this table is
// named. Each entry: field type in the row record, field name, SQL name, default.
#define QUILL_TASK_COLUMNS(X)                                        \
    X(std::string, id, "id", std::nullopt)                           \
    X(std::string, presetId, "preset_id", std::nullopt)              \
    X(std::string, title, "title", std::nullopt)                     \
    X(std::optional<std::string>, period, "period", std::nullopt)    \
    X(std::optional<int64_t>, round, "round", std::nullopt)          \
    X(std::optional<int64_t>, roundTo, "round_to", std::nullopt)     \
    X(bool, every, "every", int64_t{0})                              \
    X(std::optional<int64_t>, doneAt, "done_at", std::nullopt)       \
    X(int64_t, position, "position", int64_t{0})                     \
    X(int64_t, createdAt, "created_at", std::nullopt)                \
    X(int64_t, updatedAt, "updated_at", std::nullopt)                \
    X(std::optional<int64_t>, deletedAt, "deleted_at", std::nullopt) \
    X(bool, dirty, "dirty", int64_t{1})

namespace quill::data {

// One row of `presets`, fields in column order.
struct PresetRow {
    QUILL_PRESET_COLUMNS(QUILL_ROW_FIELD)

    // One member per field, keyed by field name, null for a null field.
    Json toJson() const;
    // "PresetRow(field: value, ...)".
    std::string toString() const;
    // Combines every field in order; agrees with ==.
    size_t hash() const;
    bool operator==(const PresetRow&) const = default;
};

// The optional arguments of PresetsCompanion::insert; each absent unless given.
struct PresetsInsertOptions {
    ColumnValue<std::string> color;
    ColumnValue<std::string> icon;
    ColumnValue<std::optional<int64_t>> deletedAt;
    ColumnValue<std::optional<std::string>> publicSlug;
    ColumnValue<std::optional<std::string>> groupId;
    ColumnValue<std::optional<std::string>> groupName;
    ColumnValue<std::optional<std::string>> source;
    ColumnValue<bool> dirty;
};

// A partial row of `presets`. The plain form is an aggregate whose fields
// are all absent unless given; designated initialisers name them in column order:
//     PresetsCompanion{.updatedAt = ms, .deletedAt = ms, .dirty = true}
struct PresetsCompanion {
    QUILL_PRESET_COLUMNS(QUILL_COMPANION_FIELD)
    ColumnValue<int64_t> rowid;  // never written

    // A new row: the required columns present, the options as given.
    static PresetsCompanion insert(std::string id, std::string name, std::string definition,
                                   int64_t createdAt, int64_t updatedAt,
                                   PresetsInsertOptions options = {});
    // The present columns in table order, SQL name to value; never rowid.
    ColumnMap toColumns() const;
    // "PresetsCompanion(field: absent, field: present(value), ..., rowid: ...)".
    std::string toString() const;
    bool operator==(const PresetsCompanion&) const = default;
};

// The description of `presets`.
class PresetsTable : public TableInfo {
public:
    explicit PresetsTable(std::string alias = {});
    // The same table under another name ("excluded" for an upsert's proposed row).
    PresetsTable createAlias(std::string alias) const { return PresetsTable(std::move(alias)); }
    // The row record of one result row, each column looked up as "prefix.name"
    // with a prefix. Throws DbError when a non-nullable column reads null.
    // The row is taken by value: pass an rvalue to let its texts move.
    PresetRow map(SqlRow row, std::string_view tablePrefix = {}) const;
    using TableInfo::validateIntegrity;
    // The companion's findings, keyed by record field (empty when it may be written).
    std::vector<IntegrityFinding> validateIntegrity(const PresetsCompanion& companion,
                                                    bool isInserting) const {
        return TableInfo::validateIntegrity(companion.toColumns(), isInserting);
    }
};

// One row of `sessions`, fields in column order.
struct SessionRow {
    QUILL_SESSION_COLUMNS(QUILL_ROW_FIELD)

    // One member per field, keyed by field name, null for a null field.
    Json toJson() const;
    // "SessionRow(field: value, ...)".
    std::string toString() const;
    // Combines every field in order; agrees with ==.
    size_t hash() const;
    bool operator==(const SessionRow&) const = default;
    // A companion with every non-nullable column present and every nullable one
    // present when not null, absent when null; rowid absent.
    struct SessionsCompanion toCompanion() const;
};

// The optional arguments of SessionsCompanion::insert; each absent unless given.
struct SessionsInsertOptions {
    ColumnValue<std::optional<std::string>> presetId;
    ColumnValue<std::optional<double>> endedAt;
    ColumnValue<std::optional<int64_t>> deletedAt;
    ColumnValue<bool> dirty;
};

// A partial row of `sessions`. The plain form is an aggregate whose fields
// are all absent unless given; designated initialisers name them in column order:
//     SessionsCompanion{.updatedAt = ms, .deletedAt = ms, .dirty = true}
struct SessionsCompanion {
    QUILL_SESSION_COLUMNS(QUILL_COMPANION_FIELD)
    ColumnValue<int64_t> rowid;  // never written

    // A new row: the required columns present, the options as given.
    static SessionsCompanion insert(std::string id, std::string presetName, std::string preset,
                                    double startedAt, std::string log, std::string status,
                                    int64_t updatedAt, SessionsInsertOptions options = {});
    // The present columns in table order, SQL name to value; never rowid.
    ColumnMap toColumns() const;
    // "SessionsCompanion(field: absent, field: present(value), ..., rowid: ...)".
    std::string toString() const;
    bool operator==(const SessionsCompanion&) const = default;
    // A copy with endedAt, status and updatedAt replaced where given and dirty set
    // present with true; rowid stays absent.
    SessionsCompanion copyWith(ColumnValue<std::optional<double>> endedAt,
                               ColumnValue<std::string> status,
                               ColumnValue<int64_t> updatedAt) const;
};

// The description of `sessions`.
class SessionsTable : public TableInfo {
public:
    explicit SessionsTable(std::string alias = {});
    // The same table under another name ("excluded" for an upsert's proposed row).
    SessionsTable createAlias(std::string alias) const { return SessionsTable(std::move(alias)); }
    // The row record of one result row, each column looked up as "prefix.name"
    // with a prefix. Throws DbError when a non-nullable column reads null.
    // The row is taken by value: pass an rvalue to let its texts move.
    SessionRow map(SqlRow row, std::string_view tablePrefix = {}) const;
    using TableInfo::validateIntegrity;
    // The companion's findings, keyed by record field (empty when it may be written).
    std::vector<IntegrityFinding> validateIntegrity(const SessionsCompanion& companion,
                                                    bool isInserting) const {
        return TableInfo::validateIntegrity(companion.toColumns(), isInserting);
    }
};

// One row of `key_values`, fields in column order.
struct KeyValue {
    QUILL_KEY_VALUE_COLUMNS(QUILL_ROW_FIELD)

    // One member per field, keyed by field name, null for a null field.
    Json toJson() const;
    // "KeyValue(field: value, ...)".
    std::string toString() const;
    // Combines every field in order; agrees with ==.
    size_t hash() const;
    bool operator==(const KeyValue&) const = default;
};

// A partial row of `key_values`. The plain form is an aggregate whose fields
// are all absent unless given; designated initialisers name them in column order:
//     KeyValuesCompanion{.key = "k", .value = "v"}
struct KeyValuesCompanion {
    QUILL_KEY_VALUE_COLUMNS(QUILL_COMPANION_FIELD)
    ColumnValue<int64_t> rowid;  // never written

    // A new row: the required columns present, the options as given.
    static KeyValuesCompanion insert(std::string key, std::string value);
    // The present columns in table order, SQL name to value; never rowid.
    ColumnMap toColumns() const;
    // "KeyValuesCompanion(field: absent, field: present(value), ..., rowid: ...)".
    std::string toString() const;
    bool operator==(const KeyValuesCompanion&) const = default;
};

// The description of `key_values`.
class KeyValuesTable : public TableInfo {
public:
    explicit KeyValuesTable(std::string alias = {});
    // The same table under another name ("excluded" for an upsert's proposed row).
    KeyValuesTable createAlias(std::string alias) const { return KeyValuesTable(std::move(alias)); }
    // The row record of one result row, each column looked up as "prefix.name"
    // with a prefix. Throws DbError when a non-nullable column reads null.
    // The row is taken by value: pass an rvalue to let its texts move.
    KeyValue map(SqlRow row, std::string_view tablePrefix = {}) const;
    using TableInfo::validateIntegrity;
    // The companion's findings, keyed by record field (empty when it may be written).
    std::vector<IntegrityFinding> validateIntegrity(const KeyValuesCompanion& companion,
                                                    bool isInserting) const {
        return TableInfo::validateIntegrity(companion.toColumns(), isInserting);
    }
};

// One row of `schedules`, fields in column order.
struct ScheduleRow {
    QUILL_SCHEDULE_COLUMNS(QUILL_ROW_FIELD)

    // One member per field, keyed by field name, null for a null field.
    Json toJson() const;
    // "ScheduleRow(field: value, ...)".
    std::string toString() const;
    // Combines every field in order; agrees with ==.
    size_t hash() const;
    bool operator==(const ScheduleRow&) const = default;
    // A copy whose skipUntil is `skipUntil` (which may be null).
    ScheduleRow copyWith(std::optional<int64_t> skipUntil) const;
};

// The optional arguments of SchedulesCompanion::insert; each absent unless given.
struct SchedulesInsertOptions {
    ColumnValue<std::optional<std::string>> date;
    ColumnValue<std::string> start;
    ColumnValue<std::optional<int64_t>> remindMinutes;
    ColumnValue<std::optional<int64_t>> skipUntil;
    ColumnValue<std::optional<std::string>> groupId;
    ColumnValue<std::optional<int64_t>> deletedAt;
    ColumnValue<bool> dirty;
};

// A partial row of `schedules`. The plain form is an aggregate whose fields
// are all absent unless given; designated initialisers name them in column order:
//     SchedulesCompanion{.updatedAt = ms, .deletedAt = ms, .dirty = true}
struct SchedulesCompanion {
    QUILL_SCHEDULE_COLUMNS(QUILL_COMPANION_FIELD)
    ColumnValue<int64_t> rowid;  // never written

    // A new row: the required columns present, the options as given.
    static SchedulesCompanion insert(std::string id, std::string presetId, int64_t days,
                                     int64_t minute, int64_t createdAt, int64_t updatedAt,
                                     SchedulesInsertOptions options = {});
    // The present columns in table order, SQL name to value; never rowid.
    ColumnMap toColumns() const;
    // "SchedulesCompanion(field: absent, field: present(value), ..., rowid: ...)".
    std::string toString() const;
    bool operator==(const SchedulesCompanion&) const = default;
};

// The description of `schedules`.
class SchedulesTable : public TableInfo {
public:
    explicit SchedulesTable(std::string alias = {});
    // The same table under another name ("excluded" for an upsert's proposed row).
    SchedulesTable createAlias(std::string alias) const { return SchedulesTable(std::move(alias)); }
    // The row record of one result row, each column looked up as "prefix.name"
    // with a prefix. Throws DbError when a non-nullable column reads null.
    // The row is taken by value: pass an rvalue to let its texts move.
    ScheduleRow map(SqlRow row, std::string_view tablePrefix = {}) const;
    using TableInfo::validateIntegrity;
    // The companion's findings, keyed by record field (empty when it may be written).
    std::vector<IntegrityFinding> validateIntegrity(const SchedulesCompanion& companion,
                                                    bool isInserting) const {
        return TableInfo::validateIntegrity(companion.toColumns(), isInserting);
    }
};

// One row of `tasks`, fields in column order.
struct TaskRow {
    QUILL_TASK_COLUMNS(QUILL_ROW_FIELD)

    // One member per field, keyed by field name, null for a null field.
    Json toJson() const;
    // "TaskRow(field: value, ...)".
    std::string toString() const;
    // Combines every field in order; agrees with ==.
    size_t hash() const;
    bool operator==(const TaskRow&) const = default;
};

// The optional arguments of TasksCompanion::insert; each absent unless given.
struct TasksInsertOptions {
    ColumnValue<std::optional<std::string>> period;
    ColumnValue<std::optional<int64_t>> round;
    ColumnValue<std::optional<int64_t>> roundTo;
    ColumnValue<bool> every;
    ColumnValue<std::optional<int64_t>> doneAt;
    ColumnValue<int64_t> position;
    ColumnValue<std::optional<int64_t>> deletedAt;
    ColumnValue<bool> dirty;
};

// A partial row of `tasks`. The plain form is an aggregate whose fields
// are all absent unless given; designated initialisers name them in column order:
//     TasksCompanion{.updatedAt = ms, .deletedAt = ms, .dirty = true}
struct TasksCompanion {
    QUILL_TASK_COLUMNS(QUILL_COMPANION_FIELD)
    ColumnValue<int64_t> rowid;  // never written

    // A new row: the required columns present, the options as given.
    static TasksCompanion insert(std::string id, std::string presetId, std::string title,
                                 int64_t createdAt, int64_t updatedAt,
                                 TasksInsertOptions options = {});
    // The present columns in table order, SQL name to value; never rowid.
    ColumnMap toColumns() const;
    // "TasksCompanion(field: absent, field: present(value), ..., rowid: ...)".
    std::string toString() const;
    bool operator==(const TasksCompanion&) const = default;
};

// The description of `tasks`.
class TasksTable : public TableInfo {
public:
    explicit TasksTable(std::string alias = {});
    // The same table under another name ("excluded" for an upsert's proposed row).
    TasksTable createAlias(std::string alias) const { return TasksTable(std::move(alias)); }
    // The row record of one result row, each column looked up as "prefix.name"
    // with a prefix. Throws DbError when a non-nullable column reads null.
    // The row is taken by value: pass an rvalue to let its texts move.
    TaskRow map(SqlRow row, std::string_view tablePrefix = {}) const;
    using TableInfo::validateIntegrity;
    // The companion's findings, keyed by record field (empty when it may be written).
    std::vector<IntegrityFinding> validateIntegrity(const TasksCompanion& companion,
                                                    bool isInserting) const {
        return TableInfo::validateIntegrity(companion.toColumns(), isInserting);
    }
};

// The generated database declaration: one description per table, listed in the
// order presets, sessions, key_values, schedules, tasks (the order in which a
// fresh database creates them). Immutable; usable from any thread.
class GeneratedAppDatabase {
public:
    const PresetsTable presets;
    const SessionsTable sessions;
    const KeyValuesTable keyValues;
    const SchedulesTable schedules;
    const TasksTable tasks;

    // The five descriptions in declaration order.
    std::vector<const TableInfo*> allTables() const {
        return {&presets, &sessions, &keyValues, &schedules, &tasks};
    }
};

}  // namespace quill::data
