/*
 * Checks how usage events are counted by local day and sent in one batch. Recording adds to a JSON
 * object kept in the setting "usageCounts.pending"; flush turns that object into a body, hands it
 * to the sender and keeps the time of the last send and a failure mark in two more settings. The
 * fixture supplies the switch, the clock and the sender as lambdas over its own members, so a test
 * can move time or make sending fail between calls. One test goes through the provider binding
 * instead, to see what happens when the container ends first.
 */
#include "cloud/usage_counts.h"

#include "data/sql_connection.h"
#include "state/store_fixture.h"

#include <QDateTime>
#include <QSemaphore>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quill;

namespace {

// Seconds since the epoch of a local date and time.
double localTime(int year, int month, int day, int hour = 12, int minute = 0) {
    // Reads the date in the machine's own zone, as the counting does, so the expected day names
    // hold wherever the tests run. The default of noon stays clear of the day's edges.
    return static_cast<double>(
        QDateTime(QDate(year, month, day), QTime(hour, minute)).toSecsSinceEpoch());
}

class UsageCountsTest : public StoreFixture {
protected:
    UsageCountsTest() { now = localTime(2026, 3, 10); }

    cloud::UsageCounts& counts() {
        if (!m_counts) {
            // The object is built once, but its lambdas read enabled, now and failing at each
            // call, so a test may change them at any point.
            m_counts = std::make_unique<cloud::UsageCounts>(
                db, [this] { return enabled; }, [this] { return now; },
                [this](Json body) -> QCoro::Task<> {
                    // Noted before the throw, so sent counts failed attempts as well.
                    sent.push_back(body);
                    if (failing) throw std::runtime_error("offline");
                    co_return;
                });
        }
        return *m_counts;
    }
    // Gives a null Json when the setting was never written, which differs from the empty object
    // left after a send.
    Json pending() {
        const auto settings = wait(db->readSettings());
        const auto it = settings.find("usageCounts.pending");
        return it == settings.end() ? Json() : Json::parse(it->second);
    }
    std::optional<std::string> setting(const std::string& key) {
        const auto settings = wait(db->readSettings());
        const auto it = settings.find(key);
        if (it == settings.end()) return std::nullopt;
        return it->second;
    }
    // Goes past record, so a test can plant old days and malformed keys.
    void setPending(const Json& counts) {
        wait(db->writeSetting("usageCounts.pending", counts.dump()));
    }

    bool enabled = true;
    bool failing = false;
    std::vector<Json> sent;

private:
    std::unique_ptr<cloud::UsageCounts> m_counts;
};

// A key is day, name and detail joined by bars. Without a detail the last bar stays, and feature()
// counts under the name "feature_used" with the feature as detail.
TEST_F(UsageCountsTest, CountsPerDayNameAndDetail) {
    wait(counts().record("app_opened"));
    wait(counts().record("app_opened"));
    wait(counts().feature(run::Feature::tasks));
    wait(counts().record("template_used", "pomodoro"));
    EXPECT_EQ(pending(), (Json{{"2026-03-10|app_opened|", 2},
                               {"2026-03-10|feature_used|tasks", 1},
                               {"2026-03-10|template_used|pomodoro", 1}}));
}

TEST_F(UsageCountsTest, CountsAskedTogetherAreAllKept) {
    // Not awaited one by one: the queue keeps each read-modify-write whole.
    auto a = counts().record("session_started");
    auto b = counts().record("session_started");
    auto c = counts().record("session_started");
    // Awaited in another order than they were started. Were the steps to interleave, two calls
    // could both read 0 and both write 1, and the total would fall short of 3.
    wait(std::move(c));
    wait(std::move(a));
    wait(std::move(b));
    EXPECT_EQ(pending(), (Json{{"2026-03-10|session_started|", 3}}));
}

TEST_F(UsageCountsTest, TheDayIsTheLocalDayOfTheTimeToTheMillisecond) {
    const double midnight = localTime(2026, 3, 1, 0, 0);
    EXPECT_EQ(cloud::countingKey(midnight - 0.001, "x", std::nullopt), "2026-02-28|x|");
    // 0.4 ms before midnight rounds up to midnight itself. Cutting the fraction off would give the
    // last millisecond of the day before, as in the line above.
    EXPECT_EQ(cloud::countingKey(midnight - 0.0004, "x", std::nullopt), "2026-03-01|x|")
        << "rounded to the nearest millisecond";
    EXPECT_EQ(cloud::countingKey(midnight, "x", "d"), "2026-03-01|x|d");
    now = midnight - 1;
    wait(counts().record("app_opened"));
    now = midnight + 1;
    wait(counts().record("app_opened"));
    EXPECT_EQ(pending(), (Json{{"2026-02-28|app_opened|", 1}, {"2026-03-01|app_opened|", 1}}));
}

// Today is the 10th and counts as one of the seven days, so the 4th is the oldest sent and the 3rd
// falls out. A key needs exactly two bars: "odd" has one and "a|b|c" makes three, so neither is
// sent.
TEST_F(UsageCountsTest, SendsTheLastSevenDaysOnly) {
    setPending(Json{{"2026-03-03|app_opened|", 4},
                    {"2026-03-04|app_opened|", 2},
                    {"2026-03-10|feature_used|recap", 1},
                    {"2026-03-10|odd", 1},
                    {"2026-03-10|a|b|c", 1}});
    EXPECT_TRUE(wait(counts().flush()));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0],
        (Json{{"platform", "linux"},
              {"version", "0.1.0"},
              {"events",
               {{{"name", "app_opened"}, {"detail", nullptr}, {"day", "2026-03-04"}, {"count", 2}},
                {{"name", "feature_used"},
                 {"detail", "recap"},
                 {"day", "2026-03-10"},
                 {"count", 1}}}}}));
    EXPECT_EQ(pending(), Json::object()) << "older counts are dropped with the rest";
    EXPECT_EQ(setting("usageCounts.failed"), "0");
    EXPECT_EQ(std::stod(*setting("usageCounts.sentAt")), now);
}

// The limit is inclusive: 86399 seconds after the last send nothing goes out, at 86400 it does.
// The refused call must leave the counts in place, or the second would have nothing to send.
TEST_F(UsageCountsTest, SendsAtMostOnceADay) {
    const double last = now;
    wait(db->writeSetting("usageCounts.sentAt", std::to_string(last)));
    setPending(Json{{"2026-03-10|app_opened|", 1}});
    now = last + 86399;
    EXPECT_FALSE(wait(counts().flush()));
    EXPECT_TRUE(sent.empty());
    now = last + 86400;
    EXPECT_TRUE(wait(counts().flush()));
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(UsageCountsTest, NothingToSendWritesNothing) {
    EXPECT_FALSE(wait(counts().flush()));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(setting("usageCounts.sentAt"), std::nullopt) << "the next start tries again";
}

// The first failure keeps the counts, sets the mark to 1 and leaves sentAt alone, so the daily
// limit does not hold back the retry. The second drops the counts, clears the mark and sets
// sentAt, so the next attempt waits a day. Both return false and let no exception out.
TEST_F(UsageCountsTest, ASecondFailureInARowGivesTheCountsUp) {
    setPending(Json{{"2026-03-10|app_opened|", 3}});
    failing = true;
    EXPECT_FALSE(wait(counts().flush()));
    EXPECT_EQ(setting("usageCounts.failed"), "1");
    EXPECT_EQ(pending(), (Json{{"2026-03-10|app_opened|", 3}}));
    EXPECT_EQ(setting("usageCounts.sentAt"), std::nullopt) << "the wait did not restart";

    EXPECT_FALSE(wait(counts().flush()));
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(setting("usageCounts.failed"), "0");
    EXPECT_EQ(pending(), Json::object());
    EXPECT_EQ(std::stod(*setting("usageCounts.sentAt")), now);
}

TEST_F(UsageCountsTest, OffCountsAndSendsNothingAndForgettingKeepsTheLastSend) {
    enabled = false;
    wait(counts().record("app_opened"));
    EXPECT_EQ(setting("usageCounts.pending"), std::nullopt);
    setPending(Json{{"2026-03-10|app_opened|", 3}});
    EXPECT_FALSE(wait(counts().flush()));
    EXPECT_TRUE(sent.empty());

    wait(db->writeSetting("usageCounts.sentAt", "1000.5"));
    // Forgetting works while counting is off. The time of the last send stays, so switching off
    // and on again does not allow a second send within the same day.
    wait(counts().forget());
    EXPECT_EQ(pending(), Json::object());
    EXPECT_EQ(setting("usageCounts.failed"), "0");
    EXPECT_EQ(setting("usageCounts.sentAt"), "1000.5");
}

// Counts the opening and then sends, as start-up does, without being waited for.
QCoro::Task<> countThenSend(std::shared_ptr<run::UsageCounts> usage, bool* done) {
    // An error while counting is swallowed so that flush still gets its turn. The shared pointer
    // is held by the coroutine, which keeps the counter alive after its container is gone.
    try {
        co_await usage->record("app_opened");
    } catch (...) {
    }
    co_await usage->flush();
    *done = true;
}

// The program's binding: a count that still waits on the store when its container
// goes (the program ends, a start fails) stores and sends nothing once the store
// answers, and reads nothing of the container that is gone.
TEST_F(UsageCountsTest, ACountWaitingWhenItsContainerGoesStoresAndSendsNothing) {
    auto container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        state::databaseProvider.overrideWithValue(db),
        state::clockProvider.overrideWithValue([this] { return now; }),
        cloud::usageCountsBinding(),
    });
    std::shared_ptr<run::UsageCounts> usage = container->read(run::usageCountsProvider);
    // The store's worker is held, so the count's read waits behind it.
    auto gate = std::make_shared<QSemaphore>();
    // The job shares ownership of the semaphore and blocks the worker until the gate is released,
    // which holds back the count's access to the store.
    QFuture<int> held = db->sql().run<int>([gate](data::SqlConnection&) {
        gate->acquire();
        return 0;
    });
    bool done = false;
    QCoro::Task<> left = countThenSend(std::move(usage), &done);
    // The order matters: the container has to go while the count is still waiting, so the gate
    // opens only afterwards.
    container.reset();
    gate->release();
    // Waiting for done shows that both calls came to an end. Only then do the missing settings
    // prove that nothing was written.
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(setting("usageCounts.pending"), std::nullopt);
    EXPECT_EQ(setting("usageCounts.failed"), std::nullopt);
    EXPECT_EQ(setting("usageCounts.sentAt"), std::nullopt);
}

// Text that does not parse is treated as having nothing to send and raises no error. The next
// record starts from an empty object and replaces it, hence the count of 1.
TEST_F(UsageCountsTest, AnUnreadablePendingValueCountsAsEmpty) {
    wait(db->writeSetting("usageCounts.pending", "not json"));
    EXPECT_FALSE(wait(counts().flush()));
    wait(counts().record("app_opened"));
    EXPECT_EQ(pending(), (Json{{"2026-03-10|app_opened|", 1}}));
}

}  // namespace
