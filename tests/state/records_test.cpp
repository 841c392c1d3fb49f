/*
 * Checks how stored rows become objects the program can use: a preset, a full session record and a
 * compact session summary, along with the readers for sources, reviews and documents that they
 * rest on. Helpers build rows with fixed fields, and the tests vary the JSON texts and times. The
 * full record serves as the reference: a summary of the same row must give the same replay, focus
 * spans and pauses. Broken input is split throughout into what merely leaves a field empty and
 * what makes the row fail.
 */
#include "data/db.h"
#include "engine/types.h"
#include "state/preset_source.h"
#include "state/review.h"
#include "state/session_record.h"
#include "state/session_summary.h"
#include "state/stored_preset.h"
#include "state/try_expand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quill;
using namespace quill::state;

namespace {

// A single focus of 100 s, short enough that the spans and pauses below can be worked out by hand.
const char* kOneFocus =
    R"({"format":"seq/1","name":"One","sequence":[{"kind":"focus","duration":"PT100S"}]})";
// Focus 100 s, break 50 s, focus 100 s.
const char* kThree =
    R"({"format":"seq/1","name":"Three","sequence":[{"kind":"focus","duration":"PT100S"},)"
    R"({"kind":"short-break","duration":"PT50S"},{"kind":"focus","duration":"PT100S"}]})";

// The values go in by position, so their order must match the fields of PresetRow. Tests rely on
// the fixed id p1, the public slug and the update time, whose last three digits show whether
// milliseconds survive.
data::PresetRow presetRow(std::string definition, std::optional<std::string> source = {}) {
    return {"p1",
            "Name",
            std::move(definition),
            "lamp",
            "none",
            1,
            1'700'000'000'123,
            std::nullopt,
            "slug",
            std::nullopt,
            std::nullopt,
            std::move(source),
            true};
}

// Also filled by position. Only the texts, the times and the review vary; a test that needs
// another id, status or preset id changes the row afterwards.
data::SessionRow sessionRow(std::string preset, std::string log, double startedAt,
                            std::optional<double> endedAt,
                            std::optional<std::string> review = std::nullopt) {
    return {"s1",    "p1",   "Name",       std::move(preset), startedAt, std::move(log),
            endedAt, "done", std::nullopt, std::move(review), 1,         std::nullopt,
            true};
}

}  // namespace

TEST(PresetSource, JsonForms) {
    // With neither an author nor a creator name, the handle also stands in as the creator's name,
    // so h appears twice in the output.
    const PresetSource handleOnly{"s", "N", std::nullopt, "h", std::nullopt};
    EXPECT_EQ(handleOnly.encode(),
              R"({"slug":"s","name":"N","author":null,"creator":{"handle":"h","name":"h"}})");
    // The author comes before the handle when the creator has no name of its own.
    const PresetSource byAuthor{"s", "N", "Ann", "h", std::nullopt};
    EXPECT_EQ(byAuthor.toJson()["creator"]["name"], "Ann");
    // A creator is written only with a handle. Without one the whole entry is null, and the name
    // Cat is not stored.
    const PresetSource noHandle{"s", "N", "Ann", std::nullopt, "Cat"};
    EXPECT_EQ(noHandle.encode(), R"({"slug":"s","name":"N","author":"Ann","creator":null})");
    const PresetSource full{"s", "N", "Ann", "h", "Cat"};
    EXPECT_EQ(PresetSource::decode(full.encode()), full);
}

TEST(PresetSource, DecodeNeverFails) {
    // Missing text, broken JSON, a value that is not an object, and a missing or wrongly typed
    // field all give no source at all, not one that is partly filled.
    const std::optional<std::string> cases[] = {
        std::nullopt,
        "",
        "nope",
        "[]",
        R"({"slug":1,"name":"N"})",
        R"({"name":"N"})",
        R"({"slug":"s","name":"N","author":3})",
        R"({"slug":"s","name":"N","creator":{"handle":5}})"};
    for (const auto& text : cases) {
        EXPECT_FALSE(PresetSource::decode(text)) << text.value_or("(none)");
    }
    // A creator that is not an object is ignored.
    const auto read = PresetSource::decode(R"({"slug":"s","name":"N","creator":"x"})");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->creatorHandle);
    // fromJson throws where decode returns nothing: here the name is missing.
    EXPECT_THROW(PresetSource::fromJson(Json::parse(R"({"slug":"s"})")), std::invalid_argument);
}

struct RatingsCase {
    std::optional<std::string> text;
    std::map<int, int> expected;
};

// One bad entry empties the whole map: with keys 0 and x, the good rating under 0 is lost too.
// Fractions are cut, not rounded, so 2.9 reads as 2.
TEST(Review, Ratings) {
    const RatingsCase cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"{", {}},
        {R"({"ratings":null})", {}},
        {R"({"ratings":{"0":5,"3":2.9}})", {{0, 5}, {3, 2}}},
        {R"({"ratings":{"0":5,"x":2}})", {}},
        {R"({"ratings":{"0":"5"}})", {}},
        {R"({"ratings":[1]})", {}},
        {R"({"distractions":[1]})", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ratingsOf(c.text), c.expected) << c.text.value_or("(none)");
    }
}

struct DistractionsCase {
    std::optional<std::string> text;
    std::vector<double> expected;
};

// The list is read whole or not at all, so 3 is dropped along with the x beside it. Its order is
// kept as stored: 20 stays before 10.5.
TEST(Review, Distractions) {
    const DistractionsCase cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"[1]", {}},
        {R"({"distractions":[3,"x"]})", {}},
        {R"({"distractions":"3"})", {}},
        {R"({"distractions":[20,10.5]})", {20, 10.5}},
        {R"({"ratings":{}})", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(distractionsOf(c.text), c.expected) << c.text.value_or("(none)");
    }
}

TEST(Review, AddDistractions) {
    // Old and new times are merged, sorted and stripped of duplicates: 10, 20 with 20, 5 gives 5,
    // 10, 20. The other keys stay, and whole numbers are written as 5.0 because the times are
    // doubles.
    EXPECT_EQ(addDistractions(R"({"a":1,"distractions":[10,20],"ratings":{"0":4}})", {20, 5}),
              R"({"a":1,"distractions":[5.0,10.0,20.0],"ratings":{"0":4}})");
    EXPECT_EQ(addDistractions(std::nullopt, {7}), R"({"distractions":[7.0]})");
    EXPECT_EQ(addDistractions("", {7}), R"({"distractions":[7.0]})");
    // A review that does not read loses its other keys.
    EXPECT_EQ(addDistractions(R"({"a":1,"distractions":["x"]})", {1}),
              R"({"a":1,"distractions":[1.0]})");
    // A review that is not an object is replaced by a new one, and duplicates within the added
    // times collapse as well.
    EXPECT_EQ(addDistractions("[]", {2, 2}), R"({"distractions":[2.0]})");
}

TEST(TryExpand, NoneForDocumentsThatDoNotExpand) {
    EXPECT_TRUE(tryExpand(Json::parse(kOneFocus)));
    // The good document comes first, so that a tryExpand which returned nothing for every input
    // would fail here.
    const char* bad[] = {
        R"({"format":"seq/1","sequence":{"kind":"focus"}})",
        R"({"format":"seq/1","sequence":[{"kind":"nap","duration":"PT1M"}]})",
        R"({"format":"seq/2","sequence":[]})",
        R"([1,2])",
    };
    // Each of these parses as JSON but does not expand: a sequence that is an object, an unknown
    // kind, another format, and a top-level list. The result is empty and no exception escapes.
    for (const char* text : bad) {
        EXPECT_FALSE(tryExpand(Json::parse(text))) << text;
    }
}

TEST(StoredPreset, FromRow) {
    const auto preset = StoredPreset::fromRow(
        presetRow(kOneFocus, R"({"slug":"s","name":"N","author":null,"creator":null})"));
    EXPECT_EQ(preset.id(), "p1");
    EXPECT_EQ(preset.definition()["name"], "One");
    EXPECT_EQ(preset.updatedAt().toMSecsSinceEpoch(), 1'700'000'000'123);
    // The instant is stored as milliseconds since the epoch but handed out in local time; the
    // check above compares the instant alone, so the time spec needs its own.
    EXPECT_EQ(preset.updatedAt().timeSpec(), Qt::LocalTime);
    ASSERT_TRUE(preset.source());
    EXPECT_EQ(preset.source()->slug, "s");
    EXPECT_EQ(preset.publicSlug(), "slug");
    const auto& timeline = preset.timeline();
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->total, 100);
    // A copy reads the same timeline.
    const StoredPreset copy = preset;
    EXPECT_EQ(copy.timeline(), timeline);

    // How much is lost depends on the part that is broken. An unreadable source leaves the preset
    // without one, and a definition that is an object but does not expand leaves it without a
    // timeline. Only a definition that is not a JSON object fails the row.
    EXPECT_FALSE(StoredPreset::fromRow(presetRow(kOneFocus, "garbage")).source());
    EXPECT_THROW(StoredPreset::fromRow(presetRow("[1]")), data::DbError);
    EXPECT_THROW(StoredPreset::fromRow(presetRow("{")), data::DbError);
    EXPECT_FALSE(StoredPreset::fromRow(presetRow(R"({"format":"x"})")).timeline());
}

struct TargetCase {
    const char* document;
    std::optional<int64_t> expected;
};

TEST(StoredPreset, TargetSeconds) {
    // Only a target object with a duration counts; a plain string or null means no target. PT1H30M
    // is 3600 + 1800 = 5400 s, and {len} is replaced by the parameter's default of PT40M, 2400 s.
    const TargetCase cases[] = {
        {R"({"format":"seq/1","sequence":[]})", std::nullopt},
        {R"({"format":"seq/1","target":"PT1H","sequence":[]})", std::nullopt},
        {R"({"format":"seq/1","target":null,"sequence":[]})", std::nullopt},
        {R"({"format":"seq/1","target":{"duration":"PT1H30M"},"sequence":[]})", 5400},
        {R"({"format":"seq/1","params":[{"key":"len","label":"Length","type":"duration",)"
         R"("default":"PT40M"}],"target":{"duration":"{len}"},"sequence":[]})",
         2400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoredPreset::fromRow(presetRow(c.document)).targetSeconds(), c.expected)
            << c.document;
    }
    // A target whose duration does not parse is an error, unlike a missing target, which gives an
    // empty result.
    EXPECT_THROW(
        StoredPreset::fromRow(presetRow(R"({"target":{"duration":"1h"}})")).targetSeconds(),
        engine::SeqError);
}

TEST(SessionRecord, FromRow) {
    const auto record = SessionRecord::fromRow(
        sessionRow(kOneFocus, R"([{"type":"pause","at":120},{"type":"resume","at":130}])", 100, 210,
                   R"({"ratings":{"0":4},"distractions":[150]})"));
    EXPECT_EQ(record.presetId(), "p1");
    EXPECT_EQ(record.session().startedAt, 100);
    ASSERT_EQ(record.session().log.size(), 2u);
    EXPECT_EQ(record.session().log[1].type, engine::LogType::resume);
    EXPECT_EQ(record.ratings(), (std::map<int, int>{{0, 4}}));
    EXPECT_EQ(record.distractions(), std::vector<double>{150});
    ASSERT_TRUE(record.timeline());

    // A broken review costs only the ratings and distractions; the record itself still loads.
    const auto noReview = SessionRecord::fromRow(sessionRow(kOneFocus, "[]", 0, {}, "{bad"));
    EXPECT_TRUE(noReview.ratings().empty());
    EXPECT_TRUE(noReview.distractions().empty());

    // A preset that is not an object, or a log that is not a JSON list, throws DbError. A log that
    // is a list but holds something other than events throws SeqError, so code that loads rows has
    // to expect both types.
    EXPECT_THROW(SessionRecord::fromRow(sessionRow("[]", "[]", 0, {})), data::DbError);
    EXPECT_THROW(SessionRecord::fromRow(sessionRow(kOneFocus, "{}", 0, {})), data::DbError);
    EXPECT_THROW(SessionRecord::fromRow(sessionRow(kOneFocus, "nope", 0, {})), data::DbError);
    EXPECT_THROW(SessionRecord::fromRow(sessionRow(kOneFocus, "[1]", 0, {})), engine::SeqError);
}

// Records of rows that store the same preset text share its decoded document and
// timeline; every record still answers as one decoded alone.
TEST(SessionRecord, SameDocumentTextsShareOneTimeline) {
    const char* other = R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT10M"},)"
                        R"({"kind":"short-break","duration":"PT2M"}]})";
    const auto a = SessionRecord::fromRow(sessionRow(kOneFocus, "[]", 0, 600));
    const auto b = SessionRecord::fromRow(sessionRow(kOneFocus, "[]", 900, 1500));
    const auto c = SessionRecord::fromRow(sessionRow(other, "[]", 0, 720));
    ASSERT_TRUE(a.timeline() && b.timeline() && c.timeline());
    // Addresses are compared, not values: equal timelines held twice would pass a value check but
    // fail this one.
    EXPECT_EQ(&*a.timeline(), &*b.timeline());
    EXPECT_EQ(&a.preset(), &b.preset());
    EXPECT_NE(&*a.timeline(), &*c.timeline());
    // Sharing a document does not make two records the same one; they still differ in their times.
    EXPECT_FALSE(a.sameAs(b));

    struct Case {
        const char* name;
        const char* preset;
        double startedAt;
        double endedAt;
    };
    const Case cases[] = {{"first", kOneFocus, 0, 600},
                          {"again", kOneFocus, 900, 1500},
                          {"other", other, 0, 720},
                          {"other again", other, 3000, 3200}};
    // Each text is used twice, so both a first decoding and a reused one are compared with a
    // document expanded on its own.
    for (const Case& k : cases) {
        const auto shared =
            SessionRecord::fromRow(sessionRow(k.preset, "[]", k.startedAt, k.endedAt));
        const auto alone = tryExpand(data::decodeJson(k.preset));
        ASSERT_TRUE(alone) << k.name;
        EXPECT_EQ(shared.preset(), data::decodeJson(k.preset)) << k.name;
        EXPECT_EQ(*shared.timeline(), *alone) << k.name;
    }

    // A text that does not read is never kept: it fails each time.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(SessionRecord::fromRow(sessionRow("[]", "[]", 0, {})), data::DbError);
}

using Spans = std::vector<std::pair<double, double>>;

struct SpansCase {
    const char* name;
    const char* preset;
    const char* log;
    double startedAt;
    std::optional<double> endedAt;
    double now;
    Spans expected;
};

// In the first case focus runs from 100, stops for the pause at 120, goes on at 130 and ends with
// the pause at 150, since nothing resumes it before the end at 200. In the third, focus fills 100
// to 200 and the 50 s break is stretched by a 10 s pause, so the second focus starts at 260, not
// 250.
TEST(SessionRecord, FocusSpans) {
    const SpansCase cases[] = {
        {"pauses cut out, open pause runs to the end",
         kOneFocus,
         R"([{"type":"pause","at":120},{"type":"resume","at":130},{"type":"pause","at":150},)"
         R"({"type":"end","at":200}])",
         100,
         200,
         500,
         {{100, 120}, {130, 150}}},
        {"no end: up to now", kOneFocus, "[]", 100, std::nullopt, 160, {{100, 160}}},
        {"a pause inside the break leaves focus alone",
         kThree,
         R"([{"type":"pause","at":210},{"type":"resume","at":220}])",
         100,
         400,
         1000,
         {{100, 200}, {260, 360}}},
        {"no timeline", R"({"format":"seq/1","sequence":"x"})", "[]", 100, 200, 300, {}},
    };
    for (const auto& c : cases) {
        const auto record =
            SessionRecord::fromRow(sessionRow(c.preset, c.log, c.startedAt, c.endedAt));
        // The time passed in matters only to a session without an end: the first case passes 500,
        // yet nothing after its end at 200 is counted.
        EXPECT_EQ(record.focusSpans(c.now), c.expected) << c.name;
    }
    const auto paused = SessionRecord::fromRow(sessionRow(
        kOneFocus,
        R"([{"type":"pause","at":120},{"type":"resume","at":130},{"type":"pause","at":150},)"
        R"({"type":"end","at":200}])",
        100, 200));
    // The spans 100 to 120 and 130 to 150 add up to 20 + 20 = 40 s.
    EXPECT_DOUBLE_EQ(paused.focusSeconds(1000), 40);
}

namespace {

// One history row as a summary: the fields it keeps and what it derives, against
// the full record of the same row.
struct SummaryCase {
    const char* name;
    data::SessionRow row;
    std::vector<LoggedPause> pauses;  // at `now` below
    size_t distractions = 0;
};

// A row with the optional fields left out: no preset id and no review. The start is fixed at 100,
// which the expected pauses count on.
data::SessionRow bareRow(std::string preset, std::string log, std::optional<double> endedAt) {
    data::SessionRow row = sessionRow(std::move(preset), std::move(log), 100, endedAt);
    row.presetId = std::nullopt;
    row.status = "ended";
    return row;
}

}  // namespace

TEST(SessionSummary, KeepsWhatTheHistoryReadsOfARow) {
    constexpr double kNow = 1000;
    // The expected pauses are worked out by hand as start, length and reason. A pause at 290 that
    // is never resumed closes with the end at 300 and lasts 10 s; with no end, one at 150 lasts
    // until kNow, 850 s. An empty reason must stay distinct from no reason.
    const SummaryCase cases[] = {
        {"complete",
         sessionRow(kThree,
                    R"([{"type":"pause","at":120,"reason":"call"},{"type":"resume","at":130},)"
                    R"({"type":"advance","at":180},{"type":"pause","at":290},)"
                    R"({"type":"end","at":300}])",
                    100, 300, R"({"ratings":{"0":4,"2":2},"distractions":[150,160]})"),
         {{120, 10, "call"}, {290, 10, std::nullopt}},
         2},
        {"a repeat, an extend, and reasons empty and long",
         sessionRow(R"({"format":"seq/1","name":"R","sequence":[{"repeat":2,"body":[)"
                    R"({"kind":"focus","duration":"PT100S"},)"
                    R"({"kind":"short-break","duration":"PT50S"}]}]})",
                    R"([{"type":"pause","at":120,"reason":""},{"type":"resume","at":130},)"
                    R"({"type":"extend","at":150,"seconds":30},{"type":"advance","at":200},)"
                    R"({"type":"pause","at":260,"reason":")" +
                        std::string(300, 'r') +
                        R"("},{"type":"resume","at":280},{"type":"end","at":500}])",
                    100, 500),
         {{120, 10, ""}, {260, 20, std::string(300, 'r')}},
         0},
        {"minimal", bareRow(kOneFocus, "[]", 200), {}, 0},
        {"a pause left open closes at the end",
         bareRow(kOneFocus, R"([{"type":"pause","at":150}])", 200),
         {{150, 50, std::nullopt}},
         0},
        {"no end: up to the time asked about",
         bareRow(kThree, R"([{"type":"pause","at":150}])", std::nullopt),
         {{150, kNow - 150, std::nullopt}},
         0},
        {"a document that does not expand",
         bareRow(R"({"format":"seq/1","sequence":"x"})", "[]", 200),
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionRecord record = SessionRecord::fromRow(c.row);
        const SessionSummary summary = SessionSummary::fromRow(c.row);
        EXPECT_EQ(summary.id(), c.row.id);
        EXPECT_EQ(summary.presetId(), c.row.presetId);
        EXPECT_EQ(summary.presetName(), c.row.presetName);
        EXPECT_EQ(summary.startedAt(), c.row.startedAt);
        EXPECT_EQ(summary.endedAt(), c.row.endedAt);
        EXPECT_EQ(summary.status(), c.row.status);
        EXPECT_EQ(summary.ratings(), record.ratings());
        EXPECT_EQ(summary.distractionCount(), c.distractions);
        EXPECT_EQ(summary.preset(), record.preset());
        EXPECT_EQ(summary.timeline(), record.timeline());
        EXPECT_EQ(summary.pauses(kNow), c.pauses);
        // What the screens derive reads the same as from the whole record, at
        // any time asked about.
        for (const double now : {kNow, kNow + 500}) {
            // The replay is compared only where there is a timeline to walk; spans and seconds are
            // compared for documents that do not expand as well.
            if (record.timeline()) {
                EXPECT_EQ(summary.replayUntil(now), record.replayUntil(now));
            }
            EXPECT_EQ(summary.focusSpans(now), record.focusSpans(now));
            EXPECT_DOUBLE_EQ(summary.focusSeconds(now), record.focusSeconds(now));
        }
    }
}

// The fields many sessions repeat are held once: summaries of rows that differ only
// in their own fields share them, and a row with other ratings does not.
TEST(SessionSummary, RowsAlikeShareTheirRepeatedFields) {
    data::SessionRow first = sessionRow(kThree, "[]", 100, 300, R"({"ratings":{"0":4}})");
    data::SessionRow second = first;
    second.id = "s2";
    second.startedAt = 1000;
    second.endedAt = 1200;
    // Differs from first in its review alone, so separate ratings can only come from that text.
    data::SessionRow rated = first;
    rated.review = R"({"ratings":{"0":5}})";
    const SessionSummary a = SessionSummary::fromRow(first);
    const SessionSummary b = SessionSummary::fromRow(second);
    const SessionSummary c = SessionSummary::fromRow(rated);
    // Taking addresses works because these accessors return references. Equal addresses show that
    // one stored value serves both summaries, though their ids and times differ.
    EXPECT_EQ(&a.presetName(), &b.presetName());
    EXPECT_EQ(&a.ratings(), &b.ratings());
    EXPECT_NE(&a.ratings(), &c.ratings());
    EXPECT_EQ(c.ratings(), (std::map<int, int>{{0, 5}}));
    EXPECT_EQ(b.startedAt(), 1000);
    EXPECT_EQ(b.id(), "s2");
}

// A summary must reject the same rows as the full record, and with the same exception types, so
// that either can be loaded under the same error handling.
TEST(SessionSummary, UnreadableRowsFailAsTheirRecordsDo) {
    const data::SessionRow rows[] = {
        sessionRow("[]", "[]", 0, 10),         // the document is not an object
        sessionRow("{bad", "[]", 0, 10),       // the document is not JSON
        sessionRow(kOneFocus, "{}", 0, 10),    // the log is not a list
        sessionRow(kOneFocus, "nope", 0, 10),  // the log is not JSON
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.preset + " " + row.log);
        EXPECT_THROW(SessionSummary::fromRow(row), data::DbError);
    }
    EXPECT_THROW(SessionSummary::fromRow(sessionRow(kOneFocus, "[1]", 0, 10)), engine::SeqError);
}

namespace {

// A log event as the store keeps it.
Json logged(const char* type, double at, std::optional<std::string> reason = std::nullopt) {
    Json event{{"type", type}, {"at", at}};
    // The key is left out when there is no reason, so a missing reason and an empty one give
    // different log texts.
    if (reason) event["reason"] = *reason;
    return event;
}

// A row whose id, times and log take every shape a summary packs.
struct ShapeCase {
    const char* name;
    std::string id;
    double start;
    Json log;
    std::optional<double> end;
    // These two have defaults, so most cases omit them. They are filled in order: a case that sets
    // its own preset must give the distraction count first, even when it is 0.
    size_t distractions = 0;
    std::string preset = kThree;
};

// `count` pauses from `from`, each `every` seconds after the one before and
// resumed `length` seconds later, with no reason, an empty one and a long one in
// turn.
Json manyPauses(double from, int count, double every, double length) {
    Json log = Json::array();
    for (int i = 0; i < count; ++i) {
        // With every at 1.5 and length at 0.75, the third pause runs from 3 s to 3.75 s after
        // from. The length must stay below the spacing, or a pause would begin before the last one
        // is resumed.
        const double at = from + every * i;
        const std::optional<std::string> reasons[] = {std::nullopt, "", std::string(300, 'r')};
        log.push_back(logged("pause", at, reasons[i % 3]));
        log.push_back(logged("resume", at + length));
    }
    return log;
}

std::string distractionsReview(size_t count) {
    // Starts as an explicit array, so that a count of 0 is written as an empty list and not as
    // null. The times are just 0, 1, 2 and so on, as the summary is asked only for their number.
    Json at = Json::array();
    for (size_t i = 0; i < count; ++i) at.push_back(static_cast<double>(i));
    return Json{{"distractions", at}}.dump();
}

}  // namespace

// A summary keeps its id and what the replay walked and the pauses in one block:
// each part reads back exactly, whatever its length, however its times lie apart.
TEST(SessionSummary, ReadsBackIdsAndTimesOfEveryShape) {
    // Near 1.7 billion, neighbouring doubles lie about 0.00000024 apart. The checks below compare
    // exactly, so a time rounded to whole milliseconds while being packed would fail for the
    // values built on odd.
    const double ms = 1'700'000'000.123;         // a clock's time in milliseconds
    const double odd = 1'700'000'000 + 1.0 / 3;  // no whole number of milliseconds
    // The cases aim at the edges of packing: empty and 300-character ids, negative times, events
    // earlier than the start, and logs that go back in time. In the long case the last of the 200
    // pauses begins 299.5 s after ms and is over well before the end at 3600 s.
    const ShapeCase cases[] = {
        {"an empty id, whole seconds, no pauses", "", 1'700'000'000,
         Json::array({logged("advance", 1'700'000'080)}), 1'700'000'300.0},
        {"a 36-character id, milliseconds", "1b4e28ba-2fa1-11d2-883f-0016d3cca427", ms,
         Json::array({logged("pause", ms + 12.345, "call"), logged("resume", ms + 20.001),
                      logged("advance", ms + 150.5)}),
         ms + 400.007, 2},
        {"times no whole number of milliseconds apart", "s", odd,
         Json::array({logged("pause", odd + 0.1), logged("resume", odd + 10 * std::sqrt(2.0)),
                      logged("advance", odd + 130.000001)}),
         odd + 100 * std::sqrt(3.0)},
        {"events before the start and out of order", "sixteen-chars-id", 1000.25,
         Json::array({logged("pause", 1200, "break"), logged("resume", 990.5), logged("pause", 980),
                      logged("resume", 1100.75), logged("advance", 1050)}),
         1300.5},
        {"before the epoch", "s", -5000.5,
         Json::array({logged("pause", -4990), logged("resume", -4900.001)}), -100.25},
        {"two hundred pauses, long reasons, many distractions and a long id", std::string(300, 'i'),
         ms, manyPauses(ms + 1, 200, 1.5, 0.75), ms + 3600, 130},
        {"no end", "open", ms,
         Json::array({logged("pause", ms + 10, "call"), logged("resume", ms + 12.5),
                      logged("pause", ms + 60)}),
         std::nullopt, 1},
        {"a document that does not expand", "bad", ms,
         Json::array({logged("pause", ms + 10), logged("resume", ms + 12.5)}), ms + 20, 0,
         R"({"format":"seq/1","sequence":"x"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::SessionRow row =
            sessionRow(c.preset, c.log.dump(), c.start, c.end, distractionsReview(c.distractions));
        // sessionRow gives each row the id s1, so the id under test is set afterwards.
        row.id = c.id;
        const SessionRecord record = SessionRecord::fromRow(row);
        const SessionSummary summary = SessionSummary::fromRow(row);
        EXPECT_EQ(summary.id(), c.id);
        EXPECT_EQ(summary.startedAt(), c.start);
        EXPECT_EQ(summary.endedAt(), c.end);
        EXPECT_EQ(summary.distractionCount(), c.distractions);
        // The preset is a std::string here, so this compares the text and not a pointer. Only
        // kThree expands among these cases.
        EXPECT_EQ(summary.timeline().has_value(), c.preset == kThree);
        // Two times are asked of one summary: for the session without an end the results depend on
        // the time, so a value fixed while loading would show up here.
        for (const double now : {c.start + 200, c.start + 100'000}) {
            if (record.timeline()) {
                EXPECT_EQ(summary.replayUntil(now), record.replayUntil(now));
            }
            // The expected pauses come from the full log, closed at the session's end or, when it
            // has none, at the time asked about.
            EXPECT_EQ(summary.pauses(now),
                      loggedPauses(record.session(), record.endedAt().value_or(now)));
        }
    }
}

// Copies of a summary are one summary, which lives as long as any copy does, on
// whichever threads the copies are made and dropped.
TEST(SessionSummary, CopiesShareOneSummaryThatOutlivesItsList) {
    const std::string log =
        Json::array({logged("pause", 120, "call"), logged("resume", 130)}).dump();
    data::SessionRow ended = sessionRow(kThree, log, 100, 300, distractionsReview(1));
    // One id of 40 characters and one of 4 let the copies cover a long and a short id.
    ended.id = std::string(40, 'e');
    data::SessionRow open = sessionRow(kThree, log, 100, std::nullopt);
    open.id = "open";

    std::vector<SessionSummary> list{SessionSummary::fromRow(ended), SessionSummary::fromRow(open)};
    // Goes through each way of handing a summary on: copying, assigning over one that is in use,
    // moving, and assigning to one that was moved from. Afterwards first and moved stand for
    // list[0], and second for list[1].
    SessionSummary first = list[0];
    SessionSummary second = list[0];
    second = list[1];
    SessionSummary moved = std::move(first);
    first = moved;
    EXPECT_TRUE(first.sameAs(list[0]));
    EXPECT_TRUE(moved.sameAs(list[0]));
    EXPECT_TRUE(second.sameAs(list[1]));
    EXPECT_FALSE(first.sameAs(second));
    // sameAs asks for identity, not equal contents: a summary built again from the same row is a
    // different one.
    EXPECT_FALSE(first.sameAs(SessionSummary::fromRow(ended)));

    std::vector<std::thread> threads;
    // Four threads make and drop 100 copies per round, alternating between the two summaries, so
    // holders come and go at the same time. The threads only read the list, and the main thread
    // leaves it alone until they are joined.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&list] {
            for (int round = 0; round < 200; ++round) {
                std::vector<SessionSummary> copies(100, list[round % 2]);
                SessionSummary last = copies.back();
                copies.clear();
            }
        });
    }
    // The threads read list by reference, so all of them must finish before it is cleared.
    for (std::thread& thread : threads) thread.join();
    list.clear();
    // clear() already destroys the list's own copies; this also asks for its memory to be
    // released. From here the summaries live on only through first, second and moved.
    list.shrink_to_fit();

    const SessionRecord records[] = {SessionRecord::fromRow(ended), SessionRecord::fromRow(open)};
    // In the same order as records, since the loop pairs them by index: first with the ended row,
    // second with the open one.
    const SessionSummary* kept[] = {&first, &second};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(records[i].id());
        const SessionSummary& summary = *kept[i];
        EXPECT_EQ(summary.id(), records[i].id());
        EXPECT_EQ(summary.endedAt(), records[i].endedAt());
        EXPECT_EQ(summary.distractionCount(), records[i].distractions().size());
        EXPECT_EQ(summary.replayUntil(1000), records[i].replayUntil(1000));
        EXPECT_EQ(summary.pauses(1000),
                  loggedPauses(records[i].session(), records[i].endedAt().value_or(1000)));
    }
}
