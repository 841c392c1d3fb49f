/*
 * Checks the two steps that ready a preset: plainOf fills in parameter defaults, and anchoredAt
 * turns an end time into the slot left at a given moment. When there is nothing to do, both hand
 * back the very object they were given, which the tests prove by comparing raw pointers. Otherwise
 * they return a new document and leave the argument as it was. Moments are passed as epoch seconds
 * but built from local clock times, because an end is read as a local time of day.
 */
#include "engine/prepare.h"

#include "engine_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <stdexcept>

using quill::Json;
using quill::JsonPtr;
using quill::makeJson;
using namespace quill::engine;
using enginetest::errorOf;
using enginetest::parse;

namespace {

// The epoch seconds of a local time of day on a fixed date.
double localAt(int hour, int minute, int second = 0) {
    // The epoch value differs between time zones, but the local time of day it stands for does
    // not.
    const QDateTime dt(QDate(2026, 3, 10), QTime(hour, minute, second), Qt::LocalTime);
    return static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0;
}

// The anchor is pasted in as raw JSON, so a test can pass a malformed one; an empty string leaves
// the key out. The sequence lasts 30 minutes by itself.
JsonPtr preset(const std::string& anchor) {
    return makeJson(parse(R"({"format":"seq/1","name":"Evening",)" +
                          (anchor.empty() ? "" : R"("anchor":)" + anchor + ",") +
                          R"("sequence":[{"kind":"focus","duration":"PT25M"},
                                         {"kind":"short-break","duration":"PT5M"}]})"));
}

TEST(PlainOf, SameObjectWithoutParams) {
    const JsonPtr doc = preset("");
    EXPECT_EQ(plainOf(doc).get(), doc.get());
    // A null "params" counts as having none.
    const JsonPtr nullParams = makeJson(parse(R"({"params":null,"name":"x"})"));
    EXPECT_EQ(plainOf(nullParams).get(), nullParams.get());
    // A document that is not an object is passed through without an error.
    const JsonPtr notObject = makeJson(parse("[1]"));
    EXPECT_EQ(plainOf(notObject).get(), notObject.get());
}

TEST(PlainOf, ResolvesDefaults) {
    const JsonPtr doc = makeJson(parse(R"({"format":"seq/1","name":"{topic} time",
        "params":[{"key":"topic","label":"Topic","type":"text","default":"Maths"}],
        "sequence":[{"kind":"focus","duration":"PT25M"}]})"));
    const JsonPtr plain = plainOf(doc);
    EXPECT_NE(plain.get(), doc.get());
    EXPECT_FALSE(plain->contains("params"));
    EXPECT_EQ((*plain)["name"], "Maths time");
    // Defaults are resolved on a copy, so the source keeps its parameters.
    EXPECT_TRUE(doc->contains("params"));
    EXPECT_EQ(errorOf([] { plainOf(makeJson(parse(R"({"params":[1]})"))); }),
              "params[0]|a param must be an object");
}

TEST(AnchoredAt, TurnsAnEndIntoTheSlotLeft) {
    const JsonPtr doc = preset(R"({"end":"17:30"})");
    const JsonPtr at16 = anchoredAt(doc, localAt(16, 0));
    // From 16:00 to 17:30 is 90 minutes, and the slot takes the place of the end.
    EXPECT_EQ((*at16)["anchor"], parse(R"({"slot":"PT1H30M"})"));
    // The anchor becomes the last key.
    EXPECT_EQ((--at16->end()).key(), "anchor");
    // Seconds count, and the time is taken to the nearest millisecond.
    EXPECT_EQ((*anchoredAt(doc, localAt(17, 0, 30)))["anchor"]["slot"], "PT29M30S");
    // 17:00:29.9996 rounds to 17:00:30.000, which leaves 29 minutes 30 seconds. Cutting off the
    // fraction at the millisecond would leave a slot that is 1 ms longer.
    EXPECT_EQ((*anchoredAt(doc, localAt(17, 0, 29) + 0.9996))["anchor"]["slot"], "PT29M30S");
    // An end that has passed: the preset runs at its own length.
    const JsonPtr at18 = anchoredAt(doc, localAt(18, 0));
    EXPECT_FALSE(at18->contains("anchor"));
    EXPECT_EQ((*at18)["name"], "Evening");
    // The argument is left as it was.
    EXPECT_EQ((*doc)["anchor"]["end"], "17:30");
}

TEST(AnchoredAt, DropsAnAnchorThatCannotBeMet) {
    // 17:25 leaves 5 minutes: the focus period would fall under a minute.
    const JsonPtr fitted = anchoredAt(preset(R"({"end":"17:30"})"), localAt(17, 25));
    // The break is fixed at 5 minutes and uses up the slot, leaving nothing for focus. The anchor
    // is then dropped without an error, although expand reports one when a preset's own slot is
    // too short.
    EXPECT_FALSE(fitted->contains("anchor"));
}

TEST(AnchoredAt, SameObjectWithoutAnEndAnchor) {
    // Only a usable "end" causes a rewrite. A null end and an anchor that is a plain string pass
    // through here untouched.
    for (const std::string anchor : {"", R"({"slot":"PT1H"})", R"({"end":null})", R"("x")"}) {
        const JsonPtr doc = preset(anchor);
        EXPECT_EQ(anchoredAt(doc, localAt(12, 0)).get(), doc.get()) << anchor;
    }
}

TEST(AnchoredAt, Errors) {
    EXPECT_EQ(errorOf([] { anchoredAt(preset(R"({"end":"25:00"})"), localAt(12, 0)); }),
              "anchor.end|end must be a time of day like \"18:00\"");
    EXPECT_EQ(
        errorOf([] { anchoredAt(preset(R"({"end":"17:00","slot":"PT1H"})"), localAt(12, 0)); }),
        "anchor|an anchor is either { \"slot\" } or { \"end\" }");
    // Converting a double to an integer type that cannot hold it is undefined in C++, so huge and
    // NaN times have to end in an error before any such conversion.
    EXPECT_THROW(anchoredAt(preset(R"({"end":"17:00"})"), 1e300), SeqError);
    EXPECT_THROW(anchoredAt(preset(R"({"end":"17:00"})"), std::numeric_limits<double>::quiet_NaN()),
                 SeqError);
}

}  // namespace

namespace {

TEST(AnchoredAt, DeepDocumentsAreRefusedBeforeTheyAreCopied) {
    // The end anchor matters here: without one the same object would be returned and no copy would
    // be needed.
    Json doc = *preset(R"({"end":"17:30"})");
    Json deep = Json::object();
    // Each pass wraps the document so far in one more object, giving 200,000 levels. A copy that
    // recursed once per level could run out of stack.
    for (int i = 0; i < 200000; ++i) deep = Json::object({{"a", std::move(deep)}});
    doc["scenes"] = std::move(deep);
    const JsonPtr ptr = makeJson(std::move(doc));
    EXPECT_THROW(anchoredAt(ptr, localAt(16, 0)), SeqError);
}

}  // namespace
