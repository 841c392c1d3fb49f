/*
 * Checks that a ReviewCache, asked again and again while the session list and the clock change,
 * answers just as the pure functions do from the bare list. makeHistory builds sessions from a
 * seed, a test alters the list, and expectAnswersAsPure asks both sides for planned sessions,
 * insights and two weeks of focus. One cache lives through a whole test, so an answer left over
 * from an earlier step shows as a difference in a later one. Days and weeks are local, which is
 * why the CacheInZone tests run once for each zone in kZones.
 */
#include "history/review_cache.h"
#include "history/local_days.h"
#include "history_fixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace quill;
using namespace quill::history;
using namespace quill::history::testing;

namespace {

const std::string kDoc = document({{"focus", 1500}, {"short-break", 300}, {"focus", 1500}});

// A deterministic history of `count` sessions over the days before `end`, newest
// first, with pauses, early moves, early ends and ratings; what each was made of
// into `specs` when given.
std::vector<state::SessionSummary> makeHistory(
    int count, const QDateTime& end, unsigned seed = 7,
    std::map<std::string, SessionSpec>* specs = nullptr) {
    // A fixed seed repeats the same history on each run; a draw added or removed in the loop
    // shifts the draws after it.
    std::mt19937 random(seed);
    std::vector<state::SessionSummary> sessions;
    double t = secs(end) - 600;
    for (int i = 0; i < count; ++i) {
        // Each start lies 1 to 20 hours and up to 599 s before the previous one. With the smallest
        // step the newest session still ends 600 + 3600 - 3700 = 500 s before `end`.
        t -= 3600 * (1 + random() % 20) + random() % 600;
        SessionSpec spec;
        spec.id = "s" + std::to_string(i);
        spec.presetId = "p" + std::to_string(random() % 3);
        spec.name = "Preset " + *spec.presetId;
        spec.preset = kDoc;
        spec.startedAt = t;
        double at = t;
        if (random() % 3 == 0) {
            spec.log.push_back({"pause", at + 200,
                                random() % 2 ? std::optional<std::string>("call") : std::nullopt});
            spec.log.push_back({"resume", at + 200 + random() % 400});
        }
        if (random() % 4 == 0) spec.log.push_back({"advance", at + 900});
        // The plan takes 3300 s and a pause at most 399 s, so 3700 s covers the whole plan even in
        // a paused session.
        double length = 3300 + 400;
        if (random() % 5 == 0) {
            length = 1000;
            spec.status = "ended";
            spec.log.push_back({"end", at + length});
        } else {
            spec.log.push_back({"end", at + length});
        }
        spec.endedAt = at + length;
        // The keys are period indexes: 0 and 2 are the two focus periods. A session that ended
        // after 1000 s can so carry a rating for a period it never reached.
        if (random() % 2 == 0) spec.ratings = {{0, 1 + static_cast<int>(random() % 5)}, {2, 4}};
        sessions.push_back(record(spec));
        if (specs) specs->emplace(spec.id, spec);
    }
    return sessions;
}

HistoryInsights pure(const std::vector<state::SessionSummary>& sessions,
                     const std::vector<PlannedSession>& planned, double now) {
    // Spans and ratings are worked out anew from the whole list on each call, so nothing from an
    // earlier step can reach the expected value.
    return HistoryInsights::of(focusSpansOf(sessions, now), localAt(msOf(now)), planned,
                               ratedPeriodsOf(sessions, now));
}

void expectSame(const HistoryInsights& cached, const HistoryInsights& expected) {
    EXPECT_EQ(cached.byDay, expected.byDay);
    EXPECT_EQ(cached.byTime, expected.byTime);
    EXPECT_EQ(cached.ratings, expected.ratings);
    EXPECT_EQ(cached.streak, expected.streak);
    // A failed ASSERT leaves only this helper, not the test; it must come before the block that
    // reads both presets.
    ASSERT_EQ(cached.topPreset.has_value(), expected.topPreset.has_value());
    if (cached.topPreset) {
        EXPECT_EQ(cached.topPreset->name, expected.topPreset->name);
        EXPECT_NEAR(cached.topPreset->seconds, expected.topPreset->seconds, 1e-6);
    }
    // Sums of doubles depend on the order of adding, so the totals are compared with a tolerance,
    // while the maps above must match exactly.
    EXPECT_NEAR(cached.compare.thisWeek, expected.compare.thisWeek, 1e-6);
    EXPECT_NEAR(cached.compare.lastWeek, expected.compare.lastWeek, 1e-6);
}

// What the history screens ask of the cache over `sessions` at `now`, against the
// pure functions.
struct Asked {
    std::vector<data::ScheduleRow> rows;
    std::set<std::string> presets;
    QDateTime from;
    QDateTime to;
};

void expectAnswersAsPure(ReviewCache& cache, const std::vector<state::SessionSummary>& sessions,
                         const Asked& asked, double now) {
    // Asked for first because the insights below take this same list, as a pointer for the cache
    // and as a value for the pure side.
    const PlannedList planned =
        cache.plannedSessions(asked.rows, sessions, asked.from, asked.to, asked.presets, now);
    EXPECT_EQ(*planned,
              plannedSessions(asked.rows, sessions, asked.from, asked.to, asked.presets, now));
    expectSame(cache.insights(sessions, planned, now), pure(sessions, *planned, now));
    const QDateTime week = weekOf(localAt(msOf(now)));
    EXPECT_EQ(cache.focusWeek(sessions, week, now), focusWeek(sessions, week, now));
    EXPECT_EQ(cache.focusWeek(sessions, week.addDays(-7), now),
              focusWeek(sessions, week.addDays(-7), now));
}

class CacheInZone : public ::testing::TestWithParam<const char*> {
protected:
    // A member is built before the test body runs, so the dates made there with local() already
    // fall in this zone.
    ZoneScope zone{GetParam()};
};

}  // namespace

TEST_P(CacheInZone, AnswersAsThePureFunctionsThroughChanges) {
    const QDateTime end = local(2025, 3, 20, 21, 0);
    std::map<std::string, SessionSpec> specs;
    auto sessions = makeHistory(400, end, 7, &specs);
    // The numbers are a mask of weekdays and a minute of the day: 127 is every day, 600 is 10:00
    // and 1080 is 18:00.
    const auto rows = {scheduleRow("a", "p0", 127, 600, 0), scheduleRow("b", "p1", 31, 1080, 0)};
    const std::set<std::string> presets{"p0", "p1", "p2"};
    const QDateTime from = weekOf(local(2024, 9, 1));
    const QDateTime to = weekOf(end).addDays(7);
    ReviewCache cache;
    double now = secs(end);

    const Asked asked{rows, presets, from, to};
    // Captures by reference, so each call sees the list and the time as the lines before it left
    // them.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        expectAnswersAsPure(cache, sessions, asked, now);
    };
    check("cold");
    check("again");
    // The version stands still while the list is unchanged and must grow once a session is added.
    const uint64_t version = cache.update(sessions);
    EXPECT_EQ(cache.update(sessions), version);

    // A new session at the front, as the history lists them.
    sessions.insert(sessions.begin(), focusSession("new", now - 1200, 1000, "p1", "Preset p1"));
    check("new session");
    EXPECT_GT(cache.update(sessions), version);

    // A rating changes: the row is decoded again into a new record with the same id.
    auto rerated = [&specs](const state::SessionSummary& from, std::map<int, int> ratings) {
        // Only ids made by makeHistory are in `specs`; at() throws for the session "new".
        SessionSpec spec = specs.at(std::string(from.id()));
        spec.ratings = std::move(ratings);
        return record(spec);
    };
    sessions[3] = rerated(sessions[3], {{0, 5}, {1, 5}, {2, 1}});
    check("new rating");

    // Two records trade places and the one moved up is decoded again.
    std::swap(sessions[5], sessions[6]);
    sessions[5] = rerated(sessions[5], {{0, 2}});
    check("records reordered and changed");

    // A session goes, time moves on to the next day and back again.
    sessions.erase(sessions.begin() + 10);
    check("session removed");
    // 25 hours on, from 20 March 21:00 to 21 March 22:00. The step back of two days then lands on
    // 19 March 22:00, before the newest sessions have started.
    now += 86'400 + 3600;
    check("next day");
    now -= 2 * 86'400;
    check("clock moved back");
}

// A sync may bring or take many sessions at once, anywhere in the list: the
// cache finds each kept record again by its id.
TEST_P(CacheInZone, AnswersAsThePureFunctionsWhenManySessionsComeAndGoAtOnce) {
    const QDateTime end = local(2025, 3, 20, 21, 0);
    std::map<std::string, SessionSpec> specs;
    const auto all = makeHistory(300, end, 11, &specs);
    const Asked asked{{scheduleRow("a", "p0", 127, 600, 0)},
                      {"p0", "p1", "p2"},
                      weekOf(local(2024, 6, 3)),
                      weekOf(end).addDays(7)};
    const double now = secs(end);
    ReviewCache cache;
    auto check = [&](const char* step, const std::vector<state::SessionSummary>& sessions) {
        SCOPED_TRACE(step);
        expectAnswersAsPure(cache, sessions, asked, now);
    };

    std::vector<state::SessionSummary> sessions(all.begin(), all.begin() + 100);
    check("the newest hundred", sessions);
    sessions = all;
    check("two hundred older ones arrive behind them", sessions);
    std::vector<state::SessionSummary> thinned;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i % 3 != 0) thinned.push_back(all[i]);
    }
    check("every third one goes", thinned);
    // Those that went come back decoded again, and every fifth kept one changes.
    sessions.clear();
    for (size_t i = 0; i < all.size(); ++i) {
        // Of the 300 records 100 come back and 40 kept ones are made again, from unchanged specs,
        // so 160 are the very records the cache saw last.
        sessions.push_back(i % 3 == 0 || i % 5 == 0 ? record(specs.at(std::string(all[i].id())))
                                                    : all[i]);
    }
    check("they come back and others change", sessions);
    // An empty list must drop what was gathered before, and the full list after it must build up
    // again from nothing.
    check("none left", {});
    check("all of them again", all);
}

TEST_P(CacheInZone, ASessionStillInTheFutureCountsUpToNow) {
    const QDateTime end = local(2025, 3, 20, 21, 0);
    std::vector<state::SessionSummary> sessions{focusSession("late", secs(end) - 600, 1500)};
    ReviewCache cache;
    const auto planned = std::make_shared<const std::vector<PlannedSession>>();
    expectSame(cache.insights(sessions, planned, secs(end)), pure(sessions, {}, secs(end)));
    expectSame(cache.insights(sessions, planned, secs(end) + 3600),
               pure(sessions, {}, secs(end) + 3600));
    // The focus began 600 s before `end` and is planned for 1500 s. Asking an hour later in
    // between must not leave the longer total behind when time goes back.
    EXPECT_EQ(cache.insights(sessions, planned, secs(end)).byDay.begin()->second, 600);
}

// Sessions whose focus runs over several local midnights (the clock changes of
// the zones included), rated on periods walked, skipped and never reached.
TEST_P(CacheInZone, LongSessionsSplitByDayAsThePureFunctions) {
    const QDateTime end = local(2025, 3, 31, 12, 0);
    std::vector<state::SessionSummary> sessions;
    const QDateTime starts[] = {local(2025, 3, 29, 22, 30), local(2025, 3, 8, 23, 50),
                                local(2024, 10, 26, 20, 0)};
    for (int i = 0; i < 3; ++i) {
        SessionSpec spec;
        spec.id = "long" + std::to_string(i);
        spec.preset = document({{"focus", 30 * 3600}, {"short-break", 300}, {"focus", 3600}});
        spec.startedAt = secs(starts[i]);
        // The pauses last two hours each and start one, two and three hours in, so focus stops and
        // resumes on either side of a midnight.
        spec.log.push_back({"pause", spec.startedAt + 3600 * (i + 1), std::nullopt});
        spec.log.push_back({"resume", spec.startedAt + 3600 * (i + 3)});
        if (i == 1) spec.log.push_back({"advance", spec.startedAt + 20 * 3600});
        const double stop = spec.startedAt + (i == 2 ? 10 * 3600 : 36 * 3600);
        spec.log.push_back({"end", stop});
        spec.endedAt = stop;
        spec.status = i == 2 ? "ended" : "done";
        // Index 5 lies past the three periods, and 9 and 0 lie outside the 1 to 5 that makeHistory
        // gives; both sides must treat them alike.
        spec.ratings = {{0, 9}, {1, 3}, {2, 0}, {5, 4}};
        sessions.push_back(record(spec));
    }
    ReviewCache cache;
    const auto planned = std::make_shared<const std::vector<PlannedSession>>();
    const auto cached = cache.insights(sessions, planned, secs(end));
    expectSame(cached, pure(sessions, {}, secs(end)));
    // The sessions touch three, two and two local days, seven in all, so the comparison above
    // cannot pass on an unsplit total.
    EXPECT_GE(cached.byDay.size(), 6u);
}

TEST(ZoneStamp, FollowsTheZoneVariable) {
    std::string first;
    {
        ZoneScope zone("Europe/Berlin");
        first = zoneStamp();
        EXPECT_EQ(zoneStamp(), first);
    }
    ZoneScope zone("America/New_York");
    EXPECT_NE(zoneStamp(), first);
}

INSTANTIATE_TEST_SUITE_P(Zones, CacheInZone, ::testing::ValuesIn(kZones));
