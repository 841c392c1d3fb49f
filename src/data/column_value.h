#pragma once

#include "data/sql_value.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace quill::data {

// The value of one column in a companion: absent (the write leaves the column
// alone) or present with a value. For a nullable column T is std::optional, and a
// present std::nullopt writes SQL NULL. A default-made value is absent; any value
// that T can be made from makes it present:
//     ColumnValue<std::optional<int64_t>> deletedAt = std::nullopt;  // present null
template <class T>
class ColumnValue {
public:
    ColumnValue() = default;

    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, ColumnValue> &&
             std::is_constructible_v<T, U&&>) ColumnValue(U&& value)
        : m_value(std::in_place, std::forward<U>(value)) {}

    static ColumnValue absent() { return {}; }

    bool present() const { return m_value.has_value(); }
    // The present value; asserts presence.
    const T& value() const { return *m_value; }

    // Equal when both are absent, or both present with equal values.
    bool operator==(const ColumnValue&) const = default;

    // "absent", or "present(value)" with null for a present null.
    std::string toString() const {
        return m_value ? "present(" + describe(toSqlValueOf(*m_value)) + ")" : "absent";
    }

private:
    template <class V>
    static SqlValue toSqlValueOf(const V& v);

    std::optional<T> m_value;
};

// A record field's value as a bound parameter: texts as text, integers as
// integers, doubles as reals, booleans as 0 or 1, a null optional as NULL.
inline SqlValue toSqlValue(const std::string& value) {
    return value;
}
inline SqlValue toSqlValue(int64_t value) {
    return value;
}
inline SqlValue toSqlValue(double value) {
    return value;
}
inline SqlValue toSqlValue(bool value) {
    return int64_t{value ? 1 : 0};
}
template <class T>
SqlValue toSqlValue(const std::optional<T>& value) {
    return value ? toSqlValue(*value) : SqlValue(nullptr);
}

template <class T>
template <class V>
SqlValue ColumnValue<T>::toSqlValueOf(const V& v) {
    return toSqlValue(v);
}

}  // namespace quill::data
