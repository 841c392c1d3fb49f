/*
 * Splits the text of the notation into tokens and holds the word tables and number readers that
 * give them meaning. The same scanner runs over bytes for plain ASCII and over UTF-16 units for a
 * text with a byte of 0x80 or above, so token offsets count UTF-16 units on both paths. Words come
 * out lower-cased, and the table look-ups then compare exact text. The number readers test each
 * step before they multiply or add, and report overflow instead of wrapping. BodyKinds tallies the
 * kinds of one finished group body, which lets a target be named by its kind.
 */
#include "engine/text_lexer.h"

#include "engine/types.h"
#include "engine/utf16.h"

#include <QString>

#include <array>
#include <limits>
#include <utility>

namespace quill::engine::text {
namespace {

// A quote ends a word as much as a space does, so focus"Deep" gives a word and then a label.
bool endsWord(char16_t c) {
    return c == u'(' || c == u')' || c == u',' || c == u'"' || utf16::isEcmaSpace(c);
}

// Locale-independent Unicode lower case of a word; plain ASCII skips Qt.
std::string lowerWord(std::u16string_view units) {
    bool ascii = true;
    for (char16_t c : units) ascii = ascii && c < 0x80;
    if (ascii) {
        std::string out(units.size(), '\0');
        for (size_t i = 0; i < units.size(); ++i) {
            const char16_t c = units[i];
            out[i] = static_cast<char>(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
        }
        return out;
    }
    // Lowering may change the number of units, which does no harm because a token's offset is
    // taken from the original text.
    const QString lowered =
        QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()))
            .toLower();
    return utf16::toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(lowered.utf16()),
                                             static_cast<size_t>(lowered.size())));
}

// Several words may share one kind: "long" and "long-break" both give "long-break".
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kKindWords{{
    {"focus", "focus"},
    {"break", "short-break"},
    {"short-break", "short-break"},
    {"long-break", "long-break"},
    {"long", "long-break"},
    {"get-ready", "transition"},
    {"transition", "transition"},
    {"custom", "custom"},
}};

// Each printed word must also stand in kKindWords with the same kind, or printed text would not
// read back as the kind it came from.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kPrintedWords{{
    {"focus", "focus"},
    {"short-break", "break"},
    {"long-break", "long-break"},
    {"transition", "get-ready"},
    {"custom", "custom"},
}};

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Reads a run of digits at `i`; false when it overflows 64 bits.
bool readNumber(std::string_view s, size_t& i, int64_t& value) {
    value = 0;
    bool fits = true;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        const int d = s[i] - '0';
        // Tests the limit before multiplying, because signed overflow is undefined. With value
        // 922337203685477580 a further 7 just fits, while an 8 lowers the bound to
        // 922337203685477579 and is refused. The loop still runs to the end of the digits, so `i`
        // lands on the character after them either way.
        if (value > (kMax - d) / 10) fits = false;
        if (fits) value = value * 10 + d;
        ++i;
    }
    return fits;
}

}  // namespace

namespace {

// The ASCII white space of \s; the ASCII path sees no other characters.
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool endsWord(char c) {
    return c == '(' || c == ')' || c == ',' || c == '"' || isSpace(c);
}
bool isSpace(char16_t c) {
    return utf16::isEcmaSpace(c);
}

std::string lowerWord(std::string_view ascii) {
    std::string out(ascii);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

std::string utf8Of(const std::string& ascii) {
    return ascii;
}
std::string utf8Of(const std::u16string& units) {
    return utf16::toUtf8(units);
}

// The tokenizer over code units: ASCII bytes (where a byte is a UTF-16 unit) or
// UTF-16 units.
template <typename Unit>
std::vector<Token> tokenizeUnits(std::basic_string_view<Unit> text) {
    std::vector<Token> tokens;
    const size_t n = text.size();
    // A first guess of one token per four units; a denser text such as "((((" just makes the
    // vector grow.
    tokens.reserve(n / 4 + 1);
    size_t i = 0;
    while (i < n) {
        const Unit c = text[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '(' || c == ')' || c == ',') {
            tokens.push_back({c == '('   ? TokenKind::open
                              : c == ')' ? TokenKind::close
                                         : TokenKind::comma,
                              std::string(1, static_cast<char>(c)), i});
            ++i;
        } else if (c == '"') {
            // Keeps the position of the opening quote, which serves both as the token's offset and
            // as the column of the unterminated label error.
            const size_t start = i++;
            std::basic_string<Unit> content;
            bool closed = false;
            while (i < n) {
                // Copy the run up to the next quote or backslash at once.
                size_t end = i;
                while (end < n && text[end] != '"' && text[end] != '\\') ++end;
                content.append(text.substr(i, end - i));
                i = end;
                if (i >= n) break;
                if (text[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (i + 1 >= n || (text[i + 1] != '"' && text[i + 1] != '\\')) {
                    throw SeqError("unknown escape at column " + std::to_string(i + 1));
                }
                content.push_back(text[i + 1]);
                i += 2;
            }
            if (!closed) {
                throw SeqError("unterminated label starting at column " +
                               std::to_string(start + 1));
            }
            tokens.push_back({TokenKind::string, utf8Of(content), start});
        } else {
            // The branches above have taken every character that endsWord accepts, so this word
            // has at least one unit and the outer loop moves on. A character added to endsWord
            // needs a branch of its own, or the scan would stand still on it.
            const size_t start = i;
            while (i < n && !endsWord(text[i])) ++i;
            tokens.push_back({TokenKind::word, lowerWord(text.substr(start, i - start)), start});
        }
    }
    return tokens;
}

}  // namespace

std::vector<Token> tokenize(std::string_view utf8) {
    for (char c : utf8) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // pass for ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::u16string units = utf16::fromUtf8(utf8);
            return tokenizeUnits<char16_t>(units);
        }
    }
    return tokenizeUnits<char>(utf8);
}

size_t unitLength(std::string_view utf8) {
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) return utf16::length(utf8);
    }
    return utf8.size();
}

// The returned view points into the static table, so it outlives `word`.
std::optional<std::string_view> kindOfWord(std::string_view word) {
    for (const auto& [w, kind] : kKindWords) {
        if (w == word) return kind;
    }
    return std::nullopt;
}

std::optional<std::string_view> wordOfKind(std::string_view kind) {
    for (const auto& [k, word] : kPrintedWords) {
        if (k == kind) return word;
    }
    return std::nullopt;
}

// A body that is not a list leaves the tally empty, and every kind then counts 0. An element whose
// "repeat" is null counts as a period, as in the parser's isGroup.
BodyKinds::BodyKinds(const Json& body) {
    if (!body.is_array()) return;
    int64_t position = 0;
    for (const Json& element : body) {
        const auto repeat = element.is_object() ? element.find("repeat") : element.end();
        const bool period = element.is_object() && (repeat == element.end() || repeat->is_null());
        const auto kind = period ? element.find("kind") : element.end();
        if (period && kind != element.end() && kind->is_string()) {
            const auto& text = kind->get_ref<const std::string&>();
            auto it = m_entries.begin();
            while (it != m_entries.end() && it->kind != text) ++it;
            if (it == m_entries.end()) {
                m_entries.push_back({text, 1, position});
            } else {
                ++it->count;
            }
        }
        // Groups and odd elements advance the position too, so `first` is an index into the body
        // itself: in focus, group, break the break stands at 2.
        ++position;
    }
}

// With no match, `first` is left as the caller set it.
int64_t BodyKinds::count(std::string_view kind, int64_t* first) const {
    for (const Entry& e : m_entries) {
        if (e.kind == kind) {
            if (first) *first = e.first;
            return e.count;
        }
    }
    return 0;
}

std::optional<int64_t> numberOf(std::string_view digits) {
    size_t i = 0;
    int64_t value = 0;
    // An empty text passes and gives 0, so callers that need a digit check for one beforehand.
    if (!readNumber(digits, i, value) || i != digits.size()) return std::nullopt;
    return value;
}

bool isDigits(std::string_view word) {
    if (word.empty()) return false;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

WordSeconds wordSeconds(std::string_view word) {
    using Status = WordSeconds::Status;
    if (word.empty()) return {};
    if (isDigits(word)) {
        size_t i = 0;
        int64_t minutes = 0;
        // Compares with kMax / 60 first, so that the multiplication on the next line cannot
        // overflow.
        if (!readNumber(word, i, minutes) || minutes > kMax / 60) return {Status::tooLong, 0};
        return {Status::ok, minutes * 60};
    }
    // (?:(\d+)h)?(?:(\d+)m)?(?:(\d+)s)? over the whole word.
    constexpr std::array<char, 3> letters{'h', 'm', 's'};
    constexpr std::array<int64_t, 3> factors{3600, 60, 1};
    size_t i = 0;
    // The first unit letter still allowed, which keeps h, m, s in order and each at most once. In
    // 1h30m the h adds 3600 and sets this to 1, then 30m adds 1800 for 5400 seconds; in 30m1h the
    // h is no longer found and the word is no duration.
    size_t next = 0;
    int64_t total = 0;
    bool fits = true;
    while (i < word.size()) {
        const size_t begin = i;
        int64_t digits = 0;
        // Overflow is noted rather than returned at once, because a later malformed part must
        // still give `none` and not `tooLong`.
        if (!readNumber(word, i, digits)) fits = false;
        // Refuses a letter without digits before it and trailing digits without a letter, such as
        // 1h30.
        if (i == begin || i == word.size()) return {};
        size_t unit = next;
        while (unit < letters.size() && letters[unit] != word[i]) ++unit;
        if (unit == letters.size()) return {};
        // This test must come before the next one, which computes the product and relies on it
        // fitting in 64 bits.
        if (fits && digits > kMax / factors[unit]) fits = false;
        if (fits && total > kMax - digits * factors[unit]) fits = false;
        if (fits) total += digits * factors[unit];
        next = unit + 1;
        ++i;
    }
    if (!fits) return {Status::tooLong, 0};
    return {Status::ok, total};
}

}  // namespace quill::engine::text
