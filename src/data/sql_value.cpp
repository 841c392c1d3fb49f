/*
 * Converts SQLite values to text, numbers and booleans, and finds cells in a result row.
 * describe() is the shared text form: sqlLiteral() and readText() handle null and strings
 * themselves and leave numbers to it, so a double is spelled alike in all three. The read
 * functions convert between types instead of rejecting a mismatch, and null becomes 0, false or an
 * empty text.
 */
#include "data/sql_value.h"

#include <charconv>
#include <cmath>

namespace quill::data {

namespace {

std::string formatDouble(double value) {
    char buffer[64];
    // to_chars writes the shortest text that parses back to the same double, at most 24
    // characters, so the buffer suffices. It adds no terminator; result.ptr marks the end.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // A whole double still reads as a fraction, so 3.0 never looks like the integer 3.
    if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) {
        text += ".0";
    }
    return text;
}

}  // namespace

std::string sqlLiteral(const SqlValue& value) {
    if (isNull(value)) return "NULL";
    const auto* text = std::get_if<std::string>(&value);
    if (!text) return describe(value);
    std::string out = "'";
    for (char c : *text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string describe(const SqlValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return "null";
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return formatDouble(v);
            } else {
                return v;
            }
        },
        value);
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

int64_t readInteger(const SqlValue& value) {
    if (const auto* i = std::get_if<int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        // NaN and the infinities have no integer value and read as 0.
        if (!std::isfinite(*d)) return 0;
        return static_cast<int64_t>(std::trunc(*d));
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        int64_t parsed = 0;
        const char* begin = s->data();
        const char* end = begin + s->size();
        // from_chars rejects a leading plus, so it is skipped here. Parsing stops at the first
        // character that does not fit: "+12abc" gives 12, while "abc" or a number too large for 64
        // bits leaves the 0.
        if (begin != end && *begin == '+') ++begin;
        std::from_chars(begin, end, parsed);
        return parsed;
    }
    return 0;
}

double readReal(const SqlValue& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&value)) {
        // from_chars ignores the process locale, which Qt sets from the environment.
        double parsed = 0;
        const char* begin = s->data();
        const char* end = begin + s->size();
        while (begin != end && (*begin == ' ' || *begin == '+')) ++begin;
        std::from_chars(begin, end, parsed);
        return parsed;
    }
    return 0;
}

bool readBoolean(const SqlValue& value) {
    if (const auto* i = std::get_if<int64_t>(&value)) return *i != 0;
    if (const auto* d = std::get_if<double>(&value)) return *d != 0;
    // Only text and null get this far, so even the texts "0" and "" count as true.
    return !isNull(value);
}

std::string readText(const SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (isNull(value)) return {};
    return describe(value);
}

const SqlValue* SqlRow::find(std::string_view name, size_t hint) const {
    const auto& names = *m_names;
    // The hint is checked by name, so a wrong one costs only the scan below. Both sizes are tested
    // because a row may hold fewer values than names. With duplicate names a matching hint wins;
    // otherwise the first match does.
    if (hint < names.size() && hint < m_values.size() && names[hint] == name) {
        return &m_values[hint];
    }
    for (size_t i = 0; i < names.size() && i < m_values.size(); ++i) {
        if (names[i] == name) return &m_values[i];
    }
    return nullptr;
}

}  // namespace quill::data
