/*
 * Turns a table's description into SQL text and matches companions and result rows against it. The
 * statement builders and bindings() walk the columns in table order, never in the order of the
 * given map, so placeholders and bound values line up as long as both get the same map. Maps are
 * matched by SQL name, while column() takes the record field name. Nothing here runs SQL or
 * changes the description after construction.
 */
#include "data/table_info.h"

#include <cassert>
#include <functional>

namespace quill::data {

const char* sqlType(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::text:
            return "TEXT";
        case ColumnKind::integer:
            return "INTEGER";
        case ColumnKind::real:
            return "REAL";
        case ColumnKind::boolean:
            return "INTEGER";
    }
    // Reached only by a value outside the listed kinds.
    return "TEXT";
}

// SQL accepts a CHECK whose result is null, so this does not forbid a null; that is left to the
// NOT NULL of the definition.
std::string ColumnInfo::check() const {
    if (kind != ColumnKind::boolean) return {};
    return "CHECK (" + quoteIdentifier(name) + " IN (0, 1))";
}

// A non-nullable boolean named dirty with a default of 0 gives "dirty" INTEGER NOT NULL DEFAULT 0
// CHECK ("dirty" IN (0, 1)).
std::string ColumnInfo::definition() const {
    std::string out = quoteIdentifier(name) + " " + sqlType(kind);
    out += nullable ? " NULL" : " NOT NULL";
    if (defaultValue) out += " DEFAULT " + sqlLiteral(*defaultValue);
    if (kind == ColumnKind::boolean) out += " " + check();
    return out;
}

std::string ColumnInfo::qualifiedName() const {
    return quoteIdentifier(tableName) + "." + quoteIdentifier(name);
}

TableInfo::TableInfo(std::string name, std::vector<ColumnSpec> columns, std::string primaryKey,
                     std::string alias)
    : m_name(std::move(name)), m_alias(std::move(alias)), m_primaryKey(std::move(primaryKey)) {
    m_columns.reserve(columns.size());
    for (auto& given : columns) {
        // aliasedName() reads m_name and m_alias, which the initialiser list has already set; each
        // column keeps its own copy of that name for qualifiedName().
        m_columns.push_back(ColumnInfo{std::move(given.name), std::move(given.field), given.kind,
                                       given.nullable, std::move(given.defaultValue),
                                       aliasedName()});
    }
}

// A linear search by record field name. With assertions compiled out an unknown field yields the
// first column, so callers must pass a field the table has.
const ColumnInfo& TableInfo::column(std::string_view field) const {
    for (const auto& column : m_columns) {
        if (column.field == field) return column;
    }
    assert(false && "unknown record field");
    return m_columns.front();
}

// The pointers lead into m_columns and are valid only while this object lives. The key is matched
// by SQL name, and the answer is empty when no column bears it.
std::vector<const ColumnInfo*> TableInfo::primaryKey() const {
    std::vector<const ColumnInfo*> key;
    for (const auto& column : m_columns) {
        if (column.name == m_primaryKey) key.push_back(&column);
    }
    return key;
}

std::string TableInfo::createStatement() const {
    std::string out = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(m_name) + " (";
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (i > 0) out += ", ";
        out += m_columns[i].definition();
    }
    out += ", PRIMARY KEY (" + quoteIdentifier(m_primaryKey) + "));";
    return out;
}

// Selecting in table order puts each cell at its column's index, the position that cell() tries
// first.
std::string TableInfo::selectList() const {
    std::string out;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoteIdentifier(m_columns[i].name);
    }
    return out;
}

// Checks both ways: each column against the map, then each given name against the columns. An
// absent column matters only on insert, and only without a default; an explicit null in a
// non-nullable column is reported on updates too, default or not.
std::vector<IntegrityFinding> TableInfo::validateIntegrity(const ColumnMap& columns,
                                                           bool isInserting) const {
    std::vector<IntegrityFinding> findings;
    for (const auto& column : m_columns) {
        const SqlValue* given = nullptr;
        for (const auto& [name, value] : columns) {
            if (name == column.name) given = &value;
        }
        if (given) {
            if (isNull(*given) && !column.nullable) {
                findings.push_back({column.field, "this column takes no null"});
            }
        } else if (isInserting && column.requiredOnInsert()) {
            findings.push_back({column.field, "this value is required, but missing"});
        }
    }
    // A name that is no column of this table can never be written.
    for (const auto& [name, value] : columns) {
        // Reported under the given SQL name, as there is no record field to name. The statement
        // builders skip such a name silently, so this check is what brings it to light.
        bool known = false;
        for (const auto& column : m_columns) known = known || column.name == name;
        if (!known) findings.push_back({name, "no such column"});
    }
    return findings;
}

// For id and name in a table t keyed by id: INSERT INTO "t" ("id", "name") VALUES (?, ?) ON
// CONFLICT ("id") DO UPDATE SET "name" = "excluded"."name".
std::string TableInfo::upsertStatement(const ColumnMap& columns) const {
    std::string names;
    std::string marks;
    std::string updates;
    for (const auto& column : m_columns) {
        bool present = false;
        for (const auto& entry : columns) present = present || entry.first == column.name;
        if (!present) continue;
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += quoteIdentifier(column.name);
        marks += "?";
        // The key is inserted but not updated, since on a conflict it is equal already. With the
        // key as the only column there is nothing to set, and the statement ends in DO NOTHING.
        if (column.name == m_primaryKey) continue;
        if (!updates.empty()) updates += ", ";
        // The proposed row of the insert is the table aliased as "excluded".
        ColumnInfo proposed = column;
        proposed.tableName = "excluded";
        updates += quoteIdentifier(column.name) + " = " + proposed.qualifiedName();
    }
    std::string out = "INSERT INTO " + quoteIdentifier(m_name) + " (" + names + ") VALUES (" +
                      marks + ") ON CONFLICT (" + quoteIdentifier(m_primaryKey) + ") DO ";
    out += updates.empty() ? "NOTHING" : "UPDATE SET " + updates;
    return out;
}

// Parameters go in the order of the text: the set values, the key, then those of the extra
// condition. At least one given name must be a column of the table, or the SET list is empty.
std::string TableInfo::updateByKeyStatement(const ColumnMap& columns,
                                            std::string_view extraCondition) const {
    std::string assignments;
    for (const auto& column : m_columns) {
        bool present = false;
        for (const auto& entry : columns) present = present || entry.first == column.name;
        if (!present) continue;
        if (!assignments.empty()) assignments += ", ";
        assignments += quoteIdentifier(column.name) + " = ?";
    }
    std::string out = "UPDATE " + quoteIdentifier(m_name) + " SET " + assignments + " WHERE " +
                      quoteIdentifier(m_primaryKey) + " = ?";
    if (!extraCondition.empty()) {
        out += " AND ";
        out += extraCondition;
    }
    return out;
}

// For columns id, name, dirty and a map holding dirty = 0 and id = "a", the result is "a", 0:
// table order, with no slot for the absent name.
SqlParams TableInfo::bindings(const ColumnMap& columns) const {
    SqlParams params;
    for (const auto& column : m_columns) {
        for (const auto& entry : columns) {
            if (entry.first == column.name) {
                params.push_back(entry.second);
                break;
            }
        }
    }
    return params;
}

const SqlValue* TableInfo::cell(const SqlRow& row, const ColumnInfo& column,
                                std::string_view prefix) const {
    const SqlValue* value = nullptr;
    // Columns of a description are stored in table order, so the column's position is
    // the likely position of its cell.
    std::less<const ColumnInfo*> before;
    const ColumnInfo* first = m_columns.data();
    // The fourth column gets hint 3, while a column object from outside this table's array gets 0.
    // std::less is used because it orders unrelated pointers consistently, which the built-in
    // comparison does not promise.
    size_t hint = !before(&column, first) && before(&column, first + m_columns.size())
                      ? static_cast<size_t>(&column - first)
                      : 0;
    if (prefix.empty()) {
        value = row.find(column.name, hint);
    } else {
        std::string name(prefix);
        name += ".";
        name += column.name;
        value = row.find(name, hint);
    }
    // A missing cell and a null one look the same to the caller.
    if (!value || isNull(*value)) return nullptr;
    return value;
}

}  // namespace quill::data
