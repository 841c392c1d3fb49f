/*
 * Checks the helpers that build request paths and read reply JSON, then sends such paths to a test
 * server. Tables carry the rules: one test body runs for each row, which pairs an input with the
 * text expected from it. A path takes an endpoint, the values for its placeholders and a query; a
 * reply is read member by member, and a wrong shape is thrown as BadReplyError. The last fixture
 * uses a real client to see that the encoding survives the trip and that the authorization header
 * goes out only where the endpoint calls for it.
 */
#include "cloud/wire.h"

#include "cloud/api_errors.h"
#include "cloud/endpoints.h"

#include "api_server/test_api_server.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/wait_task.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quill::cloud::wire {
namespace {

// A raw value, written as UTF-8, and the single path segment expected for it.
struct SegmentCase {
    const char* value;
    const char* encoded;
};

class SegmentTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentTest, AValueIsEncodedAsExactlyOneSegment) {
    // The expected text can be read as Latin-1 because an encoded segment is plain ASCII; the raw
    // value cannot, since one row holds an accented letter.
    EXPECT_EQ(segment(QString::fromUtf8(GetParam().value)),
              QString::fromLatin1(GetParam().encoded));
}

// In these rows letters, digits and the signs - _ . ~ stay as they are, and other characters
// become one percent code for each UTF-8 byte, so é gives two: %C3%A9. The percent sign is encoded
// as well, so a value that looks encoded already still arrives as it was given.
INSTANTIATE_TEST_SUITE_P(
    Values, SegmentTest,
    ::testing::Values(SegmentCase{"AbC-12_x", "AbC-12_x"},  // ids, codes, slugs as they are
                      SegmentCase{"a b", "a%20b"},          // space
                      SegmentCase{"../me", "..%2Fme"},      // no "/"
                      SegmentCase{"...", "..."},
                      SegmentCase{"x?y#z", "x%3Fy%23z"},  // no query, no fragment
                      SegmentCase{"100%", "100%25"},      // no pre-encoded bytes
                      SegmentCase{"a~b.c", "a~b.c"}, SegmentCase{"é", "%C3%A9"}));

TEST(WirePath, PlaceholdersAreFilledInOrderAndTheQueryFollows) {
    EXPECT_EQ(path(endpoints::me), "/me");
    EXPECT_EQ(path(endpoints::pushToken, {"dev 1"}), "/me/devices/dev%201/push");
    EXPECT_EQ(path(endpoints::calendarBusy, {}, query({{"from", "a"}, {"to", "b"}})),
              "/me/calendar/busy?from=a&to=b");
    // Too few values and too many both throw, so neither an unfilled placeholder nor a dropped
    // value goes unnoticed.
    EXPECT_THROW(path(endpoints::deleteDevice), std::invalid_argument);
    EXPECT_THROW(path(endpoints::me, {"x"}), std::invalid_argument);
    // An empty segment or a dot segment changes which path a URL means: ".." steps up one level.
    // Dots are not percent-encoded here, so such a value cannot be made harmless and has to be
    // refused. The "..." in the table above has no such meaning and is an ordinary segment.
    for (const char* nothing : {"", ".", ".."}) {
        EXPECT_THROW(path(endpoints::deleteDevice, {QString::fromLatin1(nothing)}),
                     std::invalid_argument)
            << nothing;
    }
}

// `build` is a function so that the query is made inside the test body, where a throw fails that
// one test, and not while the table is set up before the tests run.
struct QueryCase {
    const char* name;
    std::function<QString()> build;
    const char* expected;
};

class QueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTest, PresentParametersAreEncodedAndAbsentOnesLeftOut) {
    EXPECT_EQ(GetParam().build(), QString::fromLatin1(GetParam().expected));
}

// An absent parameter leaves no trace, not even a separator: with `tag` absent in the middle the
// result is ?q=x&offset=20, and with nothing present the question mark goes too. A space becomes
// %20 and a literal plus %2B, so a server that reads plus as a space cannot confuse them.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryTest,
    ::testing::Values(QueryCase{"none_present",
                                [] {
                                    return query({{"q", std::nullopt}, {"tag", std::nullopt}});
                                },
                                ""},
                      QueryCase{"no_parameters", [] { return query({}); }, ""},
                      QueryCase{"space_is_percent_20",
                                [] {
                                    return query({{"q", QStringLiteral("deep work")}});
                                },
                                "?q=deep%20work"},
                      QueryCase{"absent_in_the_middle",
                                [] {
                                    return query({{"q", QStringLiteral("x")},
                                                  {"tag", std::nullopt},
                                                  {"offset", QStringLiteral("20")}});
                                },
                                "?q=x&offset=20"},
                      QueryCase{"separators_are_encoded",
                                [] {
                                    return query({{"q", QStringLiteral("a&b=c+d#e?")}});
                                },
                                "?q=a%26b%3Dc%2Bd%23e%3F"},
                      QueryCase{"empty_text_is_present",
                                [] {
                                    // The optional is set although the QString in it is null.
                                    // Presence is decided by the optional and not by the text, so
                                    // the parameter is written with no value.
                                    return query({{"q", QString()}});
                                },
                                "?q="},
                      QueryCase{
                          "utc_time",
                          [] {
                              return query({{"from", QStringLiteral("2026-03-01T09:30:00Z")}});
                          },
                          "?from=2026-03-01T09%3A30%3A00Z"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reader applied to a reply object; its result as text, or "fails".
struct ReaderCase {
    const char* name;
    // Turns whatever the reader returns into text, so that readers of texts, numbers, times and
    // lists can share one table.
    std::function<std::string(const Json&)> read;
    Json object;
    std::string expected;
};

// The prefix keeps a member that holds the word "none" apart from a member that is absent.
std::string shown(const std::optional<std::string>& v) {
    return v ? "text:" + *v : "none";
}

class ReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTest, GoodMissingAndWrongTypedMembers) {
    std::string got;
    // Only BadReplyError counts as a failed read. Another exception, such as one from the JSON
    // library itself, leaves the body and fails the test, so readers have to check types before
    // they convert.
    try {
        got = GetParam().read(GetParam().object);
    } catch (const BadReplyError&) {
        got = "fails";
    }
    EXPECT_EQ(got, GetParam().expected);
}

// These readers look at a single member, `m`, so a row has to vary only that member's value.
const auto readText = [](const Json& o) { return text(o, "m"); };
const auto readOptText = [](const Json& o) { return shown(optText(o, "m")); };
const auto readInteger = [](const Json& o) { return std::to_string(integer(o, "m")); };
// The 7 replaces a missing or null member. A member of the wrong type still fails, so a default
// does not hide a broken reply.
const auto readIntegerOr = [](const Json& o) { return std::to_string(integer(o, "m", 7)); };
// std::to_string writes a double with six decimals, hence 1.250000 and 0.500000 in the table.
const auto readNumber = [](const Json& o) { return std::to_string(number(o, "m")); };
const auto readNumberOr = [](const Json& o) { return std::to_string(number(o, "m", 0.5)); };
// Without a default only the JSON value true gives true. A missing member, the text "true" and the
// number 1 read as false and do not fail, unlike wrong types in the other readers.
const auto readFlag = [](const Json& o) { return std::string(flag(o, "m") ? "true" : "false"); };
// With true as the default the rule turns round: missing and null give true, and the JSON value
// false gives false.
const auto readFlagOnlyFalseIsFalse = [](const Json& o) {
    return std::string(flag(o, "m", true) ? "true" : "false");
};
// Shown in UTC so that the table does not depend on the machine's zone. Qt::ISODate leaves out
// milliseconds, which is why the row with .250 expects whole seconds.
const auto readTime = [](const Json& o) {
    return isoTime(o, "m").toUTC().toString(Qt::ISODate).toStdString();
};
const auto readOptTime = [](const Json& o) {
    const auto t = optIsoTime(o, "m");
    return t ? t->toUTC().toString(Qt::ISODate).toStdString() : std::string("none");
};
const auto readList = [](const Json& o) { return listMember(o, "m").dump(); };
// An absent list reads as an empty one, so this reader needs no marker for absence; an absent
// object reads as nullopt and is shown as "none".
const auto readOptList = [](const Json& o) { return optList(o, "m").dump(); };
const auto readObject = [](const Json& o) { return objectMember(o, "m").dump(); };
const auto readOptObject = [](const Json& o) {
    const auto v = optObject(o, "m");
    return v ? v->dump() : std::string("none");
};

// Fractions are cut toward zero, so -2.5 gives -2 and not -3, and 1e300 fails because no integer
// type can hold it. In the offset row 09:30 at +02:00 becomes 07:30 UTC. The last row hands a list
// to an optional reader: that must fail, because the reply itself has the wrong shape, which is
// not the same as a missing member.
INSTANTIATE_TEST_SUITE_P(
    Readers, ReaderTest,
    ::testing::Values(
        ReaderCase{"text", readText, {{"m", "hi"}}, "hi"},
        ReaderCase{"text_missing", readText, Json::object(), "fails"},
        ReaderCase{"text_null", readText, {{"m", nullptr}}, "fails"},
        ReaderCase{"text_number", readText, {{"m", 3}}, "fails"},
        ReaderCase{"opt_text", readOptText, {{"m", "hi"}}, "text:hi"},
        ReaderCase{"opt_text_missing", readOptText, Json::object(), "none"},
        ReaderCase{"opt_text_null", readOptText, {{"m", nullptr}}, "none"},
        ReaderCase{"opt_text_bool", readOptText, {{"m", true}}, "fails"},
        ReaderCase{"integer", readInteger, {{"m", 42}}, "42"},
        ReaderCase{"integer_drops_fraction", readInteger, {{"m", 42.9}}, "42"},
        ReaderCase{"integer_negative_fraction", readInteger, {{"m", -2.5}}, "-2"},
        ReaderCase{"integer_missing", readInteger, Json::object(), "fails"},
        ReaderCase{"integer_text", readInteger, {{"m", "42"}}, "fails"},
        ReaderCase{"integer_too_large", readInteger, {{"m", 1e300}}, "fails"},
        ReaderCase{"integer_default", readIntegerOr, Json::object(), "7"},
        ReaderCase{"integer_default_null", readIntegerOr, {{"m", nullptr}}, "7"},
        ReaderCase{"integer_default_wrong", readIntegerOr, {{"m", "x"}}, "fails"},
        ReaderCase{"number", readNumber, {{"m", 1.25}}, "1.250000"},
        ReaderCase{"number_missing", readNumber, Json::object(), "fails"},
        ReaderCase{"number_list", readNumber, {{"m", Json::array()}}, "fails"},
        ReaderCase{"number_default", readNumberOr, Json::object(), "0.500000"},
        ReaderCase{"flag_true", readFlag, {{"m", true}}, "true"},
        ReaderCase{"flag_false", readFlag, {{"m", false}}, "false"},
        ReaderCase{"flag_missing", readFlag, Json::object(), "false"},
        ReaderCase{"flag_text_true", readFlag, {{"m", "true"}}, "false"},
        ReaderCase{"flag_one", readFlag, {{"m", 1}}, "false"},
        ReaderCase{"flag_only_false_missing", readFlagOnlyFalseIsFalse, Json::object(), "true"},
        ReaderCase{"flag_only_false_null", readFlagOnlyFalseIsFalse, {{"m", nullptr}}, "true"},
        ReaderCase{"flag_only_false_false", readFlagOnlyFalseIsFalse, {{"m", false}}, "false"},
        ReaderCase{"time_utc", readTime, {{"m", "2026-03-01T09:30:00Z"}}, "2026-03-01T09:30:00Z"},
        ReaderCase{
            "time_offset", readTime, {{"m", "2026-03-01T09:30:00+02:00"}}, "2026-03-01T07:30:00Z"},
        ReaderCase{
            "time_millis", readTime, {{"m", "2026-03-01T09:30:00.250Z"}}, "2026-03-01T09:30:00Z"},
        ReaderCase{"time_missing", readTime, Json::object(), "fails"},
        ReaderCase{"time_not_a_time", readTime, {{"m", "yesterday"}}, "fails"},
        ReaderCase{"time_seconds", readTime, {{"m", 1700000000}}, "fails"},
        ReaderCase{"opt_time_null", readOptTime, {{"m", nullptr}}, "none"},
        ReaderCase{"opt_time_bad", readOptTime, {{"m", "soon"}}, "fails"},
        ReaderCase{"list", readList, {{"m", Json::array({1})}}, "[1]"},
        ReaderCase{"list_object", readList, {{"m", Json::object()}}, "fails"},
        ReaderCase{"list_missing", readList, Json::object(), "fails"},
        ReaderCase{"opt_list_missing", readOptList, Json::object(), "[]"},
        ReaderCase{"opt_list_text", readOptList, {{"m", "x"}}, "fails"},
        ReaderCase{"object", readObject, {{"m", {{"a", 1}}}}, "{\"a\":1}"},
        ReaderCase{"object_list", readObject, {{"m", Json::array()}}, "fails"},
        ReaderCase{"opt_object_missing", readOptObject, Json::object(), "none"},
        ReaderCase{"opt_object_number", readOptObject, {{"m", 1}}, "fails"},
        ReaderCase{"reply_not_an_object", readOptText, Json::array({"m"}), "fails"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WireReply, TheReplyItselfMustHaveTheShapeRead) {
    EXPECT_NO_THROW(object(Json::object()));
    // A reply that is absent altogether fails in the same way as one of the wrong shape.
    EXPECT_THROW(object(std::nullopt), BadReplyError);
    EXPECT_THROW(object(Json::array()), BadReplyError);
    EXPECT_NO_THROW(list(Json::array()));
    EXPECT_THROW(list(Json::object()), BadReplyError);
    EXPECT_THROW(list(std::nullopt), BadReplyError);
}

TEST(WireValues, DaysZonesAndUtcTimes) {
    EXPECT_EQ(day(QDate(2026, 3, 1)), "2026-03-01");
    // Years below 1000 are padded to four digits, as an ISO date requires.
    EXPECT_EQ(day(QDate(987, 12, 31)), "0987-12-31");
    EXPECT_EQ(zone(0), "+00:00");
    // The offset is in seconds: 5 * 3600 + 30 * 60 = 19800 gives +05:30.
    EXPECT_EQ(zone(5 * 3600 + 30 * 60), "+05:30");
    EXPECT_EQ(zone(-(3 * 3600 + 45 * 60)), "-03:45");
    // The hour is 0 here, so it cannot carry the sign: -1800 / 3600 is 0 in integer division. The
    // minus has to come from the whole offset.
    EXPECT_EQ(zone(-30 * 60), "-00:30");
    // 11:30 at two hours ahead of UTC is 09:30 UTC. Milliseconds appear in the text only when they
    // are not zero, as the second check shows.
    const QDateTime moment(QDate(2026, 3, 1), QTime(11, 30), QTimeZone(2 * 3600));
    EXPECT_EQ(isoUtc(moment), "2026-03-01T09:30:00Z");
    EXPECT_EQ(isoUtc(moment.addMSecs(250)), "2026-03-01T09:30:00.250Z");
    // The expected offset is taken from the same saved moment, so the check holds in whichever
    // zone it runs, also close to a clock change.
    const QDateTime local = QDateTime::currentDateTime();
    EXPECT_EQ(zoneOffset(local), zone(local.offsetFromUtc()));
}

// Paths built here reach the server as they were built.
class WireOnTheWireTest : public ::testing::Test {
protected:
    // Built from top to bottom: the timers need the clock, and the client needs the server's base
    // address and the timers. No sign-in is done here; a test that wants one does it itself.
    platform::FakeClock clock{0};
    platform::FakeTimers timers{clock};
    apitest::TestApiServer server;
    ApiClientPtr api =
        std::make_shared<ApiClient>(server.base(), std::make_shared<MemoryTokenStore>(),
                                    std::make_shared<NetworkTransport>(timers));
};

TEST_F(WireOnTheWireTest, AHostileSegmentStaysOneSegment) {
    // Unencoded, this value would climb out of /public/creators and add a query and a fragment.
    // With its slashes, question mark, equals sign and hash encoded, it fills the {handle} place
    // and nothing else.
    const QString sent = path(Endpoint{"GET", "/public/creators/{handle}", Access::publicRead},
                              {QStringLiteral("../../me?x=1#y")});
    // The outcome of the request does not matter, only the target the server logged, so an API
    // error is dropped. Another kind of exception still fails the test.
    try {
        platform::waitTask(wire::send(
            *api, Endpoint{"GET", "/public/creators/{handle}", Access::publicRead}, sent));
    } catch (const ApiException&) {
        // The test server has no such route.
    }
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/public/creators/..%2F..%2Fme%3Fx%3D1%23y");
}

TEST_F(WireOnTheWireTest, EndpointsGoThroughTheOperationOfTheirAccessClass) {
    // The order is needed: the token exists only after the first request, and `me` needs the
    // session that the second one opens.
    platform::waitTask(wire::send(*api, endpoints::emailStart, path(endpoints::emailStart),
                                  Json{{"email", "ada@example.com"}}));
    const std::string token = *server.model().lastEmailToken("ada@example.com");
    const auto user = platform::waitTask(wire::send(
        *api, endpoints::emailVerify, path(endpoints::emailVerify), Json{{"token", token}}));
    EXPECT_EQ(wire::text(object(user), "email"), "ada@example.com");
    const auto me = platform::waitTask(wire::send(*api, endpoints::me, path(endpoints::me)));
    EXPECT_EQ(wire::text(object(me), "email"), "ada@example.com");

    // Logged in the order start, verify, me. The first two must go out without credentials, and
    // the third must carry those the client kept from the verify reply.
    const auto& requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].header("authorization").has_value());
    EXPECT_FALSE(requests[1].header("authorization").has_value());
    EXPECT_TRUE(requests[2].header("authorization").has_value());
    // Refreshing cannot be asked for through this function. That is a mistake in the calling code
    // and not a bad reply, hence logic_error and not one of the API errors.
    EXPECT_THROW(platform::waitTask(wire::send(*api, endpoints::refresh, path(endpoints::refresh))),
                 std::logic_error);
}

}  // namespace
}  // namespace quill::cloud::wire
