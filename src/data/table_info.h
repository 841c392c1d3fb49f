#pragma once

#include "data/sql_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::data {

// How a column stores its value: TEXT, INTEGER, REAL, or INTEGER holding 0 or 1.
enum class ColumnKind { text, integer, real, boolean };

// The SQL type written for a kind in a creation statement.
const char* sqlType(ColumnKind kind);

// One column of a table description.
struct ColumnInfo {
    std::string name;   // SQL name, e.g. "created_at"
    std::string field;  // record field name, e.g. "createdAt"
    ColumnKind kind = ColumnKind::text;
    bool nullable = false;
    std::optional<SqlValue> defaultValue;
    std::string tableName;  // the (aliased) name of the table the column belongs to

    // Non-nullable and without a default: an insert must give it.
    bool requiredOnInsert() const { return !nullable && !defaultValue; }
    // The check of a boolean column, e.g. CHECK ("dirty" IN (0, 1)); empty otherwise.
    std::string check() const;
    // The column's definition in a creation statement.
    std::string definition() const;
    // The column named through its table: "excluded"."name".
    std::string qualifiedName() const;
};

// A problem found by validateIntegrity, keyed by record field name.
struct IntegrityFinding {
    std::string field;
    std::string reason;
    bool operator==(const IntegrityFinding&) const = default;
};

// The description of one table: its name, columns in table order and primary key.
// The SQL layer builds every statement of a table from it, so identifiers in SQL
// text only ever come from here and always stand in double quotes. Immutable;
// usable from any thread.
class TableInfo {
public:
    struct ColumnSpec {
        std::string name;
        std::string field;
        ColumnKind kind;
        bool nullable;
        std::optional<SqlValue> defaultValue;
    };

    TableInfo(std::string name, std::vector<ColumnSpec> columns, std::string primaryKey,
              std::string alias = {});

    const std::string& actualTableName() const { return m_name; }
    // The alias when the description was made for one, else the name.
    const std::string& aliasedName() const { return m_alias.empty() ? m_name : m_alias; }
    const std::vector<ColumnInfo>& columns() const { return m_columns; }
    // The column of a record field; asserts that it exists.
    const ColumnInfo& column(std::string_view field) const;
    // The primary key's columns: `id`, or `key` for key_values.
    std::vector<const ColumnInfo*> primaryKey() const;

    // CREATE TABLE IF NOT EXISTS statement of a fresh database.
    std::string createStatement() const;

    // The quoted column names in table order, comma separated, for SELECT lists.
    std::string selectList() const;

    // Checks the present columns of a companion before a write (see ColumnMap).
    std::vector<IntegrityFinding> validateIntegrity(const ColumnMap& columns,
                                                    bool isInserting) const;

    // Insert of the present columns; on a primary-key conflict the present
    // non-key columns are set from the proposed row instead.
    std::string upsertStatement(const ColumnMap& columns) const;

    // Update of the present columns of the row whose primary key is bound last,
    // followed by `extraCondition` (constant SQL naming this table's columns).
    std::string updateByKeyStatement(const ColumnMap& columns,
                                     std::string_view extraCondition = {}) const;

    // The values of the present columns in table order: the order in which the two
    // statements above take them (the update's key value follows them).
    SqlParams bindings(const ColumnMap& columns) const;

    // The cell of `column` in `row`, looked up as "prefix.name" with a prefix.
    // Nullptr when the cell is missing or null.
    const SqlValue* cell(const SqlRow& row, const ColumnInfo& column,
                         std::string_view prefix) const;
    SqlValue* cell(SqlRow& row, const ColumnInfo& column, std::string_view prefix) const {
        return const_cast<SqlValue*>(cell(std::as_const(row), column, prefix));
    }

protected:
    std::string m_name;
    std::string m_alias;
    std::vector<ColumnInfo> m_columns;
    std::string m_primaryKey;
};

}  // namespace quill::data
