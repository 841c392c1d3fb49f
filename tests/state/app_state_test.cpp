/*
 * Checks that state entries follow the database: after a write, the value an entry last delivered
 * must come to match the stored rows. Tests of entries write through the store, wait for the
 * write, and then poll with spinUntil, because the entry may hear of the change later. A
 * parameterized test runs sequences of preset changes and compares the presets entry with a
 * separate watch of the rows after each step. Others cover the clock, the history, and presets and
 * sessions by id.
 */
#include "state/app_state.h"

#include "data/sql_transaction.h"
#include "data/sync_store.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace quill;
using namespace quill::state;

namespace {

const char* kDoc =
    R"({"format":"seq/1","name":"A","sequence":[{"kind":"focus","duration":"PT100S"}]})";

// The creation time is fixed at 1; updatedAt decides the place in the presets list, the latest
// first.
data::PresetsCompanion preset(std::string id, int64_t updatedAt, std::string doc = kDoc) {
    return data::PresetsCompanion::insert(std::move(id), "A", std::move(doc), 1, updatedAt);
}

data::SessionsCompanion session(std::string id, double startedAt, std::string status = "done",
                                std::string log = "[]") {
    return data::SessionsCompanion::insert(std::move(id), "A", kDoc, startedAt, std::move(log),
                                           std::move(status), 1);
}

class AppStateTest : public StoreFixture {
protected:
    // Follows an entry and keeps its latest value.
    template <class P>
    auto follow(const P& entry) {
        // The listener and the caller share the value, so it stays valid however long either keeps
        // it. The subscription is kept in subs for the length of the test. fireImmediately
        // delivers the present value at once; without it the pointer would hold an empty value
        // until the next change.
        auto latest = std::make_shared<typename P::Value>();
        subs.push_back(container().listen(entry,
                                          [latest](const typename P::Value& v) { *latest = v; },
                                          {.fireImmediately = true}));
        return latest;
    }

    std::vector<platform::Subscription> subs;
};

}  // namespace

TEST_F(AppStateTest, DatabaseEntryMustBeReplaced) {
    // This container has no overrides and so no database, which makes the read throw.
    platform::ProviderContainer bare;
    try {
        bare.read(databaseProvider);
        FAIL() << "expected an error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Override in main()");
    }
}

TEST_F(AppStateTest, ClockMovesInWholeMilliseconds) {
    platform::ProviderContainer bare;
    const ClockFn clock = bare.read(clockProvider);
    const double a = clock();
    EXPECT_EQ(a * 1000.0, std::round(a * 1000.0));
    // Seconds are rounded to the nearest millisecond: 12.3455 s is 12345.5 ms and gives 12346,
    // where cutting off would give 12345.
    EXPECT_EQ(nowMsOf([] { return 12.3455; }), 12346);
    EXPECT_EQ(nowMsOf([] { return 1.0005; }), 1001);
    EXPECT_EQ(nowMsOf(container().read(clockProvider)), 1'700'000'000'000);
}

TEST_F(AppStateTest, PresetsListFollowsTheTable) {
    auto list = follow(presetsProvider);
    ASSERT_TRUE(spinUntil([&] { return list->hasValue(); }));
    EXPECT_TRUE(list->value()->empty());
    wait(db->savePreset(preset("a", 10)));
    wait(db->savePreset(preset("b", 20)));
    ASSERT_TRUE(spinUntil([&] { return list->hasValue() && list->value()->size() == 2; }));
    EXPECT_EQ(list->value()->at(0).id(), "b");
    wait(db->deletePreset("b", 30));
    ASSERT_TRUE(spinUntil([&] { return list->value()->size() == 1; }));
    EXPECT_EQ(list->value()->at(0).id(), "a");
    // A row that does not decode is left out; the others are listed as before.
    wait(db->savePreset(preset("c", 40, "not json")));
    // Saved after the unreadable row so that the wait has a visible change to end on: the count
    // goes from 1 to 2, not to 3.
    wait(db->savePreset(preset("d", 50)));
    ASSERT_TRUE(spinUntil([&] { return list->value()->size() == 2; }));
    EXPECT_FALSE(list->hasError());
    EXPECT_EQ(list->value()->at(0).id(), "d");
    EXPECT_EQ(list->value()->at(1).id(), "a");
}

// The presets entry lists what a whole read of the store decodes, in its order,
// after every change of a sequence, however the changes follow one another.
struct PresetChangeSequence {
    const char* name;
    std::vector<std::function<void(data::AppDatabase&)>> steps;
};

class PresetsListSequenceTest : public AppStateTest,
                                public ::testing::WithParamInterface<PresetChangeSequence> {};

namespace {

// The name goes into the JSON unescaped, so it must not hold quotes or backslashes.
std::string namedDoc(const std::string& name) {
    return R"({"format":"seq/1","name":")" + name +
           R"(","sequence":[{"kind":"focus","duration":"PT100S"}]})";
}

// A page of presets `first`..`first + count - 1` merged in one transaction, as a
// sync stores a page, each updated at `updatedAt` plus its number.
std::function<void(data::AppDatabase&)> page(int first, int count, int64_t updatedAt) {
    // page(40, 40, 200) stores p40 at 240 up to p79 at 279, so higher numbers are listed first.
    // The callback ignores the row already stored and returns a full new one, marked as not dirty.
    // It can hold ids by reference, because await returns before ids goes out of scope.
    return [=](data::AppDatabase& db) {
        std::vector<std::string> ids;
        for (int i = first; i < first + count; ++i) ids.push_back("p" + std::to_string(i));
        (void)data::testing::await(data::mergePresets(
            db, ids,
            [&ids, updatedAt, first](size_t i, const std::optional<data::PresetRow>&)
                -> std::optional<data::PresetsCompanion> {
                return data::PresetsCompanion::insert(ids[i], ids[i], namedDoc(ids[i]), 1,
                                                      updatedAt + first + static_cast<int64_t>(i),
                                                      {.dirty = false});
            }));
    };
}

// Without a document of its own the row gets one that carries the same name. Passing one, such as
// "not json", makes a row that is stored but does not decode.
std::function<void(data::AppDatabase&)> save(std::string id, int64_t updatedAt,
                                             std::string name = "Saved",
                                             std::optional<std::string> doc = std::nullopt) {
    return [=](data::AppDatabase& db) {
        data::testing::await(db.savePreset(
            data::PresetsCompanion::insert(id, name, doc.value_or(namedDoc(name)), 1, updatedAt)));
    };
}

// In contrast to erase, this goes through the store's own deletion, after which undelete can bring
// the preset back.
std::function<void(data::AppDatabase&)> remove(std::string id, int64_t at) {
    return [=](data::AppDatabase& db) { data::testing::await(db.deletePreset(id, at)); };
}

// A write to the presets table that no screen makes, run as the store runs its
// statements.
std::function<void(data::AppDatabase&)> write(std::string sql, data::SqlParams params) {
    // The step runs after write has returned, so sql and params are captured as copies.
    return [=](data::AppDatabase& db) {
        data::testing::await(db.sql().run<void>([&db, sql, params](data::SqlConnection& c) {
            c.write(sql, params, db.presets.actualTableName());
        }));
    };
}

// Takes the row out of the table altogether, so a later undelete of the same id matches nothing.
std::function<void(data::AppDatabase&)> erase(std::string id) {
    return write(R"(DELETE FROM "presets" WHERE "id" = ?)", {std::move(id)});
}

// The new updated_at also decides where in the list the preset comes back.
std::function<void(data::AppDatabase&)> undelete(std::string id, int64_t at) {
    return write(R"(UPDATE "presets" SET "deleted_at" = NULL, "updated_at" = ? WHERE "id" = ?)",
                 {at, std::move(id)});
}

// Changes of presets in a transaction that rolls back.
std::function<void(data::AppDatabase&)> rolledBack(std::string id) {
    return [=](data::AppDatabase& db) {
        data::testing::await(db.sql().run<void>([&db, id](data::SqlConnection& c) {
            // Nothing commits this transaction before the block is left. Were its writes to show,
            // the list would hold at most one preset, renamed to Gone, which is easy to tell from
            // the expected one.
            data::SqlTransaction transaction(c);
            const std::string& table = db.presets.actualTableName();
            c.write(R"(UPDATE "presets" SET "updated_at" = 99999, "name" = 'Gone' WHERE "id" = ?)",
                    {id}, table);
            c.write(R"(DELETE FROM "presets" WHERE "id" <> ?)", {id}, table);
        }));
    };
}

// Pages merged one after the other before the list reads again, more rows than
// the store keeps told.
std::function<void(data::AppDatabase&)> pagesAtOnce(int first, int pages, int64_t updatedAt) {
    return [=](data::AppDatabase& db) {
        // Two such pages exceed the limit whether it is even or odd: a limit of 10 gives 6 + 6 =
        // 12 rows, a limit of 9 gives 5 + 5 = 10.
        const int count = static_cast<int>(data::SqlConnection::kKeptChanges) / 2 + 1;
        std::vector<QFuture<std::vector<data::Merged<data::PresetRow>>>> merges;
        for (int p = 0; p < pages; ++p) {
            const int start = first + p * count;
            std::vector<std::string> ids;
            for (int i = start; i < start + count; ++i) ids.push_back("p" + std::to_string(i));
            // The merge is not awaited here, so the next one is started without waiting for it.
            // ids is captured as a copy, because the vector ends with this pass of the loop while
            // the merge may still need it.
            merges.push_back(data::mergePresets(
                db, ids,
                [ids, updatedAt, start](size_t i, const std::optional<data::PresetRow>&)
                    -> std::optional<data::PresetsCompanion> {
                    return data::PresetsCompanion::insert(
                        ids[i], ids[i], namedDoc(ids[i]), 1,
                        updatedAt + start + static_cast<int64_t>(i), {.dirty = false});
                }));
        }
        for (auto& merge : merges) (void)data::testing::await(merge);
    };
}

// A seeded mix of every kind of change of a few presets, many at the same moment.
PresetChangeSequence randomChanges(unsigned seed) {
    // The steps are drawn before any of them runs, so within one build a seed gives the same
    // sequence again. 120 steps share 16 ids and 12 moments outside the pages, so repeated changes
    // of one preset and equal times are frequent.
    std::mt19937 random(seed);
    auto pick = [&random](int below) {
        return static_cast<int>(std::uniform_int_distribution<int>(0, below - 1)(random));
    };
    PresetChangeSequence sequence{"randomChanges", {}};
    for (int step = 0; step < 120; ++step) {
        const std::string id = "r" + std::to_string(pick(16));
        const int64_t at = pick(12);
        // pick(7) gives 0 to 6. Two of these seven numbers save, and 6 falls to the default, which
        // stores a page from among p0 to p12.
        switch (pick(7)) {
            case 0:
            case 1:
                sequence.steps.push_back(save(id, at, "Saved " + std::to_string(step)));
                break;
            case 2:
                sequence.steps.push_back(remove(id, at));
                break;
            case 3:
                sequence.steps.push_back(erase(id));
                break;
            case 4:
                sequence.steps.push_back(undelete(id, at));
                break;
            case 5:
                sequence.steps.push_back(rolledBack(id));
                break;
            default:
                sequence.steps.push_back(page(pick(8), 1 + pick(6), at));
                break;
        }
    }
    return sequence;
}

}  // namespace

TEST_P(PresetsListSequenceTest, ListsWhatTheStoreHoldsAfterEveryChange) {
    std::vector<data::PresetRow> whole;
    // The measure for the test: it receives the rows undecoded and does not depend on the entry.
    // It has to stay subscribed for the whole loop, or whole would stop following the table.
    data::SqlSubscription reference =
        db->watchPresets([&whole](const std::vector<data::PresetRow>& rows) { whole = rows; });
    auto list = follow(presetsProvider);
    // What a whole read decodes: ids and names in the store's order, the rows
    // that do not read left out.
    auto expected = [&whole] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const data::PresetRow& row : whole) {
            try {
                const StoredPreset record = StoredPreset::fromRow(row);
                out.emplace_back(record.id(), record.name());
            } catch (const std::exception&) {
            }
        }
        return out;
    };
    auto shown = [&list] {
        std::vector<std::pair<std::string, std::string>> out;
        if (!list->hasValue() || !list->value()) return out;
        for (const StoredPreset& record : *list->value())
            out.emplace_back(record.id(), record.name());
        return out;
    };
    // The first read has to be finished before the first step, so that the steps arrive as changes
    // to a list already shown.
    ASSERT_TRUE(spinUntil([&] { return list->hasValue(); }));
    size_t step = 0;
    for (const auto& change : GetParam().steps) {
        ++step;
        change(*db);
        data::testing::settle(*db);
        // Both sides are computed anew on each poll, because whole is itself filled by a
        // subscription. A failed step does not end the test, so its number is needed to tell which
        // one it was.
        EXPECT_TRUE(spinUntil([&] { return shown() == expected(); }, 5000))
            << "after step " << step;
        EXPECT_FALSE(list->hasError()) << "after step " << step;
    }
}

// No expected lists are written out, since the watched rows supply them. In
// aPageChangesPresetsAlreadyListed, p10 goes from 110 to 1010 and back to 110. In
// renamedPresetsMoveAndKeepTheirPlaceInTurn, p3 goes from 103 to 500 and then to 90, below p0 at
// 100. Presets with equal times must come in the order the store gives them. Each name becomes
// part of a test name, so it has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PresetsListSequenceTest,
    ::testing::Values(
        PresetChangeSequence{
            "pagesArriveOnTopOfLocalPresets",
            {save("local", 5), page(0, 40, 100), page(40, 40, 200), page(80, 40, 300)}},
        PresetChangeSequence{"pagesArriveBelowLocalPresets",
                             {save("local", 10'000), page(0, 30, 100), page(30, 30, 50)}},
        PresetChangeSequence{"aPageChangesPresetsAlreadyListed",
                             {page(0, 30, 100), page(10, 10, 1'000), page(0, 30, 100)}},
        PresetChangeSequence{"renamedPresetsMoveAndKeepTheirPlaceInTurn",
                             {page(0, 20, 100), save("p3", 500, "Renamed"),
                              save("p17", 400, "Also"), save("p3", 90, "Back down")}},
        PresetChangeSequence{"deletedPresetsLeaveAndComeBack",
                             {page(0, 20, 100), remove("p0", 600), remove("p19", 601),
                              remove("p10", 602), save("p10", 700, "Again")}},
        PresetChangeSequence{"anUnreadableRowIsLeftOutUntilMended",
                             {page(0, 10, 100), save("p4", 300, "Broken", "not json"),
                              save("p5", 301, "Number", "42"), save("p4", 302, "Mended")}},
        PresetChangeSequence{
            "presetsUpdatedAtTheSameMoment",
            {save("a", 50), save("b", 50), save("c", 50), save("b", 50, "Same"), remove("a", 50)}},
        PresetChangeSequence{
            "markedCleanChangesNothingShown",
            {page(0, 5, 100), save("p2", 150, "Edited"),
             [](data::AppDatabase& db) { data::testing::await(db.markPresetClean("p2", 150)); }}},
        PresetChangeSequence{
            "theStoreWipedAndFilledAgain",
            {page(0, 25, 100), [](data::AppDatabase& db) { data::testing::await(db.wipe()); },
             page(5, 10, 50)}},
        PresetChangeSequence{"erasedPresetsLeaveAndDeletedOnesComeBack",
                             {page(0, 20, 100), erase("p3"), remove("p7", 50), erase("p0"),
                              undelete("p7", 60), save("p3", 400, "Back"), undelete("p7", 500)}},
        PresetChangeSequence{"aRolledBackTransactionShowsNothing",
                             {page(0, 10, 100), rolledBack("p4"), save("p2", 300, "After")}},
        PresetChangeSequence{
            "moreChangesThanTheStoreKeepsTold",
            {page(0, 20, 100), pagesAtOnce(20, 2, 1000), save("p5", 99999), pagesAtOnce(5, 2, 10)}},
        randomChanges(7)),
    [](const ::testing::TestParamInfo<PresetChangeSequence>& info) { return info.param.name; });

TEST_F(AppStateTest, HistoryReusesRecordsOfUnchangedRows) {
    wait(db->saveSession(session("s1", 100)));
    wait(db->saveSession(session("s2", 200, "ended")));
    // A session still running is not part of the history, so three rows give two summaries, the
    // later start first.
    wait(db->saveSession(session("run", 300, "running")));
    auto history = follow(historyProvider);
    ASSERT_TRUE(spinUntil([&] { return history->hasValue(); }));
    const SessionSummaries first = history->value();
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ(first->at(0).id(), "s2");

    wait(db->setSessionReview("s2", R"({"ratings":{"0":5}})"));
    // The review leads to a new list, so first still holds the state before it and can serve for
    // the comparison below.
    ASSERT_TRUE(spinUntil([&] { return history->value() != first; }));
    const SessionSummaries second = history->value();
    ASSERT_EQ(second->size(), 2u);
    EXPECT_EQ(second->at(0).ratings().at(0), 5);
    // The untouched row reads as before.
    EXPECT_EQ(second->at(1).id(), first->at(1).id());
    EXPECT_TRUE(second->at(1).sameAs(first->at(1)));
}

TEST_F(AppStateTest, OnePresetAndOneSessionById) {
    auto one = follow(presetProvider("p"));
    auto rec = follow(sessionRecordProvider("s"));
    ASSERT_TRUE(spinUntil([&] { return one->hasValue() && rec->hasValue(); }));
    // An unknown id gives a value without content, which is neither an error nor an entry still
    // waiting.
    EXPECT_FALSE(one->value().has_value());
    EXPECT_FALSE(rec->value().has_value());
    wait(db->savePreset(preset("p", 10)));
    wait(db->saveSession(session("s", 10)));
    ASSERT_TRUE(spinUntil([&] { return one->value().has_value() && rec->value().has_value(); }));
    wait(db->deletePreset("p", 20));
    wait(db->deleteSession("s", 20));
    ASSERT_TRUE(spinUntil([&] { return !one->value().has_value(); }));
    ASSERT_TRUE(spinUntil([&] { return rec->value() && rec->value()->status() == "done"; }));
    EXPECT_TRUE(rec->value().has_value()) << "a deleted session still gives its record";
}

TEST_F(AppStateTest, TheHistoryListsSummariesAndOneSessionIsReadWhole) {
    // The session starts at 100, pauses at 120, resumes at 150 and ends at 190. The resume closes
    // the pause, so its length is 150 - 120 = 30.
    const std::string log = R"([{"type":"pause","at":120,"reason":"call"},)"
                            R"({"type":"resume","at":150},{"type":"end","at":190}])";
    wait(db->saveSession(data::SessionsCompanion::insert("s1", "A", kDoc, 100, log, "ended", 1,
                                                         {.endedAt = std::optional<double>(190)})));
    auto history = follow(historyProvider);
    auto one = follow(sessionRecordProvider("s1"));
    ASSERT_TRUE(spinUntil([&] {
        return history->hasValue() && history->value()->size() == 1 && one->hasValue() &&
               one->value().has_value();
    }));
    const SessionSummary& summary = history->value()->front();
    const SessionRecord& record = *one->value();
    // The session opened alone comes with its log; the history keeps what its
    // screens read of it.
    ASSERT_EQ(record.session().log.size(), 3u);
    // The argument 1000 is later than every event in the log. The pause is checked against written
    // numbers; the two checks after it take the whole record as their measure.
    EXPECT_EQ(summary.pauses(1000), (std::vector<LoggedPause>{{120, 30, "call"}}));
    EXPECT_EQ(summary.focusSpans(1000), record.focusSpans(1000));
    EXPECT_EQ(summary.replayUntil(1000), record.replayUntil(1000));
}
