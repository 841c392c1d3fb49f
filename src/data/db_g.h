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
namespace quill::data {

// One row of `presets`, fields in column order.
struct PresetRow {
    std::string id;
    std::string name;
    std::string definition;
    std::string color;
    std::string icon;
    int64_t createdAt;
    int64_t updatedAt;
    std::optional<int64_t> deletedAt;
    std::optional<std::string> publicSlug;
    std::optional<std::string> groupId;
    std::optional<std::string> groupName;
    std::optional<std::string> source;
    bool dirty;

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
    ColumnValue<std::string> id;
    ColumnValue<std::string> name;
    ColumnValue<std::string> definition;
    ColumnValue<std::string> color;
    ColumnValue<std::string> icon;
    ColumnValue<int64_t> createdAt;
    ColumnValue<int64_t> updatedAt;
    ColumnValue<std::optional<int64_t>> deletedAt;
    ColumnValue<std::optional<std::string>> publicSlug;
    ColumnValue<std::optional<std::string>> groupId;
    ColumnValue<std::optional<std::string>> groupName;
    ColumnValue<std::optional<std::string>> source;
    ColumnValue<bool> dirty;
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
    std::string id;
    std::optional<std::string> presetId;
    std::string presetName;
    std::string preset;
    double startedAt;
    std::string log;
    std::optional<double> endedAt;
    std::string status;
    std::optional<std::string> tasks;
    std::optional<std::string> review;
    int64_t updatedAt;
    std::optional<int64_t> deletedAt;
    bool dirty;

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
    ColumnValue<std::string> id;
    ColumnValue<std::optional<std::string>> presetId;
    ColumnValue<std::string> presetName;
    ColumnValue<std::string> preset;
    ColumnValue<double> startedAt;
    ColumnValue<std::string> log;
    ColumnValue<std::optional<double>> endedAt;
    ColumnValue<std::string> status;
    ColumnValue<std::optional<std::string>> tasks;
    ColumnValue<std::optional<std::string>> review;
    ColumnValue<int64_t> updatedAt;
    ColumnValue<std::optional<int64_t>> deletedAt;
    ColumnValue<bool> dirty;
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
    std::string key;
    std::string value;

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
    ColumnValue<std::string> key;
    ColumnValue<std::string> value;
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
    std::string id;
    std::string presetId;
    int64_t days;
    std::optional<std::string> date;
    int64_t minute;
    std::string start;
    std::optional<int64_t> remindMinutes;
    std::optional<int64_t> skipUntil;
    std::optional<std::string> groupId;
    int64_t createdAt;
    int64_t updatedAt;
    std::optional<int64_t> deletedAt;
    bool dirty;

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
    ColumnValue<std::string> id;
    ColumnValue<std::string> presetId;
    ColumnValue<int64_t> days;
    ColumnValue<std::optional<std::string>> date;
    ColumnValue<int64_t> minute;
    ColumnValue<std::string> start;
    ColumnValue<std::optional<int64_t>> remindMinutes;
    ColumnValue<std::optional<int64_t>> skipUntil;
    ColumnValue<std::optional<std::string>> groupId;
    ColumnValue<int64_t> createdAt;
    ColumnValue<int64_t> updatedAt;
    ColumnValue<std::optional<int64_t>> deletedAt;
    ColumnValue<bool> dirty;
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
    std::string id;
    std::string presetId;
    std::string title;
    std::optional<std::string> period;
    std::optional<int64_t> round;
    std::optional<int64_t> roundTo;
    bool every;
    std::optional<int64_t> doneAt;
    int64_t position;
    int64_t createdAt;
    int64_t updatedAt;
    std::optional<int64_t> deletedAt;
    bool dirty;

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
    ColumnValue<std::string> id;
    ColumnValue<std::string> presetId;
    ColumnValue<std::string> title;
    ColumnValue<std::optional<std::string>> period;
    ColumnValue<std::optional<int64_t>> round;
    ColumnValue<std::optional<int64_t>> roundTo;
    ColumnValue<bool> every;
    ColumnValue<std::optional<int64_t>> doneAt;
    ColumnValue<int64_t> position;
    ColumnValue<int64_t> createdAt;
    ColumnValue<int64_t> updatedAt;
    ColumnValue<std::optional<int64_t>> deletedAt;
    ColumnValue<bool> dirty;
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
