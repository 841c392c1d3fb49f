/*
 * Prints a sequence document as one line of text by walking its JSON recursively. listText goes
 * through a list and hands each node to groupText or periodText, and groupText calls listText
 * again for its own body, with a depth count that bounds the recursion. sequenceText first runs a
 * whole document through plainOf, while toText prints the nodes it is given. Text is built by
 * appending, so a SeqError thrown by a helper abandons the partial result.
 */
#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/json.h"
#include "engine/prepare.h"
#include "engine/text.h"
#include "engine/text_lexer.h"
#include "engine/types.h"

#include <stdexcept>

namespace quill::engine {
namespace {

// A key counts as present when it holds a value other than null.
const Json* field(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

// The value under a key, or null when the key is absent.
const Json& valueOf(const Json& map, const char* key) {
    // The static outlives the call, so the returned reference stays valid; a local null would
    // dangle.
    static const Json kNull;
    const auto it = map.find(key);
    return it == map.end() ? kNull : *it;
}

// A repeat that is null does not make a group: such a node is printed as a period.
bool isGroup(const Json& node) {
    return node.is_object() && field(node, "repeat");
}

// Hands back the same reference, so the check can sit inside an expression; the result lives only
// as long as the value passed in.
const Json& asMap(const Json& value, const char* what) {
    if (!value.is_object()) throw SeqError(std::string(what) + " is not an object");
    return value;
}

const Json& asList(const Json& value, const char* what) {
    if (!value.is_array()) throw SeqError(std::string(what) + " is not a list");
    return value;
}

// A missing kind arrives here as the null from valueOf and throws "a kind is not text"; a text
// that wordOfKind does not know is quoted in the other message.
std::string kindWord(const Json& kind) {
    if (kind.is_string()) {
        if (auto word = text::wordOfKind(kind.get_ref<const std::string&>())) {
            return std::string(*word);
        }
    }
    throw SeqError(kind.is_string() ? "unknown kind \"" + kind.get<std::string>() + "\""
                                    : std::string("a kind is not text"));
}

// The label in double quotes, backslashes doubled first and quotes escaped.
std::string quote(const Json& label) {
    if (!label.is_string()) throw SeqError("a label is not text");
    std::string out = "\"";
    for (char c : label.get_ref<const std::string&>()) {
        // A single pass escapes both characters, so an added backslash is never escaped again: a"b
        // becomes "a\"b".
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// The length is parsed and written anew, not copied from the document, so a length that does not
// parse throws here.
std::string compactOf(const Json& iso) {
    return formatCompact(parseDuration(iso));
}

// The plain text form of a count or a round: a text as it stands, a number or
// another single value as JSON. Lists and maps are no count.
std::string plain(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_structured()) throw SeqError("a count is a list or a map");
    return json::dump(value);
}

// The parts come in a fixed order: kind, label, length, open range, confirm, cues. Kind and
// duration are read with valueOf because they are required; the others are read with field and
// leave no words when absent or null.
std::string periodText(const Json& period) {
    std::string out = kindWord(valueOf(period, "kind"));
    if (const Json* label = field(period, "label")) out += " " + quote(*label);
    out += " " + formatCompact(parsePositive(valueOf(period, "duration")));
    if (const Json* open = field(period, "open")) {
        const Json& range = asMap(*open, "open");
        out += " open";
        if (const Json* min = field(range, "min")) out += " min " + compactOf(*min);
        if (const Json* max = field(range, "max")) out += " max " + compactOf(*max);
    }
    // Grace is looked up only inside the confirm branch, so a grace beside another advance, or
    // beside none, does not appear in the text.
    const Json* advance = field(period, "advance");
    if (advance && *advance == "confirm") {
        out += " confirm";
        if (const Json* grace = field(period, "grace")) out += " grace " + compactOf(*grace);
    }
    if (const Json* cues = field(period, "cues")) {
        for (const Json& element : asList(*cues, "cues")) {
            const Json& cue = asMap(element, "a cue");
            // When a cue holds both "at" and "every", "at" wins and "every" is not read.
            const Json* at = field(cue, "at");
            out += at ? " cue at " : " cue every ";
            out += compactOf(at ? *at : valueOf(cue, "every"));
            if (const Json* length = field(cue, "duration")) {
                const int64_t seconds = parseDuration(*length);
                // A length of zero is left out, so it prints the same as a cue without a duration.
                if (seconds > 0) out += " for " + formatCompact(seconds);
            }
            const Json* mode = field(cue, "mode");
            if (mode && !mode->is_string()) throw SeqError("a cue mode is not text");
            // A cue without a mode prints "along", the same default that Cue::mode has.
            out += " " + (mode ? mode->get<std::string>() : std::string("along"));
            if (const Json* label = field(cue, "label")) out += " " + quote(*label);
        }
    }
    return out;
}

// A body position by its kind word where that kind is unique, else as #n.
std::string targetText(const Json& body, const text::BodyKinds& kinds, const Json* index) {
    // A missing index, one that is not a whole number, a negative one and one past the end of the
    // body all end in the same error.
    const auto position = index ? json::wholeNumber(*index) : std::nullopt;
    if (!position || *position < 0 || static_cast<uint64_t>(*position) >= body.size()) {
        throw SeqError("a target is not a body position");
    }
    const Json& element = body[static_cast<size_t>(*position)];
    // A nested group is always named by its number, even if it carries a kind of its own.
    const Json* kind = element.is_object() && !isGroup(element) ? field(element, "kind") : nullptr;
    if (kind && kind->is_string()) {
        const auto& name = kind->get_ref<const std::string&>();
        // A kind used twice would leave the target ambiguous. In a body of kinds a, b, a, index 1
        // prints b's word, but index 2 prints #3.
        if (kinds.count(name) == 1) {
            if (auto word = text::wordOfKind(name)) return std::string(*word);
        }
    }
    // Document indexes count from 0 and the text counts from 1, so index 0 prints as #1.
    return "#" + std::to_string(*position + 1);
}

// Declared early because groupText and listText call each other.
std::string listText(const Json& nodes, int depth);

std::string groupText(const Json& group, int depth) {
    // An outermost group has depth 1, so exactly kMaxDepth levels pass. The test comes before the
    // body is visited, which stops the recursion at the first level too deep.
    if (depth > kMaxDepth) {
        throw SeqError("repeat groups nest more than " + std::to_string(kMaxDepth) + " deep");
    }
    const Json& body = asList(valueOf(group, "body"), "a body");
    // Indexing a const map needs the key to exist, which holds because isGroup has already found a
    // repeat that is not null. The depth goes on unchanged, since listText adds one for each group
    // it meets.
    std::string out = plain(group["repeat"]) + "x (" + listText(body, depth) + ")";
    const text::BodyKinds kinds(body);
    if (const Json* ramp = field(group, "ramp")) {
        for (const Json& element : asList(*ramp, "ramp")) {
            const Json& entry = asMap(element, "a ramp");
            const int64_t step = parseStep(valueOf(entry, "step"));
            // The sign is written apart from the size, so formatCompact gets no negative number: a
            // step of -5 seconds prints "-" and then the compact form of 5.
            out += ", ramp " + targetText(body, kinds, field(entry, "index")) + " " +
                   (step < 0 ? "-" : "+") + formatCompact(step < 0 ? -step : step);
        }
    }
    if (const Json* overrides = field(group, "overrides")) {
        for (const Json& element : asList(*overrides, "overrides")) {
            const Json& entry = asMap(element, "an override");
            out += ", round " + plain(valueOf(entry, "round")) + " " +
                   targetText(body, kinds, field(entry, "index")) + " ";
            // A skipped round prints nothing but "skip"; a kind, label or duration in the same
            // override is not read.
            const Json* skip = field(entry, "skip");
            if (skip && *skip == true) {
                out += "skip";
                continue;
            }
            std::string words;
            // Puts a space only between words, because out already ends with one after the target.
            const auto add = [&words](const std::string& word) {
                words += words.empty() ? word : " " + word;
            };
            if (const Json* kind = field(entry, "kind")) add(kindWord(*kind));
            if (const Json* label = field(entry, "label")) add(quote(*label));
            if (const Json* length = field(entry, "duration")) add(compactOf(*length));
            out += words;
        }
    }
    const Json* endOnFocus = field(group, "endOnFocus");
    if (endOnFocus && *endOnFocus == true) out += ", end on focus";
    return out;
}

// depth: how many groups enclose these nodes.
std::string listText(const Json& nodes, int depth) {
    std::string out;
    for (const Json& node : asList(nodes, "a sequence")) {
        // Every node adds some text, so out is empty only before the first one and no comma leads
        // the list.
        if (!out.empty()) out += ", ";
        const Json& map = asMap(node, "a node");
        out += isGroup(map) ? groupText(map, depth + 1) : periodText(map);
    }
    return out;
}

}  // namespace

std::string toText(const Json& nodes) {
    return listText(nodes, 0);
}

// A document that is no map, or has no "sequence" after plainOf, prints as empty text. A sequence
// that is there but is not a list throws in listText.
std::string sequenceText(const Json& document) {
    const JsonPtr plain = plainOf(std::make_shared<const Json>(document));
    // One branch is a temporary, so the whole conditional yields a temporary, and binding it to
    // this const reference keeps it alive until the return.
    const Json& sequence =
        plain->is_object() && plain->contains("sequence") ? (*plain)["sequence"] : Json::array();
    return toText(sequence);
}

}  // namespace quill::engine
