#pragma once

#include "data/sql_connection.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The frozen table shapes of every schema version the store has had, and the
// steps that bring an older file forward one version at a time. A step only
// creates tables, adds columns and renames columns; it never reads or changes rows.
namespace quill::data::steps {

// A column as a version defined it: name, SQL type and the text after the type.
struct ColumnDef {
    std::string name;
    std::string type;
    std::string constraint;
};

// One table as it stood at some version.
struct TableShape {
    std::string table;
    std::vector<ColumnDef> columns;
    std::string primaryKey;  // "id", or "key" for key_values

    const ColumnDef& column(std::string_view name) const;
    // CREATE TABLE IF NOT EXISTS statement of the shape.
    std::string createStatement() const;
};

// The tables of one version, in the order presets, sessions, key_values,
// schedules, tasks (those that exist).
struct VersionedSchema {
    int version = 0;
    std::vector<TableShape> tables;

    // The shape of a table; asserts it exists at this version.
    const TableShape& table(std::string_view name) const;
    bool has(std::string_view name) const;
};

// The tables at a version that the steps know (1, 2, 3, 4, 5, 8, 9, 10); an empty
// schema (version 0) for any other. Version 1 is where the first step starts.
const VersionedSchema& schemaAt(int version);

// The schema operations that steps use, bound to one connection (worker thread).
class Migrator {
public:
    explicit Migrator(SqlConnection& connection) : m_connection(connection) {}

    // Creates the table unless a table of that name exists.
    void createTable(const TableShape& shape);
    // Adds one column of `shape` with its definition.
    void addColumn(const TableShape& shape, const ColumnDef& column);
    // Renames a column of `shape`'s table, keeping its values.
    void renameColumn(const TableShape& shape, std::string_view from, std::string_view to);

    SqlConnection& connection() { return m_connection; }

private:
    SqlConnection& m_connection;
};

// One step: its source and target versions and its statements, given a migrator
// and the target version's schema.
struct Step {
    int from;
    int to;
    std::function<void(Migrator&, const VersionedSchema&)> run;
};

// The seven steps, from 1→2 to 9→10.
const std::vector<Step>& allSteps();

// Runs the step that starts at `from` and returns its target version. Throws
// DbError (Kind::invalidArgument, "Unknown migration from " and the version) when
// no step starts there.
int migrationSteps(int from, Migrator& migrator, const std::vector<Step>& steps);

// The upgrade function: (connection, stored version, current version). It runs
// the steps one at a time until the current version. Each step and the write of
// its target version commit together, so a failed step leaves the file exactly
// at the last completed version.
using Upgrade = std::function<void(SqlConnection&, int from, int to)>;
Upgrade stepByStep(std::vector<Step> steps);

}  // namespace quill::data::steps
