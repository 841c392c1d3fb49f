#pragma once

#include "engine/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words and tokens of the text notation, shared by its parser and printer.
namespace quill::engine::text {

enum class TokenKind { word, string, open, close, comma };

// One lexical unit. `text` is the word lower-cased, a label's content with its
// escapes resolved, or the punctuation character; all UTF-8. `offset` is the
// index of its first character (a label's opening quote) in UTF-16 units.
struct Token {
    TokenKind kind = TokenKind::word;
    std::string text;
    size_t offset = 0;
};

// Splits a UTF-8 text into tokens; bytes that are not UTF-8 read as U+FFFD.
// Throws SeqError with the empty path for a label with an unknown escape or
// without its closing quote.
std::vector<Token> tokenize(std::string_view utf8);

// The length of a UTF-8 text in UTF-16 units (the position past its end).
size_t unitLength(std::string_view utf8);

// The document kind that a kind word names ("break" gives "short-break"), or
// nothing for a word that is not a kind word.
std::optional<std::string_view> kindOfWord(std::string_view word);

// The word printed for a document kind ("short-break" gives "break"), or nothing
// for a text that is not one of the five kinds.
std::optional<std::string_view> wordOfKind(std::string_view kind);

// The seconds that a word means as a duration: digits alone are minutes, else
// the compact form of hours, minutes and seconds (1h30m, 90s).
struct WordSeconds {
    enum class Status { none, ok, tooLong } status = Status::none;
    int64_t seconds = 0;
};
WordSeconds wordSeconds(std::string_view word);

// How many periods of a group's body (elements that are objects and not groups)
// have each kind, and where the first of them stands; built once per body so
// that naming a target by its kind costs no walk over the body.
class BodyKinds {
public:
    explicit BodyKinds(const Json& body);
    // How many periods have the kind; `first` receives the first one's position.
    int64_t count(std::string_view kind, int64_t* first = nullptr) const;

private:
    struct Entry {
        std::string kind;
        int64_t count = 0;
        int64_t first = 0;
    };
    std::vector<Entry> m_entries;
};

// The value of a run of ASCII digits, or nothing when it exceeds 64 bits.
std::optional<int64_t> numberOf(std::string_view digits);

// True when `word` is one or more ASCII digits.
bool isDigits(std::string_view word);

}  // namespace quill::engine::text
