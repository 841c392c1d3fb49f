#include "state/app_state.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::state;

namespace {

const char* kDoc =
    R"({"format":"seq/1","name":"A","sequence":[{"kind":"focus","duration":"PT100S"}]})";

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
    wait(db->savePreset(preset("d", 50)));
    ASSERT_TRUE(spinUntil([&] { return list->value()->size() == 2; }));
    EXPECT_FALSE(list->hasError());
    EXPECT_EQ(list->value()->at(0).id(), "d");
    EXPECT_EQ(list->value()->at(1).id(), "a");
}

TEST_F(AppStateTest, HistoryReusesRecordsOfUnchangedRows) {
    wait(db->saveSession(session("s1", 100)));
    wait(db->saveSession(session("s2", 200, "ended")));
    wait(db->saveSession(session("run", 300, "running")));
    auto history = follow(historyProvider);
    ASSERT_TRUE(spinUntil([&] { return history->hasValue(); }));
    const SessionRecords first = history->value();
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ(first->at(0).id(), "s2");

    wait(db->setSessionReview("s2", R"({"ratings":{"0":5}})"));
    ASSERT_TRUE(spinUntil([&] { return history->value() != first; }));
    const SessionRecords second = history->value();
    ASSERT_EQ(second->size(), 2u);
    EXPECT_EQ(second->at(0).ratings().at(0), 5);
    // The untouched row reads as before.
    EXPECT_EQ(second->at(1).id(), first->at(1).id());
    EXPECT_EQ(second->at(1).session(), first->at(1).session());
    EXPECT_EQ(second->at(1).timeline(), first->at(1).timeline());
}

TEST_F(AppStateTest, OnePresetAndOneSessionById) {
    auto one = follow(presetProvider("p"));
    auto rec = follow(sessionRecordProvider("s"));
    ASSERT_TRUE(spinUntil([&] { return one->hasValue() && rec->hasValue(); }));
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
