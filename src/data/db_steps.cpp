/*
 * Upgrades a database one schema version at a time, using descriptions of the tables as they stood
 * at each version. Column definitions are looked up by name and assembled into table shapes, and
 * the shapes are grouped into one schema per version. A step receives the schema of the version it
 * leads to and issues its CREATE or ALTER statements through the migrator. The runner chains steps
 * from the current version to the wanted one, with one transaction per step. Since old steps read
 * the shapes, editing an existing shape or definition changes what an old upgrade produces.
 */
#include "data/db_steps.h"

#include "data/db_error.h"
#include "data/sql_transaction.h"
#include "data/sql_value.h"

#include <cassert>
#include <map>

namespace quill::data::steps {

namespace {

// One entry serves every table and version that names the column, so a changed constraint here
// reaches all of them at once. The name must be in the map. A column whose definition differs
// between tables can't live here, which is why preset_id is built separately.
ColumnDef def(const std::string& name) {
    static const std::map<std::string, std::pair<std::string, std::string>> defs = {
        {"id", {"TEXT", "NOT NULL"}},
        {"name", {"TEXT", "NOT NULL"}},
        {"definition", {"TEXT", "NOT NULL"}},
        {"color", {"TEXT", "NOT NULL DEFAULT 'lamp'"}},
        {"icon", {"TEXT", "NOT NULL DEFAULT 'none'"}},
        {"created_at", {"INTEGER", "NOT NULL"}},
        {"updated_at", {"INTEGER", "NOT NULL"}},
        {"deleted_at", {"INTEGER", "NULL"}},
        {"public_slug", {"TEXT", "NULL"}},
        {"class_id", {"TEXT", "NULL"}},
        {"class_name", {"TEXT", "NULL"}},
        {"group_id", {"TEXT", "NULL"}},
        {"group_name", {"TEXT", "NULL"}},
        {"source", {"TEXT", "NULL"}},
        {"dirty", {"INTEGER", "NOT NULL DEFAULT 1 CHECK (dirty IN (0, 1))"}},
        {"preset_name", {"TEXT", "NOT NULL"}},
        {"preset", {"TEXT", "NOT NULL"}},
        {"started_at", {"REAL", "NOT NULL"}},
        {"log", {"TEXT", "NOT NULL"}},
        {"ended_at", {"REAL", "NULL"}},
        {"status", {"TEXT", "NOT NULL"}},
        {"tasks", {"TEXT", "NULL"}},
        {"review", {"TEXT", "NULL"}},
        {"key", {"TEXT", "NOT NULL"}},
        {"value", {"TEXT", "NOT NULL"}},
        {"days", {"INTEGER", "NOT NULL"}},
        {"date", {"TEXT", "NULL"}},
        {"minute", {"INTEGER", "NOT NULL"}},
        {"start", {"TEXT", "NOT NULL DEFAULT 'ask'"}},
        {"remind_minutes", {"INTEGER", "NULL"}},
        {"skip_until", {"INTEGER", "NULL"}},
        {"title", {"TEXT", "NOT NULL"}},
        {"period", {"TEXT", "NULL"}},
        {"round", {"INTEGER", "NULL"}},
        {"round_to", {"INTEGER", "NULL"}},
        {"every", {"INTEGER", "NOT NULL DEFAULT 0 CHECK (every IN (0, 1))"}},
        {"done_at", {"INTEGER", "NULL"}},
        {"position", {"INTEGER", "NOT NULL DEFAULT 0"}},
    };
    auto found = defs.find(name);
    assert(found != defs.end());
    return ColumnDef{name, found->second.first, found->second.second};
}

// preset_id has two definitions: nullable in sessions, required elsewhere.
ColumnDef presetId(bool nullable) {
    return ColumnDef{"preset_id", "TEXT", nullable ? "NULL" : "NOT NULL"};
}

// The order of the names becomes the column order in the CREATE statement. The primary key must be
// one of the listed names; only key_values overrides the default.
TableShape shape(std::string table, const std::vector<std::string>& names,
                 std::string primaryKey = "id") {
    TableShape out{std::move(table), {}, std::move(primaryKey)};
    for (const auto& name : names) {
        if (name == "preset_id") {
            // Reads out.table because the table parameter has already been moved from.
            out.columns.push_back(presetId(out.table == "sessions"));
        } else {
            out.columns.push_back(def(name));
        }
    }
    return out;
}

// Each shape is built once, on first call, and the returned reference stays valid until program
// exit. The number in the function name is not a schema version: shape8, for instance, first
// appears in version 5.
const TableShape& shape0() {
    static const TableShape s =
        shape("presets", {"id", "name", "definition", "color", "created_at", "updated_at",
                          "deleted_at", "public_slug", "dirty"});
    return s;
}
// Adds icon after color. A table created from this shape has it there, while one upgraded by ALTER
// TABLE gets it after dirty, so column positions can differ between databases and queries should
// go by name.
const TableShape& shape8() {
    static const TableShape s =
        shape("presets", {"id", "name", "definition", "color", "icon", "created_at", "updated_at",
                          "deleted_at", "public_slug", "dirty"});
    return s;
}
const TableShape& shape9() {
    static const TableShape s =
        shape("presets", {"id", "name", "definition", "color", "icon", "created_at", "updated_at",
                          "deleted_at", "public_slug", "class_id", "class_name", "dirty"});
    return s;
}
// Same columns in the same order as shape9, with the two class columns renamed to group.
const TableShape& shape11() {
    static const TableShape s =
        shape("presets", {"id", "name", "definition", "color", "icon", "created_at", "updated_at",
                          "deleted_at", "public_slug", "group_id", "group_name", "dirty"});
    return s;
}
const TableShape& shape13() {
    static const TableShape s = shape(
        "presets", {"id", "name", "definition", "color", "icon", "created_at", "updated_at",
                    "deleted_at", "public_slug", "group_id", "group_name", "source", "dirty"});
    return s;
}
const TableShape& shape1() {
    static const TableShape s =
        shape("sessions", {"id", "preset_id", "preset_name", "preset", "started_at", "log",
                           "ended_at", "status", "updated_at", "deleted_at", "dirty"});
    return s;
}
const TableShape& shape4() {
    static const TableShape s =
        shape("sessions", {"id", "preset_id", "preset_name", "preset", "started_at", "log",
                           "ended_at", "status", "tasks", "updated_at", "deleted_at", "dirty"});
    return s;
}
const TableShape& shape6() {
    static const TableShape s = shape(
        "sessions", {"id", "preset_id", "preset_name", "preset", "started_at", "log", "ended_at",
                     "status", "tasks", "review", "updated_at", "deleted_at", "dirty"});
    return s;
}
// The only table here keyed by something other than id, and the only one without a dirty column.
const TableShape& shape2() {
    static const TableShape s = shape("key_values", {"key", "value"}, "key");
    return s;
}
const TableShape& shape3() {
    static const TableShape s =
        shape("schedules", {"id", "preset_id", "days", "date", "minute", "start", "remind_minutes",
                            "skip_until", "created_at", "updated_at", "deleted_at", "dirty"});
    return s;
}
const TableShape& shape10() {
    static const TableShape s = shape(
        "schedules", {"id", "preset_id", "days", "date", "minute", "start", "remind_minutes",
                      "skip_until", "class_id", "created_at", "updated_at", "deleted_at", "dirty"});
    return s;
}
const TableShape& shape12() {
    static const TableShape s = shape(
        "schedules", {"id", "preset_id", "days", "date", "minute", "start", "remind_minutes",
                      "skip_until", "group_id", "created_at", "updated_at", "deleted_at", "dirty"});
    return s;
}
const TableShape& shape5() {
    static const TableShape s =
        shape("tasks", {"id", "preset_id", "title", "round", "every", "done_at", "position",
                        "created_at", "updated_at", "deleted_at", "dirty"});
    return s;
}
// Both additions to shape5, period and round_to, are nullable, so rows that exist before the
// upgrade simply hold NULL in them.
const TableShape& shape7() {
    static const TableShape s =
        shape("tasks", {"id", "preset_id", "title", "period", "round", "round_to", "every",
                        "done_at", "position", "created_at", "updated_at", "deleted_at", "dirty"});
    return s;
}

}  // namespace

// The name must belong to this shape. The result refers into the columns list, so it must not
// outlive the shape.
const ColumnDef& TableShape::column(std::string_view name) const {
    for (const auto& column : columns) {
        if (column.name == name) return column;
    }
    assert(false && "unknown column of a frozen shape");
    return columns.front();
}

// For key_values this yields, identifier quoting aside, CREATE TABLE IF NOT EXISTS key_values (key
// TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(key)); and an existing table of that name is
// left as it is, even if its columns differ.
std::string TableShape::createStatement() const {
    std::string out = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(table) + " (";
    for (const auto& column : columns) {
        // Each column can end in a comma because the PRIMARY KEY clause always follows. Type and
        // constraint go in as raw SQL; only names are quoted.
        out += quoteIdentifier(column.name) + " " + column.type + " " + column.constraint + ", ";
    }
    // Tables made by a step declare the key without quotes; key_values quotes it.
    out += primaryKey == "id" ? std::string("PRIMARY KEY(id)")
                              : "PRIMARY KEY(" + quoteIdentifier(primaryKey) + ")";
    return out + ");";
}

// The table must exist at this version. Use has() first when that is uncertain, above all for the
// empty schema that schemaAt() returns for an unknown version.
const TableShape& VersionedSchema::table(std::string_view name) const {
    for (const auto& shape : tables) {
        if (shape.table == name) return shape;
    }
    assert(false && "table missing at this version");
    return tables.front();
}

bool VersionedSchema::has(std::string_view name) const {
    for (const auto& shape : tables) {
        if (shape.table == name) return true;
    }
    return false;
}

// Versions 6 and 7 have no entry, matching the step that goes from 5 straight to 8. A version not
// listed gives a schema numbered 0 with no tables.
const VersionedSchema& schemaAt(int version) {
    static const std::map<int, VersionedSchema> schemas = {
        {1, {1, {shape0(), shape1(), shape2()}}},
        {2, {2, {shape0(), shape1(), shape2(), shape3()}}},
        {3, {3, {shape0(), shape4(), shape2(), shape3(), shape5()}}},
        {4, {4, {shape0(), shape6(), shape2(), shape3(), shape7()}}},
        {5, {5, {shape8(), shape6(), shape2(), shape3(), shape7()}}},
        {8, {8, {shape9(), shape6(), shape2(), shape10(), shape7()}}},
        {9, {9, {shape11(), shape6(), shape2(), shape12(), shape7()}}},
        {10, {10, {shape13(), shape6(), shape2(), shape12(), shape7()}}},
    };
    static const VersionedSchema none{0, {}};
    auto found = schemas.find(version);
    return found == schemas.end() ? none : found->second;
}

void Migrator::createTable(const TableShape& shape) {
    m_connection.execute(shape.createStatement());
}

// The shape supplies only the table name. A column added to a table with rows must be nullable or
// carry a default, as icon does, because existing rows need a value for it.
void Migrator::addColumn(const TableShape& shape, const ColumnDef& column) {
    m_connection.execute("ALTER TABLE " + quoteIdentifier(shape.table) + " ADD COLUMN " +
                         quoteIdentifier(column.name) + " " + column.type + " " +
                         column.constraint);
}

// Renaming keeps the stored values, which dropping and adding a column would lose.
void Migrator::renameColumn(const TableShape& shape, std::string_view from, std::string_view to) {
    m_connection.execute("ALTER TABLE " + quoteIdentifier(shape.table) + " RENAME COLUMN " +
                         quoteIdentifier(from) + " TO " + quoteIdentifier(to));
}

// The steps form the chain 1, 2, 3, 4, 5, 8, 9, 10. A new step also needs an entry for its target
// version in schemaAt(), or its table lookups will find nothing.
const std::vector<Step>& allSteps() {
    static const std::vector<Step> steps = {
        {1, 2, [](Migrator& m, const VersionedSchema& s) { m.createTable(s.table("schedules")); }},
        {2, 3,
         [](Migrator& m, const VersionedSchema& s) {
             // The schema is the one at version 3, so tasks is created without period and
             // round_to. Taking a later shape would make the next step fail on columns that
             // already exist.
             m.createTable(s.table("tasks"));
             m.addColumn(s.table("sessions"), s.table("sessions").column("tasks"));
         }},
        {3, 4,
         [](Migrator& m, const VersionedSchema& s) {
             m.addColumn(s.table("tasks"), s.table("tasks").column("period"));
             m.addColumn(s.table("tasks"), s.table("tasks").column("round_to"));
             m.addColumn(s.table("sessions"), s.table("sessions").column("review"));
         }},
        {4, 5,
         [](Migrator& m, const VersionedSchema& s) {
             m.addColumn(s.table("presets"), s.table("presets").column("icon"));
         }},
        {5, 8,
         [](Migrator& m, const VersionedSchema& s) {
             m.addColumn(s.table("presets"), s.table("presets").column("class_id"));
             m.addColumn(s.table("presets"), s.table("presets").column("class_name"));
             m.addColumn(s.table("schedules"), s.table("schedules").column("class_id"));
         }},
        {8, 9,
         [](Migrator& m, const VersionedSchema& s) {
             // The old names are written as literals because the version 9 schema passed in no
             // longer contains them.
             m.renameColumn(s.table("presets"), "class_id", "group_id");
             m.renameColumn(s.table("presets"), "class_name", "group_name");
             m.renameColumn(s.table("schedules"), "class_id", "group_id");
         }},
        {9, 10,
         [](Migrator& m, const VersionedSchema& s) {
             m.addColumn(s.table("presets"), s.table("presets").column("source"));
         }},
    };
    return steps;
}

// Runs the first step that starts at the given version and returns the version it reaches. It
// neither opens a transaction nor records the new version; both are left to the caller.
int migrationSteps(int from, Migrator& migrator, const std::vector<Step>& steps) {
    for (const auto& step : steps) {
        if (step.from == from) {
            step.run(migrator, schemaAt(step.to));
            return step.to;
        }
    }
    throw DbError(DbError::Kind::invalidArgument, "Unknown migration from " + std::to_string(from));
}

// The returned function owns its copy of the list. Going from 5 to 10 runs 5 to 8, 8 to 9 and 9 to
// 10 in three transactions, so a failure in the last leaves the database at version 9, ready to
// resume. With from at or above to it does nothing. Steps are never split: a target of 6 from 5
// ends at 8. Each step must lead to a higher version, or the loop would not end.
Upgrade stepByStep(std::vector<Step> steps) {
    return [steps = std::move(steps)](SqlConnection& connection, int from, int to) {
        int version = from;
        while (version < to) {
            // migrationSteps() would throw the same error, but only once the transaction below is
            // open.
            bool known = false;
            for (const auto& step : steps) known = known || step.from == version;
            if (!known) {
                // Refused before any lock is taken, so even a read-only file says why.
                throw DbError(DbError::Kind::invalidArgument,
                              "Unknown migration from " + std::to_string(version));
            }
            Migrator migrator(connection);
            SqlTransaction transaction(connection);
            int target = migrationSteps(version, migrator, steps);
            // Set inside the transaction so that the table changes and the version number are
            // committed together. Otherwise an interruption between them could make the next run
            // repeat a step, and adding the same column twice fails.
            connection.setUserVersion(target);
            transaction.commit();
            version = target;
        }
    };
}

}  // namespace quill::data::steps
