// Documents arrive from other people: whatever their shape, the engine answers
// with a timeline or a SeqError, and never with another exception or a crash.
#include "engine/expand.h"
#include "engine/params.h"
#include "engine/prepare.h"
#include "engine/run.h"

#include <gtest/gtest.h>

#include <random>

using quill::Json;
using namespace quill::engine;

namespace {

// Random documents close to the format: the right keys with values that are
// sometimes right, sometimes of another type and sometimes out of range.
class DocumentMaker {
public:
    // The generator is the only source of chance, so one seed gives the same documents on each run
    // with the same standard library. Another library may map the draws to ranges differently.
    explicit DocumentMaker(uint32_t seed) : m_random(seed) {}

    // Starts from a nearly valid document and spoils parts of it with small chances. If parts went
    // wrong too often, almost no document would get past the first checks to the deeper code.
    Json document() {
        Json doc = Json::object();
        if (chance(99)) doc["format"] = orBad(Json("seq/1"));
        // The candidates are all built before one is picked, so scalar() uses up a draw even when
        // its value is dropped.
        doc["name"] = pick({Json("Study {topic}"), Json(nullptr), scalar()});
        if (chance(30)) doc["params"] = params();
        if (chance(20)) doc["anchor"] = anchor();
        if (chance(10)) doc["target"] = {{"duration", duration()}};
        doc["sequence"] = chance(98) ? nodes(0) : scalar();
        return doc;
    }

private:
    // The draw runs from 0 to 99, so chance(0) is never true and chance(100) always is.
    bool chance(int percent) {
        return std::uniform_int_distribution<int>(0, 99)(m_random) < percent;
    }
    // Both ends are included, and lo must not be greater than hi.
    int number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    // The values are equally likely, so listing one twice doubles its share. The list must not be
    // empty, because the highest index would then be -1.
    Json pick(std::initializer_list<Json> values) {
        auto it = values.begin();
        std::advance(it, number(0, static_cast<int>(values.size()) - 1));
        return *it;
    }

    // `good` most of the time, now and then a value of another type.
    Json orBad(Json good) { return chance(4) ? scalar() : good; }

    // Beside the plain wrong types this holds numbers that do not fit a signed 64-bit integer:
    // 1e300 and UINT64_MAX.
    Json scalar() {
        return pick({Json(nullptr), Json(true), Json(-3), Json(0), Json(2.5), Json("x"), Json(""),
                     Json::array(), Json::object(), Json(1e300), Json(UINT64_MAX)});
    }

    // The chances are tried one after another, so each applies to what the earlier ones left: the
    // 8 percent for placeholders is 8 percent of the remaining 97.
    Json duration() {
        if (chance(3)) return scalar();
        // The names in braces are keys that params() defines. Most documents have no params, so a
        // placeholder often refers to nothing.
        if (chance(8)) return pick({Json("{len}"), Json("{len}"), Json("{rounds}"), Json("PT")});
        // This is the largest signed 64-bit number, so adding any positive length to it would
        // overflow.
        if (chance(1)) return "PT9223372036854775807S";
        if (chance(3)) return "-PT" + std::to_string(number(0, 600)) + "S";
        const int seconds = number(1, 4000);
        // The added 1 keeps the minutes above zero: 59 seconds gives PT1M and 4000 gives PT67M.
        return chance(50) ? Json("PT" + std::to_string(seconds) + "S")
                          : Json("PT" + std::to_string(seconds / 60 + 1) + "M");
    }

    // The keys at and every are drawn independently, so a cue may have one, both or neither.
    Json cue() {
        if (chance(2)) return scalar();
        Json c = Json::object();
        if (chance(60)) c["at"] = duration();
        if (chance(50)) c["every"] = duration();
        if (chance(50)) c["duration"] = duration();
        if (chance(50)) c["mode"] = orBad(pick({Json("pause"), Json("along")}));
        if (chance(30)) c["label"] = orBad(Json("On {topic}"));
        return c;
    }

    Json period() {
        Json p = Json::object();
        if (chance(95)) {
            p["kind"] = orBad(pick({Json("focus"), Json("short-break"), Json("long-break"),
                                    Json("transition"), Json("custom")}));
        }
        // With so few ids to choose from, two periods of one document often share one. The last
        // candidate contains a space.
        if (chance(20)) p["id"] = orBad(pick({Json("a"), Json("b"), Json("c"), Json("a b")}));
        if (chance(95)) p["duration"] = duration();
        if (chance(20)) p["advance"] = orBad(pick({Json("auto"), Json("confirm")}));
        if (chance(15)) p["grace"] = duration();
        // The two limits are drawn independently, so min can be greater than max.
        if (chance(15)) p["open"] = orBad(Json{{"min", duration()}, {"max", duration()}});
        if (chance(10)) p["color"] = orBad(Json("sea"));
        if (chance(10)) p["sound"] = orBad(Json("cue"));
        if (chance(15)) p["flex"] = orBad(pick({Json(true), Json(false)}));
        if (chance(10)) p["music"] = orBad(Json("https://x"));
        if (chance(30)) {
            Json cues = Json::array();
            // The count is drawn once, when the loop starts. Zero gives an empty list, which is a
            // different case from having no cues key.
            for (int i = number(0, 3); i > 0; --i) cues.push_back(cue());
            p["cues"] = orBad(cues);
        }
        if (chance(20)) p["label"] = orBad(Json("Read {topic}"));
        return p;
    }

    Json group(int depth) {
        Json g = Json::object();
        g["repeat"] = chance(80) ? Json(number(1, 5)) : orBad(Json("{rounds}"));
        // The body is one level deeper, and nodes() uses that depth to stop the nesting.
        g["body"] = chance(98) ? nodes(depth + 1) : scalar();
        if (chance(30)) {
            Json ramps = Json::array();
            for (int i = number(0, 2); i > 0; --i) {
                ramps.push_back(chance(90)
                                    ? Json{{"index", chance(95) ? number(0, 1) : number(-1, 3)},
                                           {"step", duration()}}
                                    : scalar());
            }
            g["ramp"] = ramps;
        }
        if (chance(30)) {
            Json overrides = Json::array();
            for (int i = number(0, 3); i > 0; --i) {
                // Round 1 exists in any group that repeats at least once, so most overrides hit a
                // real round. The rare range from 0 to 6 reaches below the first round and past
                // the highest literal repeat of 5.
                Json o = {{"round", chance(20) ? Json("last")
                                               : Json(chance(95) ? number(1, 1) : number(0, 6))},
                          {"index", chance(95) ? number(0, 1) : number(-1, 3)}};
                // These three keys are independent, so an override can also carry none of them and
                // change nothing.
                if (chance(30)) o["skip"] = pick({Json(true), Json(false)});
                if (chance(30)) o["kind"] = orBad(Json("long-break"));
                if (chance(30)) o["duration"] = duration();
                overrides.push_back(orBad(o));
            }
            g["overrides"] = overrides;
        }
        if (chance(20)) g["endOnFocus"] = orBad(Json(true));
        return g;
    }

    // A list is never empty here. Groups are made only at depths 0, 1 and 2, which ends the
    // recursion and limits the size: three nested groups with 5 repeats each already play their
    // innermost body 125 times.
    Json nodes(int depth) {
        Json list = Json::array();
        for (int i = number(1, 4); i > 0; --i) {
            if (chance(1)) {
                list.push_back(scalar());
            } else if (depth < 3 && chance(30)) {
                list.push_back(group(depth));
            } else {
                list.push_back(period());
            }
        }
        return list;
    }

    // When there is a list, len and rounds are both in it, but topic only half of the time. Texts
    // with {topic} are thus tried with and without a matching param.
    Json params() {
        if (chance(2)) return scalar();
        Json list = Json::array();
        list.push_back(
            {{"key", "len"}, {"label", "Length"}, {"type", "duration"}, {"default", duration()}});
        list.push_back({{"key", "rounds"},
                        {"label", "Rounds"},
                        {"type", "count"},
                        {"default", chance(95) ? Json(number(1, 6)) : orBad(Json(0))}});
        if (chance(50)) {
            list.push_back({{"key", "topic"},
                            {"label", "Topic"},
                            {"type", "text"},
                            {"default", orBad(Json("Maths"))}});
        }
        return list;
    }

    Json anchor() {
        return pick({Json{{"slot", duration()}}, Json{{"end", orBad(Json("18:00"))}},
                     Json::object(), scalar()});
    }

    // Each draw moves this state on, so adding or removing a single draw changes the documents
    // that come after it.
    std::mt19937 m_random;
};

TEST(Robustness, EveryDocumentGivesATimelineOrASeqError) {
    // The fixed seed makes a failing document come back on the next run.
    DocumentMaker maker(20261214);
    int expanded = 0;
    int refused = 0;
    for (int i = 0; i < 4000; ++i) {
        const Json doc = maker.document();
        try {
            // A refused document leaves here by exception, so only expanded ones are counted and
            // run.
            const Timeline t = expand(doc);
            ++expanded;
            // A timeline that expands can be run and read at any moment.
            const Session s{1000,
                            {{LogType::pause, 1100, {}, {}},
                             {LogType::resume, 1200, {}, {}},
                             {LogType::extend, 1300, {}, 60.0},
                             {LogType::advance, 1400, {}, {}}}};
            // The moments fall before the start, at the start, inside the pause from 1100 to 1200,
            // after the last event and far beyond it.
            for (double now : {900.0, 1000.0, 1150.0, 1500.0, 1e6}) {
                // The results are dropped on purpose, since for a random document no expected
                // value is known. What counts is that the calls return.
                stateAt(t, s, now);
                replay(t, s, now);
                boundaries(t, s, 100, now);
            }
        } catch (const SeqError&) {
            ++refused;
        } catch (const std::exception& e) {
            // This records the failure without leaving the loop, and prints the document so that
            // it can be tried alone.
            ADD_FAILURE() << "expand threw " << e.what() << " for " << quill::json::dump(doc);
        }
        // The second block stands apart so that these functions also see the documents that
        // expand() refused.
        try {
            paramsOf(doc);
            resolveParams(doc);
            slotFor(doc, 12 * 3600);
            anchoredAt(plainOf(quill::makeJson(doc)), 1.7e9);
        } catch (const SeqError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "threw " << e.what() << " for " << quill::json::dump(doc);
        }
    }
    RecordProperty("expanded", expanded);
    RecordProperty("refused", refused);
    // The maker must produce both kinds, or the test proves little.
    EXPECT_GT(expanded, 200);
    // Both limits are 5 percent of the 4000 documents, so changes to the chances above must keep a
    // fair share of each outcome.
    EXPECT_GT(refused, 200);
}

}  // namespace
