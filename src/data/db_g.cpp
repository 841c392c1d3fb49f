/*
 * Turns the column lists of the store's tables into the working code of their row records,
 * companions and table descriptions. One expansion per table walks its list to write a row as
 * JSON, text and hash, to collect a companion's present columns, to describe the columns and to
 * read a result row into a record. The overloads ahead of the macros choose the treatment of a
 * field from its C++ type. One list drives both the description and the reader, so the two agree
 * on column order. The insert functions at the end are written by hand and do not follow the
 * lists.
 */
#include "data/db_g.h"

#include "data/db_error.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace quill::data {

namespace {

void combine(size_t& seed, size_t value) {
    // The seed's own shifted bits enter the sum, so the result depends on the order of the fields.
    // The constant makes a value that hashes to 0 still change a seed of 0.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// std::hash gives equal values equal hashes, 0.0 and -0.0 included, which keeps a row's hash in
// step with its defaulted ==.
template <class T>
size_t hashOf(const T& value) {
    return std::hash<T>{}(value);
}

// Overload resolution prefers this more specialised template for std::optional fields. A null
// contributes a fixed value instead of being skipped, so it still takes its place in the sequence
// of combine steps.
template <class T>
size_t hashOf(const std::optional<T>& value) {
    return value ? std::hash<T>{}(*value) : 0x51ed270b;
}

// Texts appear unquoted and unescaped, so a text holding "null" looks the same as a null field and
// the listing cannot be parsed back.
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
// Has to stand after the plain overloads: the call on *value finds them by ordinary lookup, since
// std::string and the arithmetic types bring in no names from this namespace at instantiation.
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
// A null field keeps its key in the object with a JSON null. The explicit Json(nullptr) gives both
// branches of the conditional the same type.
template <class T>
Json jsonOf(const std::optional<T>& value) {
    return value ? jsonOf(*value) : Json(nullptr);
}

// Leaves sqliteCode at its default 0, so isLocked() and isReadOnly() are both false for this error
// although its kind is sqlite. [[noreturn]] tells the compiler that required() never goes on to
// dereference the null cell.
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
        // Only a cell that already holds a string can give its buffer away; other contents go
        // through readText. After the move the cell's text is unspecified, so a column must not be
        // read from the same row again.
        if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
        return readText(value);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return readInteger(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return readReal(value);
    } else {
        // The last branch takes whatever type is left, which is bool for the present column lists.
        // A new stored type needs its own branch here and in columnSpec.
        return readBoolean(value);
    }
}

template <class T>
T required(const TableInfo& table, SqlRow& row, const ColumnInfo& column, std::string_view prefix) {
    SqlValue* value = table.cell(row, column, prefix);
    // A null pointer from cell() counts as a null value. Here it ends the reading of the whole
    // row, while nullable() turns the same pointer into std::nullopt.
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
    // Absent and null part ways here: an absent column gets no entry, so a write made from the map
    // does not mention it, while a present null is added as a value and can clear a stored one.
    if (value.present()) map.emplace_back(name, toSqlValue(value.value()));
}

// Splits a field type into its nullability and the type actually stored: std::optional<double>
// gives true and double, plain double gives false and double.
template <class T>
struct IsNullable : std::false_type {
    using Stored = T;
};
template <class T>
struct IsNullable<std::optional<T>> : std::true_type {
    using Stored = T;
};

// The description of one column from its record field's type: the kind follows the
// stored type, and a std::optional field is a nullable column.
template <class T>
TableInfo::ColumnSpec columnSpec(const char* name, const char* field,
                                 std::optional<SqlValue> fallback) {
    using Stored = typename IsNullable<T>::Stored;
    // Text is the starting value, not a checked case: a stored type that matches none of the
    // branches below would be described as text without a compile error.
    ColumnKind kind = ColumnKind::text;
    if constexpr (std::is_same_v<Stored, int64_t>) {
        kind = ColumnKind::integer;
    } else if constexpr (std::is_same_v<Stored, double>) {
        kind = ColumnKind::real;
    } else if constexpr (std::is_same_v<Stored, bool>) {
        kind = ColumnKind::boolean;
    }
    return {name, field, kind, IsNullable<T>::value, std::move(fallback)};
}

// Reads one record field: a nullable column may read null, any other may not.
template <class T>
T readField(const TableInfo& table, SqlRow& row, const ColumnInfo& column,
            std::string_view prefix) {
    // The stored type, not the std::optional around it, is passed on, because readAs compares
    // against the bare types. T = std::optional<int64_t> thus calls nullable<int64_t>, and T =
    // int64_t calls required<int64_t>.
    if constexpr (IsNullable<T>::value) {
        return nullable<typename IsNullable<T>::Stored>(table, row, column, prefix);
    } else {
        return required<T>(table, row, column, prefix);
    }
}

// Sets a companion's column from a record field: a null nullable field stays absent.
template <class T>
void presentUnlessNull(ColumnValue<T>& into, const T& value) {
    // The null test must stay behind if constexpr. A plain std::string has no operator!, and for a
    // bool or an integer the test would compile but drop false and 0, so a row with dirty = false
    // would lose that column.
    if constexpr (IsNullable<T>::value) {
        if (!value) return;
    }
    into = value;
}

// Builds "Type(field: value, field: value)".
class Listing {
public:
    // For example, Listing("KeyValue") given key "k" and value "v" closes as "KeyValue(key: k,
    // value: v)".
    explicit Listing(std::string_view type) : m_out(type) { m_out += '('; }
    void add(std::string_view field, const std::string& value) {
        if (!m_first) m_out += ", ";
        m_first = false;
        m_out += field;
        m_out += ": ";
        m_out += value;
    }
    // Callable only on an rvalue, because it moves the buffer out and leaves the listing spent;
    // callers write std::move(listing).close().
    std::string close() && {
        m_out += ')';
        return std::move(m_out);
    }

private:
    std::string m_out;
    // True until the first add(), so that the separator goes between entries and not in front of
    // the first.
    bool m_first = true;
};

// The per-column pieces of the table code, one use per entry of a column list.
#define QUILL_JSON_FIELD(Type, field, sqlName, fallback) out[#field] = jsonOf(field);
#define QUILL_SHOW_FIELD(Type, field, sqlName, fallback) listing.add(#field, shown(field));
#define QUILL_HASH_FIELD(Type, field, sqlName, fallback) combine(seed, hashOf(field));
#define QUILL_ADD_COLUMN(Type, field, sqlName, fallback) addColumn(map, sqlName, field);
#define QUILL_SHOW_COLUMN(Type, field, sqlName, fallback) listing.add(#field, field.toString());
// The trailing comma separates the entries of the braced list in the table constructor, where one
// after the last entry is allowed. Type and fallback are macro arguments, so a column list entry
// must not contain a comma outside parentheses, as a two-parameter template type would.
#define QUILL_COLUMN_SPEC(Type, field, sqlName, fallback) \
    columnSpec<Type>(sqlName, #field, fallback),
// Columns are found by position: the n-th entry of the list takes m_columns[n], which holds
// because the constructor filled m_columns from the same list. Each expansion is a statement of
// its own, so the increments run in list order.
#define QUILL_READ_FIELD(Type, field, sqlName, fallback) \
    out.field = readField<Type>(*this, row, m_columns[index++], tablePrefix);
// Expects a local named companion at the place of use. It is not part of QUILL_TABLE_CODE;
// SessionRow::toCompanion expands it directly.
#define QUILL_COMPANION_OF_FIELD(Type, field, sqlName, fallback) \
    presentUnlessNull(companion.field, field);

// The code every table shares, generated from its column list: the row record's
// toJson, toString and hash, the companion's toColumns and toString, and the
// table description's constructor and row reader.
#define QUILL_TABLE_CODE(COLUMNS, Row, Companion, Table, tableName, primaryKey)               \
    Json Row::toJson() const {                                                                \
        Json out = Json::object();                                                            \
        COLUMNS(QUILL_JSON_FIELD)                                                             \
        return out;                                                                           \
    }                                                                                         \
    std::string Row::toString() const {                                                       \
        Listing listing(#Row);                                                                \
        COLUMNS(QUILL_SHOW_FIELD)                                                             \
        return std::move(listing).close();                                                    \
    }                                                                                         \
    size_t Row::hash() const {                                                                \
        size_t seed = 0;                                                                      \
        COLUMNS(QUILL_HASH_FIELD)                                                             \
        return seed;                                                                          \
    }                                                                                         \
    ColumnMap Companion::toColumns() const {                                                  \
        ColumnMap map;                                                                        \
        COLUMNS(QUILL_ADD_COLUMN)                                                             \
        return map;                                                                           \
    }                                                                                         \
    std::string Companion::toString() const {                                                 \
        Listing listing(#Companion);                                                          \
        COLUMNS(QUILL_SHOW_COLUMN)                                                            \
        listing.add("rowid", rowid.toString());                                               \
        return std::move(listing).close();                                                    \
    }                                                                                         \
    Table::Table(std::string alias)                                                           \
        : TableInfo(tableName, {COLUMNS(QUILL_COLUMN_SPEC)}, primaryKey, std::move(alias)) {} \
    Row Table::map(SqlRow row, std::string_view tablePrefix) const {                          \
        Row out;                                                                              \
        size_t index = 0;                                                                     \
        COLUMNS(QUILL_READ_FIELD)                                                             \
        return out;                                                                           \
    }

}  // namespace

// The expansions stand outside the unnamed namespace because they define members of types declared
// in quill::data. A column added to a list reaches the members generated here without further
// edits. The last argument is the primary key, which is "key" for key_values and "id" for the
// other tables.
QUILL_TABLE_CODE(QUILL_PRESET_COLUMNS, PresetRow, PresetsCompanion, PresetsTable, "presets", "id")
QUILL_TABLE_CODE(QUILL_SESSION_COLUMNS, SessionRow, SessionsCompanion, SessionsTable, "sessions",
                 "id")
QUILL_TABLE_CODE(QUILL_KEY_VALUE_COLUMNS, KeyValue, KeyValuesCompanion, KeyValuesTable,
                 "key_values", "key")
QUILL_TABLE_CODE(QUILL_SCHEDULE_COLUMNS, ScheduleRow, SchedulesCompanion, SchedulesTable,
                 "schedules", "id")
QUILL_TABLE_CODE(QUILL_TASK_COLUMNS, TaskRow, TasksCompanion, TasksTable, "tasks", "id")

// ---- the parts that differ per table ----

PresetsCompanion PresetsCompanion::insert(std::string id, std::string name, std::string definition,
                                          int64_t createdAt, int64_t updatedAt,
                                          PresetsInsertOptions options) {
    // Assigning a plain argument makes its column present, even for an empty text or 0. The
    // options are ColumnValues already, so one that was not given stays absent: without
    // options.color, toColumns() has no "color" entry.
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

SessionsCompanion SessionRow::toCompanion() const {
    SessionsCompanion companion;
    // A null endedAt comes out absent, not as a present null. Saving the result over an existing
    // row therefore does not clear an ended_at stored there; that takes a companion whose endedAt
    // is set to a present null. rowid is not in the column list and stays absent.
    QUILL_SESSION_COLUMNS(QUILL_COMPANION_OF_FIELD)
    return companion;
}

SessionsCompanion SessionsCompanion::insert(std::string id, std::string presetName,
                                            std::string preset, double startedAt, std::string log,
                                            std::string status, int64_t updatedAt,
                                            SessionsInsertOptions options) {
    // tasks and review have neither a parameter nor an option, so both stay absent in the result;
    // a caller that has them sets the fields on the returned companion.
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

SessionsCompanion SessionsCompanion::copyWith(ColumnValue<std::optional<double>> endedAt,
                                              ColumnValue<std::string> status,
                                              ColumnValue<int64_t> updatedAt) const {
    SessionsCompanion copy = *this;
    // Presence decides, not the value: an absent argument keeps what was copied, while a present
    // null replaces an earlier end time with null.
    if (endedAt.present()) copy.endedAt = std::move(endedAt);
    if (status.present()) copy.status = std::move(status);
    if (updatedAt.present()) copy.updatedAt = std::move(updatedAt);
    // Set even when the copied companion carried false, so that the changed session counts as a
    // local change and the dirty mark is written with it.
    copy.dirty = true;
    copy.rowid = {};
    return copy;
}

KeyValuesCompanion KeyValuesCompanion::insert(std::string key, std::string value) {
    KeyValuesCompanion companion;
    companion.key = std::move(key);
    companion.value = std::move(value);
    return companion;
}

// Takes a plain std::optional, so there is no way to say "keep": std::nullopt clears skipUntil.
// updatedAt and dirty are copied as they are, and a caller that stores the change has to set them
// itself.
ScheduleRow ScheduleRow::copyWith(std::optional<int64_t> skipUntil) const {
    ScheduleRow copy = *this;
    copy.skipUntil = skipUntil;
    return copy;
}

SchedulesCompanion SchedulesCompanion::insert(std::string id, std::string presetId, int64_t days,
                                              int64_t minute, int64_t createdAt, int64_t updatedAt,
                                              SchedulesInsertOptions options) {
    // The order of these assignments has no effect on a write, since toColumns() walks the column
    // list. Leaving out options.start keeps "start" out of the columns, whereas days and minute
    // are always present.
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

TasksCompanion TasksCompanion::insert(std::string id, std::string presetId, std::string title,
                                      int64_t createdAt, int64_t updatedAt,
                                      TasksInsertOptions options) {
    // every and position are not nullable, yet they may stay absent here because their column
    // entries carry a default of 0; period, round, roundTo and doneAt are nullable and need none.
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

}  // namespace quill::data
