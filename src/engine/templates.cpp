/*
 * Holds a fixed list of ready-made techniques and turns a chosen one, with the caller's values,
 * into a sequence document. buildTemplate finds the entry, fills a complete map from the caller's
 * values or the knobs' defaults, checks each value with checkValue, and only then calls the
 * entry's build function. The build functions depend on that order, as they read keys with at()
 * and convert numbers without checking them again. Each returns a single node, made by looped for
 * techniques in rounds or by workBlock for a long block with a repeating cue.
 */
#include "engine/templates.h"

#include "engine/duration.h"
#include "engine/types.h"

#include <limits>

namespace quill::engine {
namespace {

// The default comes before the range in the parameters, but last in the knob itself.
Knob minutesKnob(std::string key, std::string label, int defaultValue, int min, int max) {
    return {std::move(key), std::move(label), KnobUnit::min, min, max, 1, defaultValue};
}

Knob roundsKnob(int defaultValue, int max = 12) {
    return {"rounds", "Rounds", KnobUnit::count, 1, max, 1, defaultValue};
}

// makeTemplates copies these constants, so the first call of templates() has to come after they
// are initialized.
const Knob kLongEvery{"longEvery", "Long break every", KnobUnit::count, 2, 12, 1, 4};
const Knob kEndOnFocus{"endOnFocus", "End on focus", KnobUnit::toggle, 0, 1, 1, true};
const Knob kHours{"hours", "Work block", KnobUnit::h, 1, 12, 1, 8};
const Knob kLook{"look", "Look away for", KnobUnit::s, 10, 60, 5, 20};
const Knob kStretch{"stretch", "Stretch for", KnobUnit::s, 20, 300, 10, 60};

// Counts and toggles use 1, so for a count the limit in checkValue is the full 64-bit maximum.
int64_t secondsPer(KnobUnit unit) {
    switch (unit) {
        case KnobUnit::min:
            return 60;
        case KnobUnit::h:
            return 3600;
        case KnobUnit::s:
        case KnobUnit::count:
        case KnobUnit::toggle:
            return 1;
    }
    return 1;
}

// The ISO text of a value in the given unit (values are checked beforehand).
std::string iso(const Json& value, KnobUnit unit) {
    // The product fits because checkValue has bounded the value by the same factor. For example,
    // 25 minutes become 25 * 60 = 1500 seconds.
    return formatDuration(value.get<int64_t>() * secondsPer(unit));
}

std::string m(const Json& minutes) {
    return iso(minutes, KnobUnit::min);
}

// A null label leaves the key out of the node.
Json period(const char* kind, const char* label, std::string duration) {
    Json node = Json::object();
    node["kind"] = kind;
    if (label) node["label"] = label;
    node["duration"] = std::move(duration);
    return node;
}

// The node of the round-based techniques.
Json looped(const Json& values, Json body, Json overrides = Json::array()) {
    Json group = Json::object();
    // This key and "endOnFocus" are read with at(), which throws when a key is missing, so a
    // template that uses looped must list both knobs.
    group["repeat"] = values.at("rounds");
    group["body"] = std::move(body);
    if (!overrides.empty()) group["overrides"] = std::move(overrides);
    // Comparing with true makes any other value, such as 1 or a text, read as off, and the key is
    // then left out.
    if (values.at("endOnFocus") == true) group["endOnFocus"] = true;
    return group;
}

// The node of the work-block techniques: one open-ended focus period with a
// repeating along cue.
Json workBlock(const Json& hours, std::string every, const char* label,
               std::optional<std::string> duration = std::nullopt) {
    Json node = period("focus", "Work block", iso(hours, KnobUnit::h));
    // An empty map sets no longest time, unlike the "max" that flowtime gives.
    node["open"] = Json::object();
    Json cue = Json::object();
    cue["every"] = std::move(every);
    // Hydration passes no duration, so its cue has no such key.
    if (duration) cue["duration"] = std::move(*duration);
    cue["mode"] = "along";
    cue["label"] = label;
    node["cues"] = Json::array({std::move(cue)});
    return node;
}

// Builds a round of focus and short break, then adds an override for each round whose break is to
// be long. With 8 rounds and a long break every 4, rounds 4 and 8 get one when endOnFocus is off,
// but only round 4 when it is on. If the first multiple lies beyond the last round, the list stays
// empty.
Json pomodoro(const Json& v) {
    const int64_t rounds = v.at("rounds").get<int64_t>();
    const int64_t every = v.at("longEvery").get<int64_t>();
    Json overrides = Json::array();
    // every >= 1 is checked beforehand; 0 would never advance.
    for (int64_t c = every; every > 0 && c <= rounds; c += every) {
        // With the defaults of 4 rounds and a long break every 4, the only candidate is the last
        // round, so the loop stops here at once and no override is written.
        if (c == rounds && v.at("endOnFocus") == true) break;
        Json entry = Json::object();
        entry["round"] = c;
        // Points at the short break, the second node of the body built below, so the order of that
        // body matters.
        entry["index"] = 1;
        entry["kind"] = "long-break";
        entry["duration"] = m(v.at("longBreak"));
        overrides.push_back(std::move(entry));
        // Near the top of the 64-bit range the next step would overflow, which is undefined for
        // signed numbers, so the loop is left first.
        if (c > std::numeric_limits<int64_t>::max() - every) break;
    }
    return looped(v,
                  Json::array({period("focus", nullptr, m(v.at("focus"))),
                               period("short-break", nullptr, m(v.at("shortBreak")))}),
                  std::move(overrides));
}

// Each entry gives its id, name, description, knobs and build function in that order. Every key a
// build function reads must belong to a knob of the same entry, because buildTemplate puts only
// listed knobs into the map it passes on.
std::vector<Template> makeTemplates() {
    std::vector<Template> list;
    list.push_back({"pomodoro",
                    "Pomodoro",
                    "Short focus rounds with short breaks and a longer break every few rounds.",
                    {minutesKnob("focus", "Focus", 25, 5, 120),
                     minutesKnob("shortBreak", "Short break", 5, 1, 30),
                     minutesKnob("longBreak", "Long break", 15, 5, 60), roundsKnob(4), kLongEvery,
                     kEndOnFocus},
                    pomodoro});
    list.push_back({"52-17",
                    "52/17",
                    "52 minutes of focus, then a proper 17 minute break.",
                    {minutesKnob("focus", "Focus", 52, 10, 120),
                     minutesKnob("break", "Break", 17, 5, 45), roundsKnob(2, 8), kEndOnFocus},
                    [](const Json& v) {
                        return looped(
                            v, Json::array({period("focus", nullptr, m(v.at("focus"))),
                                            period("short-break", nullptr, m(v.at("break")))}));
                    }});
    list.push_back({"ultradian",
                    "Ultradian",
                    "Long deep-work blocks that follow the body\u2019s 90 minute cycle.",
                    {minutesKnob("focus", "Deep work", 90, 45, 120),
                     minutesKnob("break", "Recovery", 20, 10, 40), roundsKnob(3, 6), kEndOnFocus},
                    [](const Json& v) {
                        // Recovery is a long-break, one of the two kinds that checkTarget may
                        // propose to trim.
                        return looped(
                            v, Json::array({period("focus", "Deep work", m(v.at("focus"))),
                                            period("long-break", "Recovery", m(v.at("break")))}));
                    }});
    list.push_back({"animedoro",
                    "Animedoro",
                    "Study, then watch one episode as the break.",
                    {minutesKnob("study", "Study", 50, 20, 90),
                     minutesKnob("episode", "Episode", 20, 10, 60), roundsKnob(3, 8), kEndOnFocus},
                    [](const Json& v) {
                        // To checkTarget a custom period is neither focus nor break, so an episode
                        // is neither scaled nor trimmed.
                        return looped(
                            v, Json::array({period("focus", "Study", m(v.at("study"))),
                                            period("custom", "Episode", m(v.at("episode")))}));
                    }});
    list.push_back({"20-20-20",
                    "20-20-20",
                    "A long work block; every 20 minutes, look 20 feet away for 20 seconds.",
                    {kHours, minutesKnob("every", "Every", 20, 5, 60), kLook},
                    [](const Json& v) {
                        // The look knob holds seconds and goes through iso with that unit: its
                        // default of 20 stays 20 seconds, while the default of 20 for "every"
                        // becomes 1200.
                        return workBlock(v.at("hours"), m(v.at("every")), "Look 20 feet away",
                                         iso(v.at("look"), KnobUnit::s));
                    }});
    list.push_back({"hydration",
                    "Hydration",
                    "A long work block with a nudge to drink some water every 45 minutes.",
                    {kHours, minutesKnob("every", "Every", 45, 15, 120)},
                    [](const Json& v) {
                        return workBlock(v.at("hours"), m(v.at("every")), "Drink some water");
                    }});
    list.push_back({"posture",
                    "Posture",
                    "A long work block; every 30 minutes, stand up and stretch for a minute.",
                    {kHours, minutesKnob("every", "Every", 30, 10, 90), kStretch},
                    [](const Json& v) {
                        return workBlock(v.at("hours"), m(v.at("every")), "Stand up and stretch",
                                         iso(v.at("stretch"), KnobUnit::s));
                    }});
    list.push_back({"flowtime",
                    "Flowtime",
                    "Focus until you naturally stop, then take a break.",
                    {minutesKnob("focus", "Expected focus", 45, 15, 120),
                     minutesKnob("max", "Longest focus", 90, 30, 180),
                     minutesKnob("break", "Break", 10, 3, 30), roundsKnob(2, 8), kEndOnFocus},
                    [](const Json& v) {
                        Json flow = period("focus", "Flow", m(v.at("focus")));
                        // In walk an open period ends by itself only at this limit, not at its
                        // planned length. By default the focus is planned for 45 minutes and may
                        // run to 90.
                        flow["open"] = Json{{"max", m(v.at("max"))}};
                        Json rest = period("short-break", nullptr, m(v.at("break")));
                        // A break that waits for confirmation still ends by itself once its grace
                        // has run. With the default of 10 minutes, walk ends it after 600 + 30 =
                        // 630 seconds if nothing else happens.
                        rest["advance"] = "confirm";
                        rest["grace"] = "PT30S";
                        return looped(v, Json::array({std::move(flow), std::move(rest)}));
                    }});
    return list;
}

// A number knob's value must be a whole number of 0 or more whose seconds fit.
void checkValue(const Knob& knob, const Json& value) {
    if (knob.unit == KnobUnit::toggle) return;  // anything but true reads as off
    const auto whole = json::wholeNumber(value);
    const std::string path = "values." + knob.key;
    if (!whole || *whole < 0) throw SeqError("must be a whole number of at least 0", path);
    // Dividing the limit avoids the overflow that multiplying the value first could cause. For
    // hours, the largest value accepted is the 64-bit maximum divided by 3600.
    if (*whole > std::numeric_limits<int64_t>::max() / secondsPer(knob.unit)) {
        throw SeqError("is too large", path);
    }
}

}  // namespace

// The list is built on the first call and lives until the program exits, so references to its
// entries stay valid.
const std::vector<Template>& templates() {
    static const std::vector<Template> list = makeTemplates();
    return list;
}

Json buildTemplate(std::string_view id, const Json& values) {
    for (const Template& t : templates()) {
        if (t.id != id) continue;
        // Only the keys of listed knobs get in; anything else in the caller's values is ignored.
        Json complete = Json::object();
        for (const Knob& knob : t.knobs) {
            const Json* given = nullptr;
            if (values.is_object()) {
                const auto it = values.find(knob.key);
                // A null counts as not given and falls back to the default. When values is not a
                // map at all, every knob takes its default.
                if (it != values.end() && !it->is_null()) given = &*it;
            }
            const Json& value = given ? *given : knob.defaultValue;
            // Defaults pass the same check as given values, so iso can rely on it wherever a
            // number came from.
            checkValue(knob, value);
            complete[knob.key] = value;
        }
        Json document = Json::object();
        document["format"] = "seq/1";
        document["name"] = t.name;
        document["sequence"] = Json::array({t.build(complete)});
        return document;
    }
    // Reached only when no id matches, since a matching entry returns or throws inside the loop.
    throw SeqError("no template \"" + std::string(id) + "\"");
}

}  // namespace quill::engine
