#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The values that travel between the store's records and SQLite: bound
// parameters, column defaults and the cells of a result row.
namespace quill::data {

// One SQLite value: NULL, a 64-bit integer, a double or a UTF-8 text.
// Blobs never occur in this store; a blob read back is treated as text.
using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

inline bool isNull(const SqlValue& value) {
    return std::holds_alternative<std::nullptr_t>(value);
}

// The value as an SQL literal, for the default clauses of creation statements:
// NULL, a decimal number, or a text in single quotes with inner quotes doubled.
std::string sqlLiteral(const SqlValue& value);

// The value as shown in text forms and error messages ("null", 12, 1.5, abc).
std::string describe(const SqlValue& value);

// An identifier in double quotes, inner double quotes doubled. Identifiers only
// ever come from the table descriptions, never from data.
std::string quoteIdentifier(std::string_view name);

// Conversions of a stored value by column kind. Integer: an integer unchanged, a
// real truncated toward zero, a text parsed as a decimal integer (0 when it is
// none). Real: any number as a double, a text parsed. Boolean: 0 is false, any
// other value true. Text: the value's text form.
int64_t readInteger(const SqlValue& value);
double readReal(const SqlValue& value);
bool readBoolean(const SqlValue& value);
std::string readText(const SqlValue& value);

// The named cells of a result row. The names are shared by every row of one
// result; lookups compare names and return null for an unknown name.
class SqlRow {
public:
    SqlRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values)
        : m_names(std::move(names)), m_values(std::move(values)) {}

    // The cell named `name`, or nullptr when the result has no such column. The
    // cell at `hint` is tried first (a row read in table order finds it there).
    const SqlValue* find(std::string_view name, size_t hint = 0) const;
    SqlValue* find(std::string_view name, size_t hint = 0) {
        return const_cast<SqlValue*>(std::as_const(*this).find(name, hint));
    }
    const std::vector<std::string>& names() const { return *m_names; }
    const std::vector<SqlValue>& values() const { return m_values; }

private:
    std::shared_ptr<const std::vector<std::string>> m_names;
    std::vector<SqlValue> m_values;
};

// A bound parameter list, in placeholder order.
using SqlParams = std::vector<SqlValue>;

// A companion's present columns in table order: SQL column name to bound value.
using ColumnMap = std::vector<std::pair<std::string, SqlValue>>;

}  // namespace quill::data
