#pragma once

#include "data/db_error.h"
#include "data/sql_connection.h"
#include "data/table_info.h"

#include <string>
#include <vector>

// How a companion (a partial row) is written, shared by the store's operations.
// Worker thread only: the connection is the worker's.
namespace quill::data::detail {

// The error of a companion that may not be written.
inline DbError invalidData(const std::vector<IntegrityFinding>& findings,
                           const std::string& companion) {
    std::string message = "Invalid data: ";
    for (size_t i = 0; i < findings.size(); ++i) {
        if (i > 0) message += "; ";
        message += findings[i].field + ": " + findings[i].reason;
    }
    return DbError(DbError::Kind::invalidData, message + ". In " + companion);
}

// Writes the companion as a new row (`exists` false: every required column must be
// present) or into the stored row with its key (only the present columns change),
// after checking it.
template <class Table, class Companion>
void writeRow(SqlConnection& c, const Table& table, const Companion& companion, bool exists) {
    ColumnMap columns = companion.toColumns();
    auto findings = table.validateIntegrity(columns, !exists);
    if (!findings.empty()) throw invalidData(findings, companion.toString());
    if (!exists) {
        c.write(table.upsertStatement(columns), table.bindings(columns), table.actualTableName());
        return;
    }
    const std::string& keyName = table.primaryKey().front()->name;
    SqlParams key;
    ColumnMap changed;
    for (auto& entry : columns) {
        if (entry.first == keyName) {
            key.push_back(entry.second);
        } else {
            changed.push_back(std::move(entry));
        }
    }
    if (changed.empty() || key.empty()) return;
    SqlParams bound = table.bindings(changed);
    bound.push_back(std::move(key.front()));
    c.write(table.updateByKeyStatement(changed), bound, table.actualTableName());
}

// Whether a row with the companion's key is stored, deleted or not.
template <class Table>
bool rowExists(SqlConnection& c, const Table& table, const ColumnMap& columns) {
    const std::string& keyName = table.primaryKey().front()->name;
    for (const auto& entry : columns) {
        if (entry.first != keyName) continue;
        return !c.query("SELECT 1 FROM " + quoteIdentifier(table.actualTableName()) + " WHERE " +
                            quoteIdentifier(keyName) + " = ?",
                        {entry.second})
                    .empty();
    }
    return false;
}

// Inserts the companion's row, or updates only its present columns in the stored
// row with its key (the absent ones keep their value).
template <class Table, class Companion>
void upsertRow(SqlConnection& c, const Table& table, const Companion& companion) {
    writeRow(c, table, companion, rowExists(c, table, companion.toColumns()));
}

}  // namespace quill::data::detail
