/*
 * Generates random sequences in the document format, prints them and parses the text back. The
 * result must equal a model, built here by expectedNode, of what the notation can carry, and must
 * expand to the same timeline once meaningOf has removed what the text leaves out. Sequences that
 * the expander refuses are skipped, so expansion comes before printing. A second test does the
 * same for documents with parameters, comparing against their plain form. When the notation learns
 * to carry another key, the generator, the model and meaningOf have to agree on it.
 */
#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/prepare.h"
#include "engine/text.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <random>

using quill::Json;
using namespace quill::engine;

namespace {

// A seeded generator of sequences that the document format accepts, with every
// kind of node, option and key the format knows, and many it does not.
class SequenceGenerator {
public:
    // A fixed seed repeats the same cases on each run with one standard library. Another library
    // may draw different numbers, because the standard does not fix how uniform_int_distribution
    // maps them.
    explicit SequenceGenerator(uint32_t seed) : m_random(seed) {}

    Json sequence(int depth = 0) {
        Json nodes = Json::array();
        const int count = pick(1, depth == 0 ? 5 : 3);
        for (int i = 0; i < count; ++i) {
            // The depth limit ends the recursion: a group passes its raised depth back to
            // sequence, so at most three groups sit inside one another.
            nodes.push_back(depth < 3 && chance(25) ? group(depth + 1) : period());
        }
        return nodes;
    }

private:
    // Both ends are included, so callers that pick an index must pass the size minus one.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <typename T>
    const T& oneOf(std::initializer_list<T> list) {
        // The reference points into the list made for the call and must be used or copied within
        // the same full expression.
        return *(list.begin() + pick(0, static_cast<int>(list.size()) - 1));
    }

    // An ISO text of the seconds, sometimes in a form that is not the normal one.
    std::string iso(int64_t seconds) {
        // Gives the parser spellings that differ from formatDuration's: 5400 seconds may become
        // PT90M or PT0H5400S. The model runs durations through normal() to undo this.
        if (seconds > 0 && seconds % 60 == 0 && chance(20)) {
            return "PT" + std::to_string(seconds / 60) + "M";  // PT90M
        }
        if (chance(10)) return "PT0H" + std::to_string(seconds) + "S";
        return formatDuration(seconds);
    }

    // Mixes lengths below a minute, whole minutes, arbitrary seconds and lengths with hours. The
    // result lies between 1 and 39599 seconds and is never zero, so it can serve as a period's
    // duration.
    int64_t length() {
        switch (pick(0, 3)) {
            case 0:
                return pick(1, 59);
            case 1:
                return 60 * pick(1, 120);
            case 2:
                return pick(1, 20000);
            default:
                return 3600 * pick(1, 10) + pick(0, 3599);
        }
    }

    std::string label() {
        // The pieces are chosen to confuse a parser: quotes and backslashes that need escaping,
        // the notation's own separators, and words or numbers that would mean something outside a
        // label. At least one piece is drawn, so a label is never empty, though it may be a single
        // blank.
        static const char* const pieces[] = {"a",
                                             "Deep",
                                             " ",
                                             "work",
                                             "\"",
                                             "\\",
                                             ",",
                                             "(",
                                             ")",
                                             "#2",
                                             "25m",
                                             "\xC3\xA9",
                                             "\xF0\x9F\x98\x80",
                                             "\t",
                                             "\xE2\x80\xA8",
                                             "focus",
                                             "x",
                                             "'",
                                             "FOCUS"};
        std::string out;
        const int count = pick(1, 6);
        for (int i = 0; i < count; ++i) out += pieces[pick(0, std::size(pieces) - 1)];
        return out;
    }

    const char* kind() {
        return oneOf<const char*>({"focus", "short-break", "long-break", "transition", "custom"});
    }

    Json cue() {
        Json c = Json::object();
        if (chance(30)) c["label"] = label();  // keys in any order
        // Exactly one of at and every is written, and expectedNode relies on that when it reads
        // every without a check. Only at may be zero; every starts at 60 seconds.
        if (chance(50)) {
            c["at"] = iso(chance(20) ? 0 : length());
        } else {
            c["every"] = iso(pick(60, 3600));
        }
        if (chance(50)) c["duration"] = iso(chance(30) ? 0 : pick(1, 300));
        if (chance(60)) c["mode"] = oneOf<const char*>({"pause", "along"});
        // A key the notation does not know, which must leave no trace in the text.
        if (chance(10)) c["note"] = "ignored";
        return c;
    }

    Json period() {
        Json p = Json::object();
        if (chance(30)) p["id"] = "p" + std::to_string(m_nextId++);
        p["kind"] = kind();
        if (chance(40)) p["label"] = label();
        p["duration"] = iso(length());
        const bool open = chance(20);
        if (open) {
            Json range = Json::object();
            // The limits are written as max before min, while the printed form has min first, so
            // the model must reorder them.
            if (chance(50)) range["max"] = iso(length());
            if (chance(50)) range["min"] = iso(length());
            p["open"] = range;
        }
        if (chance(40)) {
            const bool confirm = chance(60);
            p["advance"] = confirm ? "confirm" : "auto";
            // A grace is written only beside confirm, the one setting under which the model
            // expects it back.
            if (confirm && chance(50)) p["grace"] = iso(length());
        }
        if (chance(15)) p["color"] = oneOf<const char*>({"lamp", "sea", "stone"});
        if (chance(15)) p["sound"] = oneOf<const char*>({"focus", "none"});
        if (chance(10)) p["music"] = "https://example.org/x?y=1";
        // An open period never gets a flex of true, only false or no flex at all.
        if (chance(15)) p["flex"] = open ? false : chance(50);
        if (chance(40)) {
            Json cues = Json::array();
            // Zero cues still store an empty list, which has to read back as no cues key at all.
            const int count = pick(0, 3);
            for (int i = 0; i < count; ++i) cues.push_back(cue());
            p["cues"] = cues;
        }
        if (chance(10)) p["extra"] = Json{{"any", 1}};
        return p;
    }

    Json group(int depth) {
        const int rounds = pick(1, 4);
        Json body = sequence(depth);
        // Ramps and overrides may point only at periods, so the indexes of nested groups are left
        // out. If the body holds nothing but groups, neither list is written.
        std::vector<size_t> periods;
        for (size_t j = 0; j < body.size(); ++j) {
            if (!body[j].contains("repeat")) periods.push_back(j);
        }
        Json g = Json::object();
        if (chance(20)) g["endOnFocus"] = chance(50);  // keys in any order
        g["repeat"] = rounds;
        g["body"] = body;
        if (!periods.empty() && chance(40)) {
            Json ramp = Json::array();
            const int count = pick(1, 2);
            for (int i = 0; i < count; ++i) {
                const size_t j = periods[pick(0, static_cast<int>(periods.size()) - 1)];
                const int64_t base = parsePositive(body[j]["duration"]);
                // a shrinking step never brings the last round to zero
                const int64_t most = rounds > 1 ? (base - 1) / (rounds - 1) : 0;
                const bool shrink = most > 0 && chance(40);
                const int64_t step = shrink ? std::max<int64_t>(1, most / 4) : pick(1, 600);
                ramp.push_back(Json{{"index", j}, {"step", (shrink ? "-" : "") + iso(step)}});
            }
            g["ramp"] = ramp;
        }
        if (!periods.empty() && chance(40)) {
            Json overrides = Json::array();
            const int count = pick(1, 3);
            for (int i = 0; i < count; ++i) {
                Json o = Json::object();
                o["index"] = periods[pick(0, static_cast<int>(periods.size()) - 1)];
                o["round"] = chance(25) ? Json("last") : Json(pick(1, rounds));
                if (chance(20)) {
                    o["skip"] = true;
                    if (chance(30)) o["label"] = label();  // not printed beside skip
                } else {
                    // The number is read as three bits, so 5 sets the kind and the duration but
                    // not the label. Starting at 1 keeps an override from changing nothing.
                    const int what = pick(1, 7);  // at least one of the three
                    if (what & 1) o["kind"] = kind();
                    if (what & 2) o["label"] = label();
                    if (what & 4) o["duration"] = iso(length());
                }
                overrides.push_back(o);
            }
            g["overrides"] = overrides;
        }
        return g;
    }

public:
    // A document that declares a duration, a count and a text parameter, with
    // references to them in place of some lengths, counts and labels.
    Json documentWithParams() {
        Json sequence = this->sequence();
        // References go in after the sequence is complete, because group() has to parse real
        // durations to size its ramps.
        for (Json& node : sequence) addReferences(node);
        Json params = Json::array();
        params.push_back(Json{{"key", "focusLength"},
                              {"label", "Focus"},
                              {"type", "duration"},
                              {"default", iso(length())}});
        params.push_back(Json{
            {"key", "rounds"}, {"label", "Rounds"}, {"type", "count"}, {"default", pick(1, 4)}});
        params.push_back(
            Json{{"key", "subject"}, {"label", "Subject"}, {"type", "text"}, {"default", label()}});
        return Json{{"format", "seq/1"},
                    {"name", "Revise {subject}"},
                    {"params", params},
                    {"sequence", sequence}};
    }

private:
    // Walks down through groups to reach each period. The new count or length may no longer suit
    // the ramps and round numbers drawn earlier, so the test must cope with documents that are
    // refused.
    void addReferences(Json& node) {
        if (node.contains("repeat")) {
            if (chance(40)) node["repeat"] = "{rounds}";
            for (Json& child : node["body"]) addReferences(child);
            return;
        }
        if (chance(40)) node["duration"] = "{focusLength}";
        // The key unknown is not declared as a parameter, so that reference has to survive as
        // plain text while {subject} is replaced.
        if (chance(30)) node["label"] = "Study {subject} {unknown}";
    }

    // One stream feeds every choice, so an added or removed draw changes all the cases after it.
    std::mt19937 m_random;
    // Counts on through the generator's whole life, so an id is not repeated even between
    // sequences.
    int m_nextId = 0;
};

// Treats a null value like a missing key. The pointer refers into the map and is good only while
// the map stays alive and unchanged.
const Json* present(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

// What parsing the printed text gives for a node: what the notation can say,
// in the parser's key order and with durations in normal ISO form.
Json expectedNode(const Json& node);

Json expectedList(const Json& nodes) {
    Json out = Json::array();
    for (const Json& node : nodes) out.push_back(expectedNode(node));
    return out;
}

std::string normal(const Json& isoText) {
    return formatDuration(parseDuration(isoText));
}

// Keys are inserted in the order the parser writes them, because the test compares dumps and a
// different order would fail.
Json expectedNode(const Json& node) {
    Json out = Json::object();
    if (present(node, "repeat")) {
        out["repeat"] = node["repeat"];
        out["body"] = expectedList(node["body"]);
        // An empty list prints nothing, so the model leaves the key out; the overrides and cues
        // below follow the same rule.
        if (const Json* ramp = present(node, "ramp"); ramp && !ramp->empty()) {
            Json list = Json::array();
            for (const Json& r : *ramp) {
                const int64_t step = parseStep(r["step"]);
                // The sign is split off and only the size is formatted, so -300 becomes a minus
                // followed by the text for 300 seconds.
                list.push_back(
                    Json{{"index", r["index"]},
                         {"step", (step < 0 ? "-" : "") + formatDuration(std::abs(step))}});
            }
            out["ramp"] = list;
        }
        if (const Json* overrides = present(node, "overrides"); overrides && !overrides->empty()) {
            Json list = Json::array();
            for (const Json& o : *overrides) {
                Json e = Json::object();
                e["round"] = o["round"];
                e["index"] = o["index"];
                // A skipped round carries no other change in the text, so a label stored beside it
                // is lost on purpose.
                if (o.value("skip", false)) {
                    e["skip"] = true;
                } else {
                    if (const Json* k = present(o, "kind")) e["kind"] = *k;
                    if (const Json* l = present(o, "label")) e["label"] = *l;
                    if (const Json* d = present(o, "duration")) e["duration"] = normal(*d);
                }
                list.push_back(e);
            }
            out["overrides"] = list;
        }
        if (node.value("endOnFocus", false)) out["endOnFocus"] = true;
        return out;
    }
    out["kind"] = node["kind"];
    if (const Json* label = present(node, "label")) out["label"] = *label;
    out["duration"] = normal(node["duration"]);
    if (const Json* open = present(node, "open")) {
        Json range = Json::object();
        if (const Json* min = present(*open, "min")) range["min"] = normal(*min);
        if (const Json* max = present(*open, "max")) range["max"] = normal(*max);
        out["open"] = range;
    }
    // Advance auto is the default and prints nothing, so it is missing after reading back.
    if (node.value("advance", "auto") == "confirm") {
        out["advance"] = "confirm";
        if (const Json* grace = present(node, "grace")) out["grace"] = normal(*grace);
    }
    if (const Json* cues = present(node, "cues"); cues && !cues->empty()) {
        Json list = Json::array();
        for (const Json& c : *cues) {
            Json e = Json::object();
            if (const Json* at = present(c, "at")) {
                e["at"] = normal(*at);
            } else {
                e["every"] = normal(c["every"]);
            }
            // A cue that lasts zero seconds prints without a length and comes back without the
            // key, whereas a missing mode comes back spelled out as along.
            if (const Json* d = present(c, "duration"); d && parseDuration(*d) > 0) {
                e["duration"] = normal(*d);
            }
            e["mode"] = c.value("mode", "along");
            if (const Json* l = present(c, "label")) e["label"] = *l;
            list.push_back(e);
        }
        out["cues"] = list;
    }
    return out;
}

// The timeline without what the notation does not carry: ids, colours, sounds
// and music links.
Json meaningOf(const Timeline& timeline) {
    Json periods = Json::array();
    // Each period is taken by value, so clearing its fields leaves the caller's timeline whole.
    for (Period p : timeline.periods) {
        p.ref.clear();
        p.color.reset();
        p.sound.reset();
        p.music.reset();
        periods.push_back(p.toJson());
    }
    return Json{{"periods", periods}, {"total", timeline.total}};
}

// Printing a valid sequence and parsing the text gives what the notation can
// say of it, and that expands to the same plan; printing again gives the same
// text.
TEST(TextRoundTrip, GeneratedSequencesReadBackAsTheNotationSaysThem) {
    SequenceGenerator generator(20261214);
    int valid = 0;
    int refused = 0;
    while (valid < 3000) {
        const Json sequence = generator.sequence();
        Timeline timeline;
        try {
            // Expanding first decides whether the sequence is valid at all. Only then does a
            // failure to print or parse count against the notation.
            timeline = expandSequence(sequence);
        } catch (const SeqError&) {
            ++refused;  // such as every period skipped; the generator aims at valid ones
            continue;
        }
        ++valid;
        const std::string text = toText(sequence);
        Json parsed;
        try {
            parsed = parseText(text);
        } catch (const SeqError& e) {
            FAIL() << e.message() << "\n" << text << "\n" << sequence.dump();
        }
        // Comparing dumps checks key order as well as values. The two checks after it show that
        // printing is stable and that the plan is unchanged.
        ASSERT_EQ(parsed.dump(), expectedList(sequence).dump()) << text;
        ASSERT_EQ(toText(parsed), text);
        ASSERT_EQ(meaningOf(expandSequence(parsed)), meaningOf(timeline)) << text;
    }
    // With 3000 valid sequences, fewer than 150 may be refused. The bound fails the test if the
    // generator drifts towards invalid input and tests less than it seems to.
    EXPECT_LT(refused, valid / 20);
}

// A document with parameters is printed as it runs by default (plainOf), and
// reads back as that plain sequence.
TEST(TextRoundTrip, DocumentsWithParamsReadBackAsTheirPlainForm) {
    SequenceGenerator generator(7);
    int valid = 0;
    for (int i = 0; i < 1000; ++i) {
        const quill::JsonPtr document = quill::makeJson(generator.documentWithParams());
        Timeline timeline;
        try {
            timeline = expand(*document);
        } catch (const SeqError&) {
            continue;
        }
        ++valid;
        // The sequence is copied out, so it outlives the document that plainOf returns.
        const Json plain = (*plainOf(document))["sequence"];
        const std::string text = toText(plain);
        // Labels are built without braces, so the first brace in the text must belong to
        // {unknown}. If there is none, both searches give npos and still agree.
        ASSERT_EQ(text.find('{'), text.find("{unknown}")) << text;
        const Json parsed = parseText(text);
        ASSERT_EQ(parsed.dump(), expectedList(plain).dump()) << text;
        // The timeline came from the document with its references, so this also checks that the
        // plain form runs the same way.
        ASSERT_EQ(meaningOf(expandSequence(parsed)), meaningOf(timeline)) << text;
    }
    EXPECT_GT(valid, 900);
}

}  // namespace
