/*
 * Reads the text notation into the JSON nodes of a sequence by recursive descent over the lexer's
 * tokens. parseText measures the text, refuses one that is too long, tokenizes the rest and hands
 * both tokens and length to a Parser. There sequence, node, period and repeat call one another as
 * the text nests, sharing a single position that moves forward over a token list that stays fixed.
 * A group's options are read after its body, because they name periods inside it and are checked
 * against it. Errors are thrown at the first problem, with the column taken from the token at
 * fault.
 */
#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/text.h"
#include "engine/text_lexer.h"
#include "engine/types.h"

#include <initializer_list>
#include <optional>

namespace quill::engine {
namespace {

using text::Token;
using text::TokenKind;
using text::WordSeconds;

// Shared by the checks in rampStep, so a missing sign, an unreadable size and a zero step all read
// the same.
constexpr char kStepExpected[] = "expected a step such as +5m";

// Strips leading zeros from a run of digits, keeping at least one.
std::string plainDigits(std::string_view digits) {
    // Works on the text and not on a number, so it also serves digits too long for 64 bits: 007
    // gives 7 and 000 gives 0.
    size_t i = 0;
    while (i + 1 < digits.size() && digits[i] == '0') ++i;
    return std::string(digits.substr(i));
}

// Accepts 4x but neither x nor 4. 0x passes as well, and repeat then refuses it with a message
// about the count.
bool isCountWord(std::string_view word) {
    return word.size() >= 2 && word.back() == 'x' &&
           text::isDigits(word.substr(0, word.size() - 1));
}

// An empty object with room for `keys` keys, so that filling it does not grow
// it step by step.
Json objectOf(size_t keys) {
    Json map = Json::object();
    map.get_ref<Json::object_t&>().reserve(keys);
    return map;
}

// The contains test must come first, since reading a missing key of a const JSON object is
// undefined.
bool isGroup(const Json& node) {
    return node.is_object() && node.contains("repeat") && !node["repeat"].is_null();
}

// The state of one parse: a recursive descent over the tokens. Each method reads
// one rule of the notation and consumes its tokens, or throws SeqError.
class Parser {
public:
    // `length` is the size of the text in UTF-16 units, the same measure as the token offsets;
    // fail needs it to place an error at the end of the text.
    Parser(std::vector<Token> tokens, size_t length)
        : m_tokens(std::move(tokens)), m_length(length) {}

    Json parse() {
        if (m_tokens.empty()) throw SeqError("the sequence is empty");
        Json nodes = sequence(0);
        // sequence stops at the first token that is not a comma, so a stray ")" or a second period
        // without a comma before it ends up here.
        if (current()) fail("unexpected text");
        return nodes;
    }

private:
    // Null at the end of the text, so callers test it before use. The pointer stays valid when
    // m_pos moves on, because the token list is not changed after construction.
    const Token* current() const { return m_pos < m_tokens.size() ? &m_tokens[m_pos] : nullptr; }
    const Token* peek(size_t ahead) const {
        return m_pos + ahead < m_tokens.size() ? &m_tokens[m_pos + ahead] : nullptr;
    }

    // Points at `at` when given, else at the current token, else just past the text: a 5-unit text
    // that ends too early reports column 6. Callers that pass no token must therefore call this
    // before they consume the one at fault.
    [[noreturn]] void fail(const std::string& message, const Token* at = nullptr) const {
        const Token* token = at ? at : current();
        const size_t column = (token ? token->offset : m_length) + 1;
        throw SeqError(message + " at column " + std::to_string(column));
    }

    // The test of the token's kind keeps a label such as "open" in quotes from being taken for the
    // keyword.
    bool isWord(std::initializer_list<std::string_view> words) const {
        const Token* token = current();
        if (!token || token->kind != TokenKind::word) return false;
        for (std::string_view w : words) {
            if (token->text == w) return true;
        }
        return false;
    }

    // Returns the word that matched, which lets period use "at" or "every" directly as a JSON key.
    std::string expectWord(std::initializer_list<std::string_view> words) {
        if (isWord(words)) return m_tokens[m_pos++].text;
        std::string message = "expected ";
        bool first = true;
        for (std::string_view w : words) {
            if (!first) message += " or ";
            message += w;
            first = false;
        }
        fail(message);
    }

    void expect(TokenKind kind, const char* shown) {
        const Token* token = current();
        if (token && token->kind == kind) {
            ++m_pos;
            return;
        }
        fail(std::string("expected \"") + shown + "\"");
    }

    // Consumes the word only when it names a kind, so a caller may try it and go on to something
    // else. The result is the document's kind, not the word as written: "break" gives
    // "short-break".
    std::optional<std::string> kind() {
        const Token* token = current();
        if (!token || token->kind != TokenKind::word) return std::nullopt;
        const auto found = text::kindOfWord(token->text);
        if (!found) return std::nullopt;
        ++m_pos;
        return std::string(*found);
    }

    std::optional<std::string> string() {
        const Token* token = current();
        if (!token || token->kind != TokenKind::string) return std::nullopt;
        ++m_pos;
        return token->text;
    }

    // Leaves the word unread, so that the callers' error messages still point at it.
    WordSeconds secondsOfCurrent() const {
        const Token* token = current();
        if (!token || token->kind != TokenKind::word) return {};
        return text::wordSeconds(token->text);
    }

    // The first two cases cannot fall through, as fail does not return. Zero is refused unless the
    // caller allows it, which period does for a cue's "at" and "for".
    int64_t duration(bool allowZero = false) {
        const WordSeconds value = secondsOfCurrent();
        switch (value.status) {
            case WordSeconds::Status::none:
                fail("expected a duration such as 25m");
            case WordSeconds::Status::tooLong:
                fail("the duration is too long");
            case WordSeconds::Status::ok:
                break;
        }
        if (value.seconds == 0 && !allowZero) fail("a duration must be longer than zero");
        ++m_pos;
        return value.seconds;
    }

    // Gives nothing only when the current token is no duration at all; a zero or oversized one is
    // still an error, so a bad value is not passed over in silence.
    std::optional<int64_t> maybeDuration() {
        const WordSeconds value = secondsOfCurrent();
        switch (value.status) {
            case WordSeconds::Status::none:
                return std::nullopt;
            case WordSeconds::Status::tooLong:
                fail("the duration is too long");
            case WordSeconds::Status::ok:
                break;
        }
        if (value.seconds == 0) fail("a duration must be longer than zero");
        ++m_pos;
        return value.seconds;
    }

    // depth: how many groups enclose this sequence.
    Json sequence(int depth) {
        // Asks for a node before the first comma and after each one, so an empty pair of
        // parentheses and a trailing comma both fail in node.
        Json nodes = Json::array();
        nodes.push_back(node(depth));
        while (current() && current()->kind == TokenKind::comma) {
            ++m_pos;
            nodes.push_back(node(depth));
        }
        return nodes;
    }

    // Looks at the word without consuming it, since repeat reads the count and period the kind
    // from that same token.
    Json node(int depth) {
        const Token* token = current();
        if (token && token->kind == TokenKind::word) {
            if (isCountWord(token->text)) return repeat(depth + 1);
            if (text::kindOfWord(token->text)) return period();
        }
        fail("expected a period such as \"focus 25m\" or a group such as \"4x (...)\"");
    }

    Json period() {
        Json node = objectOf(8);
        // The dereference relies on node having seen a kind word here.
        node["kind"] = *kind();
        if (auto label = string()) node["label"] = std::move(*label);
        node["duration"] = formatDuration(duration());
        Json cues = Json::array();
        for (;;) {
            // A second "open" fails this test and ends the loop, as does a second "confirm" below.
            // The word is then left for the caller, which reports it as out of place. Cues may
            // repeat, and the options may come in any order.
            if (isWord({"open"}) && !node.contains("open")) {
                ++m_pos;
                // Both bounds are optional, so a bare "open" stores an empty object. "min" must
                // come before "max"; after "max" a "min" is left unread.
                Json range = Json::object();
                if (isWord({"min"})) {
                    ++m_pos;
                    range["min"] = formatDuration(duration());
                }
                if (isWord({"max"})) {
                    ++m_pos;
                    range["max"] = formatDuration(duration());
                }
                node["open"] = std::move(range);
            } else if (isWord({"confirm"}) && !node.contains("advance")) {
                ++m_pos;
                node["advance"] = "confirm";
                if (isWord({"grace"})) {
                    ++m_pos;
                    node["grace"] = formatDuration(duration());
                }
            } else if (isWord({"cue"})) {
                ++m_pos;
                const std::string where = expectWord({"at", "every"});
                Json cue = objectOf(4);
                // A cue may stand at zero, but an interval of zero for "every" is refused.
                cue[where] = formatDuration(duration(where == "at"));
                if (isWord({"for"})) {
                    ++m_pos;
                    const int64_t length = duration(true);
                    // A zero length is accepted but not stored, so "for 0s" gives the same cue as
                    // no "for" at all.
                    if (length > 0) cue["duration"] = formatDuration(length);
                }
                if (isWord({"pause", "along"})) {
                    cue["mode"] = m_tokens[m_pos++].text;
                } else {
                    cue["mode"] = "along";
                }
                if (auto label = string()) cue["label"] = std::move(*label);
                cues.push_back(std::move(cue));
            } else {
                break;
            }
        }
        if (!cues.empty()) node["cues"] = std::move(cues);
        return node;
    }

    // depth: the nesting level of this group, 1 for a group at the top.
    Json repeat(int depth) {
        // This reference still holds while the position moves on. The checks below run before the
        // body is read, so the depth limit also bounds how far sequence, node and repeat can
        // recurse.
        const Token& countWord = *current();
        const std::string_view digits =
            std::string_view(countWord.text).substr(0, countWord.text.size() - 1);
        const std::optional<int64_t> count = text::numberOf(digits);
        if (!count) fail("the number is too large", &countWord);
        if (*count < 1) fail("a group must repeat at least once", &countWord);
        if (depth > kMaxDepth) {
            fail("repeat groups nest more than " + std::to_string(kMaxDepth) + " deep", &countWord);
        }
        ++m_pos;
        expect(TokenKind::open, "(");
        Json body = sequence(depth);
        // Tallied once, before any option is read, and shared by all of them, so that many options
        // on a large body do not each walk it.
        const text::BodyKinds kinds(body);
        expect(TokenKind::close, ")");

        Json ramp = Json::array();
        Json overrides = Json::array();
        bool endOnFocus = false;
        // A comma may belong to this group or to the sequence around it, and the word after it
        // decides. In "4x (focus 25m), focus 50m" the word is "focus", so the comma stays unread
        // and the enclosing sequence takes it. The three option words must not become kind words,
        // or this choice would be ambiguous.
        while (current() && current()->kind == TokenKind::comma && peek(1) &&
               peek(1)->kind == TokenKind::word &&
               (peek(1)->text == "round" || peek(1)->text == "ramp" || peek(1)->text == "end")) {
            const std::string option = peek(1)->text;
            // Steps over both the comma and the option word.
            m_pos += 2;
            if (option == "end") {
                expectWord({"on"});
                expectWord({"focus"});
                endOnFocus = true;
            } else if (option == "ramp") {
                ramp.push_back(rampStep(body, kinds));
            } else {
                overrides.push_back(roundOverride(body, kinds, *count));
            }
        }

        Json group = objectOf(5);
        group["repeat"] = *count;
        // Moved only now, since the options above still had to look into the body.
        group["body"] = std::move(body);
        if (!ramp.empty()) group["ramp"] = std::move(ramp);
        if (!overrides.empty()) group["overrides"] = std::move(overrides);
        if (endOnFocus) group["endOnFocus"] = true;
        return group;
    }

    // Reads the target and then a signed size: "break +5m" finds the break and a step of 300
    // seconds. A size of digits alone counts minutes, so +5 means the same.
    Json rampStep(const Json& body, const text::BodyKinds& kinds) {
        const int64_t index = target(body, kinds);
        const Token* token = current();
        if (!token || token->kind != TokenKind::word || token->text.empty() ||
            (token->text[0] != '+' && token->text[0] != '-')) {
            fail(kStepExpected);
        }
        // Drops the sign. A lone "+" leaves an empty text, which wordSeconds reports as no
        // duration.
        const WordSeconds size = text::wordSeconds(std::string_view(token->text).substr(1));
        switch (size.status) {
            case WordSeconds::Status::none:
                fail(kStepExpected);
            case WordSeconds::Status::tooLong:
                fail("the duration is too long");
            case WordSeconds::Status::ok:
                break;
        }
        // A step of zero would change nothing from round to round, so it is refused.
        if (size.seconds == 0) fail(kStepExpected);
        const bool minus = token->text[0] == '-';
        ++m_pos;
        Json entry = objectOf(2);
        entry["index"] = index;
        entry["step"] = (minus ? "-" : "") + formatDuration(size.seconds);
        return entry;
    }

    // Reads the round, the target, and then either "skip" or a new kind, label and duration in
    // that order. In "round 4 break long 15m" the word "break" is the target, "long" becomes the
    // new kind "long-break" and 15m a duration of 900 seconds.
    Json roundOverride(const Json& body, const text::BodyKinds& kinds, int64_t count) {
        Json round;
        const Token* token = current();
        if (isWord({"last"})) {
            round = "last";
        } else {
            if (!token || token->kind != TokenKind::word || !text::isDigits(token->text)) {
                fail("expected a round number or \"last\"");
            }
            const std::optional<int64_t> number = text::numberOf(token->text);
            // A number beyond 64 bits has no value and is refused like one above the count. The
            // message therefore takes its digits from the word: "round 007" in a group of 4 gives
            // "there is no round 7 in 4".
            if (!number || *number < 1 || *number > count) {
                fail("there is no round " + plainDigits(token->text) + " in " +
                         std::to_string(count),
                     token);
            }
            round = *number;
        }
        ++m_pos;
        const int64_t index = target(body, kinds);
        Json entry = objectOf(5);
        entry["round"] = std::move(round);
        entry["index"] = index;
        // Skipping excludes the other changes, so whatever follows "skip" is left for the caller
        // to judge.
        if (isWord({"skip"})) {
            ++m_pos;
            entry["skip"] = true;
            return entry;
        }
        const auto kindOf = kind();
        const auto label = string();
        const auto length = maybeDuration();
        // Each part is optional, but an override that changes nothing is refused.
        if (!kindOf && !label && !length) {
            fail("expected \"skip\", a kind, a label or a duration");
        }
        if (kindOf) entry["kind"] = *kindOf;
        if (label) entry["label"] = *label;
        if (length) entry["duration"] = formatDuration(*length);
        return entry;
    }

    // The body position that a target names, counted from 0.
    int64_t target(const Json& body, const text::BodyKinds& kinds) {
        // Takes either #n, counted from 1, or a kind word that fits exactly one period of the
        // body. `kinds` must be the tally of this same `body`, or the position returned would name
        // another element.
        const Token* token = current();
        if (token && token->kind == TokenKind::word && token->text.size() >= 2 &&
            token->text[0] == '#' && text::isDigits(std::string_view(token->text).substr(1))) {
            const std::optional<int64_t> number =
                text::numberOf(std::string_view(token->text).substr(1));
            // The range is checked before the body is indexed. Groups count in the numbering but
            // cannot be targets: in focus, group, break the break is #3 and #2 is refused.
            if (number && *number >= 1 && static_cast<uint64_t>(*number) <= body.size() &&
                !isGroup(body[static_cast<size_t>(*number - 1)])) {
                ++m_pos;
                return *number - 1;
            }
            fail("there is no period " + token->text + " in the group");
        }
        // Kept because kind() moves past the word, while the errors below must quote it and point
        // at it.
        const Token* kindToken = token;
        const auto wanted = kind();
        if (!wanted) fail("expected a period such as \"break\" or \"#2\"");
        int64_t found = 0;
        // Matches by document kind, so "break" and "short-break" find the same periods. In a body
        // of focus, break, focus the word "break" gives 1, while "focus" fits two and needs #n.
        const int64_t matches = kinds.count(*wanted, &found);
        if (matches == 1) return found;
        if (matches > 1) {
            fail("more than one " + kindToken->text + " in the group; use #n", kindToken);
        }
        fail("no " + kindToken->text + " in the group", kindToken);
    }

    std::vector<Token> m_tokens;
    size_t m_length = 0;
    size_t m_pos = 0;
};

}  // namespace

// A text of exactly kMaxTextLength units passes; the column reported is that of the first unit
// beyond it.
void checkTextLength(size_t length) {
    if (length <= kMaxTextLength) return;
    throw SeqError("the text is longer than " + std::to_string(kMaxTextLength) +
                   " characters at column " + std::to_string(kMaxTextLength + 1));
}

Json parseText(std::string_view text) {
    // Measured before tokenizing, so an oversized text is refused before any token is built.
    const size_t length = text::unitLength(text);
    checkTextLength(length);
    return Parser(text::tokenize(text), length).parse();
}

}  // namespace quill::engine
