/*
 * Checks the calendar features and the assistant's requests at two levels. The first tests call
 * plain functions on fixed values: subscription links, zone offsets, the match between a consent
 * and its return, and the reading of a connection record. The later ones sign a real client in to
 * a test server, ask through providers or the API classes, and compare both the results and the
 * recorded requests. Tests that depend on local time set the zone with a guard first, and
 * time-outs run on fake timers.
 */
#include "cloud/calendar.h"

#include "api_server/test_api_server.h"
#include "cloud/account.h"
#include "cloud/account_notifier.h"
#include "cloud/ai_help.h"
#include "cloud/api_errors.h"
#include "platform/await_value.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/provider_container.h"
#include "platform/wait_task.h"
#include "util/zone_guard.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace quill;
using apitest::ScriptedReply;

namespace {

// ---- Values ----

TEST(AddToCalendar, GoogleGetsAWebcalCidAndOutlookTheLinkThenTheName) {
    const struct {
        const char* link;
        const char* cid;  // form-encoded
    } cases[] = {
        {"https://q.test/cal/a b.ics", "webcal%3A%2F%2Fq.test%2Fcal%2Fa+b.ics"},
        {"http://q.test/c.ics", "webcal%3A%2F%2Fq.test%2Fc.ics"},
        {"HTTPS://q.test/c.ics", "HTTPS%3A%2F%2Fq.test%2Fc.ics"},
        {"webcal://q.test/c.ics", "webcal%3A%2F%2Fq.test%2Fc.ics"},
    };
    for (const auto& c : cases) {
        const auto pairs = cloud::addToCalendar(QString::fromLatin1(c.link));
        // ASSERT, because the lines below index both pairs.
        ASSERT_EQ(pairs.size(), 2u);
        EXPECT_EQ(pairs[0].first, QStringLiteral("Google Calendar"));
        EXPECT_TRUE(pairs[0].second.startsWith(QStringLiteral("https://")));
        EXPECT_TRUE(pairs[0].second.endsWith(QStringLiteral("/calendar/r?cid=") +
                                             QString::fromLatin1(c.cid)))
            << pairs[0].second.toStdString();
        EXPECT_EQ(pairs[1].first, QStringLiteral("Outlook"));
        EXPECT_TRUE(pairs[1].second.contains(QStringLiteral("/calendar/0/addfromweb?url=")));
        EXPECT_TRUE(pairs[1].second.endsWith(QStringLiteral("&name=Quillmere")));
    }
}

TEST(ZoneOffset, WritesSignHoursAndMinutes) {
    // Kathmandu is 20700 s ahead, 5 h and 45 min. Marquesas is 34200 s behind, and there the sign
    // must stand once in front, not on the hours and the minutes separately. None of the three
    // zones has daylight saving, so the instant chosen does not matter.
    const struct {
        const char* zone;
        const char* offset;
    } cases[] = {{"UTC", "+00:00"}, {"Asia/Kathmandu", "+05:45"}, {"Pacific/Marquesas", "-09:30"}};
    for (const auto& c : cases) {
        // Must be in place before the offset is read, as the date below is taken in local time.
        ZoneGuard zone(c.zone);
        EXPECT_EQ(cloud::zoneOffset(QDateTime::fromSecsSinceEpoch(1'790'000'000)),
                  QString::fromLatin1(c.offset))
            << c.zone;
    }
}

TEST(ConsentReturn, FinishesOnlyTheConnectionThisProgramStartedWithItsStateWithinAnHour) {
    const double at = 1000;
    const cloud::PendingConsent started{"google", QStringLiteral("state-7"), at};
    EXPECT_EQ(cloud::consentState(QStringLiteral("https://c.test/a?provider=google&state=state-7")),
              QStringLiteral("state-7"));
    EXPECT_FALSE(cloud::consentState(QStringLiteral("https://c.test/a?provider=google")));
    // The limit is inclusive: 3600 s after the start still finishes, 3601 s does not. In the last
    // case both states are empty and so equal, yet it must not finish, so equality alone is not
    // enough.
    const struct {
        const char* name;
        std::optional<cloud::PendingConsent> pending;
        std::optional<QString> state;
        double now;
        bool finishes;
    } cases[] = {
        {"matching", started, QStringLiteral("state-7"), at + 60, true},
        {"an hour later", started, QStringLiteral("state-7"), at + 3600, true},
        {"over an hour later", started, QStringLiteral("state-7"), at + 3601, false},
        {"wrong state", started, QStringLiteral("state-8"), at + 60, false},
        {"missing state", started, std::nullopt, at + 60, false},
        {"empty state", started, QString(), at + 60, false},
        {"never started", std::nullopt, QStringLiteral("state-7"), at + 60, false},
        {"started without a state", cloud::PendingConsent{"google", QString(), at}, QString(),
         at + 60, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cloud::consentMatches(c.pending, c.state, c.now), c.finishes) << c.name;
}

TEST(CalendarConnectionRecord, ReadsFlagsProblemAndLocalSyncTime) {
    ZoneGuard zone("Asia/Kathmandu");
    // The record has no "available" key, which reads as false and not as an error.
    const auto c = cloud::CalendarConnection::fromJson(Json{{"provider", "outlook"},
                                                            {"connected", true},
                                                            {"problem", "revoked"},
                                                            {"syncedAt", "2026-03-01T09:00:00Z"}});
    EXPECT_FALSE(c.available);
    EXPECT_FALSE(c.working()) << "revoked access does not work";
    EXPECT_EQ(c.name(), QStringLiteral("Outlook"));
    // 09:00 UTC is 14:45 at +05:45.
    EXPECT_EQ(c.syncedAt->time(), QTime(14, 45));
    // The provider is the one field that may not be missing here: without it there is no telling
    // which connection is meant.
    EXPECT_THROW(cloud::CalendarConnection::fromJson(Json{{"connected", true}}),
                 cloud::BadReplyError);
}

// ---- Against the test server ----

class CalendarOnServer : public ::testing::Test {
protected:
    // The client is signed in for every test, whatever the container is later told about the
    // account.
    void SetUp() override {
        const std::string token = server.model().issueEmailToken("ada@example.com");
        const Json user =
            platform::waitTask(api->signIn("/auth/email/verify", Json{{"token", token}}));
        ada = user.at("id").get<std::string>();
    }
    // Builds the container on the first call and returns the same one afterwards, so signedIn
    // counts only the first time in a test. It sets the initial account; the client's own tokens
    // are not touched.
    platform::ProviderContainer& container(bool signedIn) {
        if (!m_container) {
            std::optional<cloud::Account> account;
            if (signedIn) account = cloud::Account{.id = ada};
            m_container = std::make_unique<platform::ProviderContainer>(
                std::vector<platform::Override>{
                    cloud::apiProvider.overrideWithValue(api),
                    cloud::initialAccountProvider.overrideWithValue(account)},
                &timers);
        }
        return *m_container;
    }
    template <class T>
    T wait(QCoro::Task<T> task) {
        return platform::waitTask(std::move(task));
    }
    // Turns the event loop for `ms` of real time.
    static void spin(int ms) {
        // Measured on the real clock, because network events need real time to arrive and the fake
        // timers do not move here.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // The order is needed: the timers use the clock, the client uses the timers and the server's
    // address, and the container, declared last, is destroyed before all of them.
    platform::FakeClock clock{1'700'000'000};
    platform::FakeTimers timers{clock};
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    std::string ada;
    std::unique_ptr<platform::ProviderContainer> m_container;
};

TEST_F(CalendarOnServer, SignedOutThereAreNoConnectionsAndNoBusyTimesWithoutAsking) {
    // The client does hold tokens, so the lack of requests comes from the missing account and not
    // from a client unable to send.
    auto& c = container(false);
    const QDateTime day(QDate(2026, 3, 2), QTime(0, 0));
    EXPECT_TRUE(wait(platform::awaitValue(c, cloud::calendarConnectionsProvider)).empty());
    EXPECT_TRUE(wait(platform::awaitValue(c, cloud::cloudBusyProvider(day))).empty());
    EXPECT_TRUE(server.requestsTo("GET", "/me/calendar/connections").empty());
    EXPECT_TRUE(server.requestsTo("GET", "/me/calendar/busy").empty());
}

TEST_F(CalendarOnServer, BusyTimesAreAskedOnlyWithAWorkingConnectionAndReadInLocalTime) {
    ZoneGuard zone("Asia/Kathmandu");
    auto& c = container(true);
    const QDateTime day(QDate(2026, 3, 2), QTime(0, 0));
    // The account is signed in and its connections are looked up, but none is connected, so the
    // busy request is left out.
    EXPECT_TRUE(wait(platform::awaitValue(c, cloud::cloudBusyProvider(day))).empty());
    EXPECT_TRUE(server.requestsTo("GET", "/me/calendar/busy").empty()) << "nothing connected";

    server.model().calendar().connections(ada)[0].connected = true;
    server.model().calendar().busy[ada] =
        Json::array({Json{{"start", "2026-03-02T04:15:00Z"}, {"end", "2026-03-02T05:15:00Z"}}});
    // The connections were already read as not connected. Invalidating them makes the next read
    // ask the server again and see the change made in the model.
    c.invalidate(cloud::calendarConnectionsProvider);
    const auto spans = wait(platform::awaitValue(c, cloud::cloudBusyProvider(day)));
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].start.time(), QTime(10, 0)) << "the same instant in local time";
    EXPECT_EQ(spans[0].start.toSecsSinceEpoch(),
              QDateTime::fromString("2026-03-02T04:15:00Z", Qt::ISODate).toSecsSinceEpoch());
    const auto asked = server.requestsTo("GET", "/me/calendar/busy");
    ASSERT_FALSE(asked.empty());
    // The range is the local day sent in UTC: midnight on 2 March at +05:45 is 18:15 UTC on 1
    // March, and the end is 24 hours later. The colons are percent-encoded.
    EXPECT_EQ(asked.back().query, "from=2026-03-01T18%3A15%3A00Z&to=2026-03-02T18%3A15%3A00Z");
}

TEST_F(CalendarOnServer, ConnectingSendsTheZoneThenStartsAndFinishesWithTheServersState) {
    ZoneGuard zone("Asia/Kathmandu");
    const cloud::CalendarApi calendar(api);
    // One call does two things: it sends the user's zone to the server and returns the address of
    // the consent page.
    const QString consent = wait(calendar.start("google", QDateTime::currentDateTime()));
    EXPECT_EQ(server.requestsTo("PATCH", "/me").back().json(), Json({{"timeZone", "+05:45"}}));
    const auto state = cloud::consentState(consent);
    ASSERT_TRUE(state.has_value());
    // The server refuses a state it did not give out, and the refusal leaves the connection open
    // to be finished with the right one below.
    EXPECT_THROW(wait(calendar.finish("code-1", QStringLiteral("forged"))), cloud::ApiException);
    wait(calendar.finish("code-1", *state));
    EXPECT_TRUE(server.model().calendar().connections(ada)[0].connected);
}

// ---- The assistant ----

TEST_F(CalendarOnServer, TheAssistantsRepliesMustHaveTheirShape) {
    const cloud::AiHelp ai(api);
    auto& model = server.model().calendar();
    // The reply shapes: a topic without a text name and a number among the
    // suggestions each fail the whole request.
    model.topicsReply = Json::array({Json{{"name", "Algebra"}}, Json{{"title", "Vectors"}}});
    EXPECT_THROW(wait(ai.syllabus("Algebra\nVectors", QDate(2026, 6, 1))), cloud::BadReplyError);
    // The text goes out with its line breaks and the date in ISO form.
    EXPECT_EQ(server.requestsTo("POST", "/ai/syllabus").back().json(),
              Json({{"text", "Algebra\nVectors"}, {"examDate", "2026-06-01"}}));
    model.topicsReply = Json::array({Json{{"name", "Algebra"}}});
    const auto topics = wait(ai.syllabus("Algebra", QDate(2026, 6, 1)));
    ASSERT_EQ(topics.size(), 1u);
    // The reply gave a name only, so this is the confidence a topic gets when the server sends
    // none.
    EXPECT_EQ(topics[0].confidence, exams::Confidence::okay);

    // One good entry does not save the reply: the number makes the whole list fail instead of
    // being skipped.
    model.suggestions = Json::array({"Start earlier", 3});
    EXPECT_THROW(wait(ai.coach()), cloud::BadReplyError);
    model.suggestions = Json::array({"Start earlier"});
    EXPECT_EQ(wait(ai.coach()), std::vector<QString>{QStringLiteral("Start earlier")});

    model.presetReply = Json("not an object");
    EXPECT_THROW(wait(ai.describe("25 on 5 off")), cloud::BadReplyError);
    // With the override gone the model answers by itself, with a preset named after the text it
    // was sent.
    model.presetReply.reset();
    EXPECT_EQ(wait(ai.describe("25 on 5 off")).at("name"), "25 on 5 off");
}

TEST_F(CalendarOnServer, AnAssistantRequestWaitsPast20SecondsAndFailsAt60) {
    const cloud::AiHelp ai(api);
    ScriptedReply held = ScriptedReply::json(200, {{"suggestions", Json::array()}});
    held.holdHeaders = true;
    server.script("POST", "/ai/coach", held);
    bool done = false;
    std::exception_ptr failure;
    // Everything is passed as a parameter because the lambda object is gone after this statement
    // while the coroutine runs on: parameters are copied into its frame, captures would not be.
    // The two pointers refer to locals, so the task is awaited before the test ends.
    auto task = [](cloud::AiHelp ai, bool* done, std::exception_ptr* failure) -> QCoro::Task<> {
        try {
            co_await ai.coach();
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    }(ai, &done, &failure);
    // Gives the request real time to reach the server before the fake clock moves.
    spin(200);
    ASSERT_EQ(server.requestsTo("POST", "/ai/coach").size(), 1u);
    // Past the 20 s at which an ordinary request ends. The spin that follows gives a wrong
    // time-out the chance to show before the check.
    timers.advance(21);
    spin(50);
    EXPECT_FALSE(done) << "no reply at 20 s: still waiting";
    // 21 s and 40 s make 61 s, just past the limit of 60.
    timers.advance(40);
    spin(200);
    ASSERT_TRUE(done);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const cloud::TransportError& e) {
        EXPECT_EQ(e.kind(), cloud::TransportError::Kind::timeout);
    } catch (...) {
        ADD_FAILURE() << "a time-out was expected";
    }
    // Lets go of the reply the server still holds.
    server.release();
    platform::waitTask(std::move(task));
}

}  // namespace
