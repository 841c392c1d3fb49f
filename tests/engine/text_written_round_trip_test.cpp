/*
 * Starts from text instead of JSON: a random writer produces the notation in the many spellings a
 * person may use. Each text is parsed, printed and parsed again, and the two parsed forms must
 * match once printedOrder has put the keys in the printer's order. The first text is never
 * compared with the printed one, since many spellings lead to the same nodes. Nothing is expanded
 * here, so a text has to be readable but need not describe a plan that can run.
 */
#include "engine/text.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <random>

using quill::Json;
using namespace quill::engine;

namespace {

// A seeded writer of texts as people type them: any letter case, bare minutes,
// every kind word, blanks of every sort, labels with escapes, targets by kind
// word or by position, group options in any order.
class TextWriter {
public:
    // The seed fixes the stream of numbers, but not quite the texts: C++ leaves open which operand
    // of + runs first, so compilers may place the drawn blanks differently.
    explicit TextWriter(uint32_t seed) : m_random(seed) {}

    std::string sequence(int depth = 0) {
        std::string out;
        const int count = pick(1, depth == 0 ? 4 : 3);
        for (int i = 0; i < count; ++i) {
            if (i) out += blank(0) + "," + blank(0);
            // The kind is reported back for the sake of group(); at the top level nobody needs it.
            std::string kind;
            out += node(depth, kind);
        }
        return out;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // Changes about half of the letters in one word out of five. It is used for words and units
    // but not for labels, whose letters must come back exactly as written.
    std::string cased(std::string word) {
        if (chance(20)) {
            for (char& c : word) {
                if (c >= 'a' && c <= 'z' && chance(50)) c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return word;
    }

    // Blanks between tokens; at least one unless `least` is 0.
    std::string blank(int least = 1) {
        static const char* const blanks[] = {
            " ", " ", " ", "  ", "\t", "\n", "\r\n", "\xC2\xA0", "\xE2\x80\x83", "\xE3\x80\x80"};
        std::string out;
        const int count = pick(least, 2);
        for (int i = 0; i < count; ++i) out += blanks[pick(0, std::size(blanks) - 1)];
        return out;
    }

    // Zero is offered only where the caller allows it, which is for a cue's at and for. Each of
    // the other forms has at least one part that starts at 1, so the rest of the notation never
    // gets a zero length.
    std::string duration(bool zero = false) {
        if (zero && chance(30)) return oneOf({"0", "0s", "0m", "0h0m"});
        switch (pick(0, 3)) {
            case 0:
                return std::to_string(pick(1, 240));  // bare minutes
            case 1:
                return cased(std::to_string(pick(1, 99)) + "m");
            case 2:
                return cased(std::to_string(pick(1, 5000)) + "s");
            default:
                return cased(std::to_string(pick(1, 9)) + "h" + std::to_string(pick(0, 59)) + "m" +
                             std::to_string(pick(1, 59)) + "s");
        }
    }

    std::string oneOf(std::initializer_list<const char*> words) {
        return *(words.begin() + pick(0, static_cast<int>(words.size()) - 1));
    }

    std::string label() {
        // These pieces are already escaped for the notation, so they can stand between the quotes
        // as they are. A raw quote here would end the label early.
        static const char* const pieces[] = {"Deep", " ",     "work",     "\\\"",
                                             "\\\\", ",",     "(",        ")",
                                             "#1",   "focus", "\xC3\xA9", "\xF0\x9F\x98\x80",
                                             "x",    "25m",   "'"};
        std::string out = "\"";
        const int count = pick(1, 5);
        for (int i = 0; i < count; ++i) out += pieces[pick(0, std::size(pieces) - 1)];
        return out + "\"";
    }

    // A kind word and the document kind it gives.
    std::string kindWord(std::string& kind) {
        static const std::pair<const char*, const char*> words[] = {
            {"focus", "focus"},           {"break", "short-break"}, {"short-break", "short-break"},
            {"long-break", "long-break"}, {"long", "long-break"},   {"get-ready", "transition"},
            {"transition", "transition"}, {"custom", "custom"}};
        // Several words lead to one kind, as break and short-break do. The caller gets the kind
        // through the parameter, because the spelling alone does not show whether two periods are
        // of the same kind.
        const auto& [word, k] = words[pick(0, std::size(words) - 1)];
        kind = k;
        return cased(word);
    }

    std::string period(std::string& kind) {
        std::string out = kindWord(kind);
        if (chance(30)) out += blank(0) + label() + blank(0);
        // A closing quote already ends the label, so focus"Deep"25m is valid text. Without a label
        // the blank is required, or the kind word and the number would run together.
        out += (out.back() == '"' ? blank(0) : blank()) + duration();
        bool open = false;
        bool confirm = false;
        const int options = pick(0, 3);
        for (int i = 0; i < options; ++i) {
            out += blank();
            // Open and confirm may each appear once. Drawing one of them a second time falls
            // through to the last branch and writes a cue, which may be repeated.
            const int which = pick(0, 2);
            if (which == 0 && !open) {
                open = true;
                out += cased("open");
                if (chance(50)) out += blank() + cased("min") + blank() + duration();
                if (chance(50)) out += blank() + cased("max") + blank() + duration();
            } else if (which == 1 && !confirm) {
                confirm = true;
                out += cased("confirm");
                if (chance(50)) out += blank() + cased("grace") + blank() + duration();
            } else {
                const bool at = chance(50);
                // Passing the flag on to duration allows a zero only after at, never after every.
                out += cased("cue") + blank() + cased(at ? "at" : "every") + blank() + duration(at);
                if (chance(50)) out += blank() + cased("for") + blank() + duration(true);
                if (chance(60)) out += blank() + cased(oneOf({"pause", "along"}));
                if (chance(40)) out += blank() + label();
            }
        }
        return out;
    }

    std::string node(int depth, std::string& kind) {
        if (depth < 3 && chance(30)) {
            // An empty kind marks a group, and group() uses that to tell periods from nested
            // groups.
            kind.clear();
            return group(depth + 1);
        }
        return period(kind);
    }

    std::string group(int depth) {
        const int rounds = pick(1, 5);
        std::vector<std::string> kinds;
        std::string body;
        const int count = pick(1, 3);
        for (int i = 0; i < count; ++i) {
            if (i) body += blank(0) + "," + blank(0);
            std::string kind;
            body += node(depth, kind);
            kinds.push_back(kind);
        }
        std::string out =
            std::to_string(rounds) + cased("x") + blank(0) + "(" + blank(0) + body + blank(0) + ")";
        // Only periods can be the target of a ramp or a round, so the positions of nested groups
        // are left out.
        std::vector<int> periods;
        for (int j = 0; j < count; ++j) {
            if (!kinds[j].empty()) periods.push_back(j);
        }
        const int options = pick(0, 3);
        for (int i = 0; i < options; ++i) {
            out += blank(0) + "," + blank(0);
            // Without periods the only option left is the one that needs no target. This also
            // keeps the pick below from running on an empty list, where size() - 1 would wrap
            // around.
            const int which = periods.empty() ? 2 : pick(0, 2);
            if (which == 2) {
                out += cased("end") + blank() + cased("on") + blank() + cased("focus");
                continue;
            }
            const std::string target = targetOf(kinds, periods[pick(0, periods.size() - 1)]);
            if (which == 0) {
                // The step is not measured against the period's length, so a minus may shrink a
                // round below zero. That does no harm here, because the text is only parsed and
                // printed.
                out += cased("ramp") + blank() + target + blank() + (chance(50) ? "+" : "-") +
                       duration();
                continue;
            }
            out += cased("round") + blank() +
                   (chance(25) ? cased("last") : std::to_string(pick(1, rounds))) + blank() +
                   target;
            if (chance(25)) {
                out += blank() + cased("skip");
            } else {
                // The three bits select kind, label and duration, and the checks below keep that
                // order in the text. A value of 6 writes a label and a duration.
                const int what = pick(1, 7);
                std::string ignored;
                // The new kind is thrown away because targets are named by the kinds in the body,
                // not by those a round changes to.
                if (what & 1) out += blank() + kindWord(ignored);
                if (what & 2) out += blank() + label();
                if (what & 4) out += blank() + duration();
            }
        }
        return out;
    }

    // The position written as #n, or as a kind word when the kind is unique.
    std::string targetOf(const std::vector<std::string>& kinds, int j) {
        // The count includes the period itself, so 1 means that its kind is unique. For focus,
        // break, focus the middle one may be written as break or #2, while the first is always #1.
        int same = 0;
        for (const std::string& k : kinds) same += k == kinds[j];
        if (same == 1 && chance(60)) {
            static const std::pair<const char*, const char*> words[] = {{"focus", "focus"},
                                                                        {"short-break", "break"},
                                                                        {"long-break", "long"},
                                                                        {"transition", "get-ready"},
                                                                        {"custom", "custom"}};
            for (const auto& [k, word] : words) {
                if (kinds[j] == k) return cased(word);
            }
        }
        // Positions in the text count from 1, while the indexes here count from 0.
        return "#" + std::to_string(j + 1);
    }

    std::mt19937 m_random;
};

// The nodes with each period's "open" moved before "advance" and "grace", the
// order in which the printer writes them.
Json printedOrder(const Json& nodes) {
    Json out = Json::array();
    for (const Json& node : nodes) {
        if (node.contains("repeat")) {
            Json group = node;
            group["body"] = printedOrder(node["body"]);
            out.push_back(group);
            continue;
        }
        Json period = Json::object();
        // The list also acts as a filter. A new period key that the parser starts to write must be
        // added here, or the comparison fails.
        for (const char* key : {"kind", "label", "duration", "open", "advance", "grace", "cues"}) {
            if (node.contains(key)) period[key] = node[key];
        }
        out.push_back(period);
    }
    return out;
}

// Whatever a person writes, the printed form of the parsed nodes reads back as
// the same nodes, and printing those again gives the same text.
TEST(TextRoundTrip, WrittenTextsReadBackFromTheirPrintedForm) {
    TextWriter writer(4242);
    for (int i = 0; i < 3000; ++i) {
        const std::string text = writer.sequence();
        Json nodes;
        // The exception is caught so that a failure shows the text that could not be read.
        try {
            nodes = parseText(text);
        } catch (const SeqError& e) {
            FAIL() << e.message() << "\n" << text;
        }
        const std::string printed = toText(nodes);
        const Json again = parseText(printed);
        // The original text and the printed one are both shown, since a mismatch may come from
        // either the parser or the printer.
        ASSERT_EQ(again.dump(), printedOrder(nodes).dump()) << text << "\n" << printed;
        ASSERT_EQ(toText(again), printed);
    }
}

}  // namespace
