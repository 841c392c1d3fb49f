/*
 * Pins down the conversions between the server's JSON and the store's rows: times as text and
 * milliseconds, received rows with missing or odd fields, and sealed task titles. Decoding either
 * fails with BadReplyError or fills in a fallback, and the tests draw the line between the two
 * field by field. Merging with no local row then shows what a first arrival would store.
 * Everything runs on plain values, without a server or a store.
 */
#include "cloud/sync_rows.h"
#include "cloud/api_errors.h"
#include "cloud/sync.h"
#include "cloud/task_key.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace quill::cloud {
namespace {

using namespace syncrows;

struct IsoCase {
    int64_t ms;
    const char* text;
};

TEST(SyncTimes, MillisecondsAreWrittenInUtcWithThreeDigits) {
    // Each case is checked in both directions. The two times in 2000 lie 86'400'001 ms apart, one
    // day more than their dates suggest, because 29 February falls between them. The case of -1
    // shows that times before 1970 borrow from the second before, giving .999 and not a negative
    // fraction.
    const IsoCase cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1'740'817'800'000, "2025-03-01T08:30:00.000Z"},
        {1'740'817'800'007, "2025-03-01T08:30:00.007Z"},
        {951'782'399'999, "2000-02-28T23:59:59.999Z"},
        {951'868'800'000, "2000-03-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncService::iso(c.ms), c.text);
        EXPECT_EQ(SyncService::ms(c.text), c.ms) << c.text;
    }
}

TEST(SyncTimes, ReadTimesFloorFractionsAndHonourZones) {
    // Digits past the third are cut, never rounded: .1239 gives 123 ms, and .999999999 stays
    // within its second. A single digit means tenths, so .1 is 100 ms. Offsets are taken off to
    // reach UTC: 10:30 at +02:00 and 03:00 at -0530 are both 08:30.
    const IsoCase cases[] = {
        {1'740'817'800'123, "2025-03-01T08:30:00.1239Z"},
        {1'740'817'800'100, "2025-03-01T08:30:00.1Z"},
        {1'740'817'800'999, "2025-03-01T08:30:00.999999999Z"},
        {1'740'817'800'000, "2025-03-01T08:30Z"},
        {1'740'817'800'000, "2025-03-01T10:30:00+02:00"},
        {1'740'817'800'000, "2025-03-01T03:00:00-0530"},
        {1'740'817'800'000, "2025-03-01 08:30:00.000Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(SyncService::ms(c.text), c.ms) << c.text;

    // Without a zone the time is local.
    const QDateTime local(QDate(2025, 3, 1), QTime(8, 30, 0, 250), Qt::LocalTime);
    // The expected value is computed in the machine's own zone, so the check holds wherever it
    // runs.
    EXPECT_EQ(SyncService::ms("2025-03-01T08:30:00.250"), local.toMSecsSinceEpoch());
}

TEST(SyncTimes, TextsThatAreNoDateTimeFail) {
    // Covers dates that do not exist, such as 30 February, a date without a time, a point with no
    // digits after it, text after the zone and an incomplete offset. All must throw, because a
    // made-up time would enter the store as if the server had sent it.
    for (const char* text : {"", "yesterday", "2025-13-01T00:00:00Z", "2025-02-30T00:00:00Z",
                             "2025-03-01", "2025-03-01T25:00:00Z", "2025-03-01T08:30:00.Z",
                             "2025-03-01T08:30:00Zjunk", "2025-03-01T08:30:00+2"}) {
        EXPECT_THROW(SyncService::ms(text), BadReplyError) << text;
    }
}

struct DecodeFailure {
    const char* name;
    Json object;
};

TEST(SyncRows, ReceivedRowsWithoutWhatTheyNeedFail) {
    // A usable run for the cases whose fault lies elsewhere. Each session below has a single thing
    // wrong, so the throw can only come from that.
    const Json run{{"startedAt", 1.5}, {"log", Json::array()}};
    const DecodeFailure sessions[] = {
        {"no run", Json{{"id", "s"},
                        {"updatedAt", "2025-03-01T08:30:00Z"},
                        {"preset", Json::object()},
                        {"status", "done"}}},
        {"run not an object", Json{{"id", "s"},
                                   {"updatedAt", "2025-03-01T08:30:00Z"},
                                   {"run", "x"},
                                   {"preset", Json::object()},
                                   {"status", "done"}}},
        {"no start", Json{{"id", "s"},
                          {"updatedAt", "2025-03-01T08:30:00Z"},
                          {"run", Json::object()},
                          {"preset", Json::object()},
                          {"status", "done"}}},
        {"no preset",
         Json{
             {"id", "s"}, {"updatedAt", "2025-03-01T08:30:00Z"}, {"run", run}, {"status", "done"}}},
        {"bad time", Json{{"id", "s"},
                          {"updatedAt", "soon"},
                          {"run", run},
                          {"preset", Json::object()},
                          {"status", "done"}}},
        {"no id", Json{{"updatedAt", "2025-03-01T08:30:00Z"},
                       {"run", run},
                       {"preset", Json::object()},
                       {"status", "done"}}},
    };
    for (const auto& c : sessions) EXPECT_THROW(decodeSession(c.object), BadReplyError) << c.name;
    // What is missing here is the name, then the days of the schedule and the title of the task;
    // with those present, the same kinds of row decode in the next test.
    EXPECT_THROW(decodePreset(Json{{"id", "p"}, {"updatedAt", "2025-03-01T08:30:00Z"}}),
                 BadReplyError);
    EXPECT_THROW(
        decodeSchedule(Json{
            {"id", "d"}, {"updatedAt", "2025-03-01T08:30:00Z"}, {"presetId", "p"}, {"minute", 5}}),
        BadReplyError);
    EXPECT_THROW(
        decodeTask(Json{{"id", "t"}, {"updatedAt", "2025-03-01T08:30:00Z"}, {"presetId", "p"}}),
        BadReplyError);
}

TEST(SyncRows, ReceivedRowsTakeTheirFallbacks) {
    const auto session = decodeSession(Json{{"id", "s"},
                                            {"updatedAt", "2025-03-01T08:30:00Z"},
                                            {"run", {{"startedAt", 7}}},
                                            {"preset", Json::object()},
                                            {"status", "done"},
                                            {"deleted", true}});
    // No local row exists, so the merge takes the received one whole. The deletion carries no time
    // of its own and gets that of `updatedAt`. The row is stored clean, or it would be sent
    // straight back.
    const auto fresh = mergeSession(session, std::nullopt);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->presetName.value(), "Session");
    EXPECT_EQ(fresh->log.value(), "[]");
    EXPECT_EQ(fresh->deletedAt.value(), 1'740'817'800'000);
    EXPECT_FALSE(fresh->dirty.value());

    const auto task = decodeTask(Json{{"id", "t"},
                                      {"updatedAt", "2025-03-01T08:30:00Z"},
                                      {"presetId", "p"},
                                      {"title", "Read"},
                                      {"every", 1},
                                      {"position", nullptr}});
    // The number 1 is not a boolean, so it reads as false and not as true. A null position becomes
    // 0, and the creation time, which was not sent, is taken from `updatedAt`.
    EXPECT_FALSE(task.columns.every.value());
    EXPECT_EQ(task.columns.position.value(), 0);
    EXPECT_EQ(mergeTask(task, std::nullopt)->createdAt.value(), 1'740'817'800'000);

    const auto schedule = decodeSchedule(Json{{"id", "d"},
                                              {"updatedAt", "2025-03-01T08:30:00Z"},
                                              {"presetId", "p"},
                                              {"days", 3.9},
                                              {"minute", 60},
                                              {"start", nullptr}});
    EXPECT_EQ(schedule.columns.days.value(), 3);
    EXPECT_EQ(schedule.columns.start.value(), "ask");

    const auto noSource = decodePreset(
        Json{{"id", "p"}, {"updatedAt", "2025-03-01T08:30:00Z"}, {"name", "N"}, {"source", 5}});
    // A key sent with an unusable value gives a column that is present but empty, while a key that
    // was not sent, here `color`, gives no column at all. A merge needs this difference to tell
    // clearing from leaving alone.
    EXPECT_TRUE(noSource.columns.source.present());
    EXPECT_FALSE(noSource.columns.source.value());
    EXPECT_FALSE(noSource.columns.color.present());
}

TEST(TaskKeys, SealedTitlesOpenOnlyWithTheirKey) {
    const TaskKey key{"salt", QByteArray(32, '\x01')};
    const TaskKey other{"salt", QByteArray(32, '\x02')};
    const std::string first = seal(key, "Write the essay");
    const std::string second = seal(key, "Write the essay");
    // Sealing the same title twice gives different texts, so sealed titles cannot be compared for
    // equality; they have to be opened first.
    EXPECT_NE(first, second);
    EXPECT_EQ(open(key, first), "Write the essay");
    EXPECT_EQ(open(key, second), "Write the essay");
    EXPECT_FALSE(open(other, first));
    EXPECT_EQ(seal(key, "").size(), 3u + 38u);
    // An empty title opens to an empty text, which is distinct from the empty optional that stands
    // for failure.
    EXPECT_EQ(open(key, seal(key, "")), "");
    std::string altered = first;
    // Swaps in whichever of the two letters is not there, so the text is sure to change while
    // keeping its length and prefix. One altered character is enough to make opening fail instead
    // of yielding a damaged title.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(open(key, altered));
    EXPECT_FALSE(open(key, "e1:AAAA"));
    EXPECT_FALSE(isSealed("E1:abc"));
    EXPECT_FALSE(open(key, "plain"));
}

}  // namespace
}  // namespace quill::cloud
