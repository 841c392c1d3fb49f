/*
 * Runs PresetActions against the fixture's store and reads the rows back to see what save and
 * remove wrote. Each save or removal is waited for before its effect is checked. The fixture's
 * clock, now, is moved by hand, so stored times can be compared exactly.
 */
#include "state/preset_actions.h"

#include "state/app_state.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <regex>

using namespace quill;
using namespace quill::state;

namespace {

const char* kDoc =
    R"({"format":"seq/1","name":"Old","sequence":[{"kind":"focus","duration":"PT25M"},)"
    R"({"kind":"short-break","duration":"PT5M","color":"sea"}]})";

class PresetActionsTest : public StoreFixture {
protected:
    PresetActions actions() { return container().read(presetActionsProvider); }
    // Dereferences the looked-up row without a check, so the id must exist. A removed preset is
    // still found, with deletedAt set.
    data::PresetRow row(const std::string& id) { return *wait(db->preset(id)); }
    // The clock counts seconds and the rows hold whole milliseconds; the cast drops any fraction
    // of a millisecond.
    int64_t nowMs() const { return static_cast<int64_t>(now * 1000); }
};

}  // namespace

TEST_F(PresetActionsTest, NewPresetsGetIdsPeriodIdsAndDefaults) {
    const std::string a = wait(actions().save(Json::parse(kDoc), "New name"));
    const std::string b = wait(actions().save(Json::parse(kDoc), "New name"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::regex_match(a, std::regex("^[0-9a-f-]{36}$")));
    const data::PresetRow r = row(a);
    EXPECT_EQ(r.name, "New name");
    EXPECT_EQ(r.color, "lamp");
    EXPECT_EQ(r.icon, "none");
    EXPECT_EQ(r.createdAt, nowMs());
    EXPECT_EQ(r.updatedAt, nowMs());
    EXPECT_TRUE(r.dirty);
    EXPECT_FALSE(r.source);
    const Json stored = Json::parse(r.definition);
    EXPECT_EQ(stored["name"], "New name");
    // kDoc gives its periods no ids, so those found here were added by the save.
    for (const Json& period : stored["sequence"]) {
        EXPECT_TRUE(period["id"].is_string()) << period.dump();
    }
}

TEST_F(PresetActionsTest, SavingAgainKeepsWhatIsNotGiven) {
    const PresetSource source{"slug", "From", "Ann", std::nullopt, std::nullopt};
    const std::string id = wait(
        actions().save(Json::parse(kDoc), "A", {.color = "sea", .icon = "leaf", .source = source}));
    const Json firstDoc = Json::parse(row(id).definition);
    {
        // Published and shared through a group meanwhile.
        const data::PresetRow r = row(id);
        // Writes the row directly, naming only two optional columns. The checks below still expect
        // sea, leaf and the source, so columns not named must keep their values.
        wait(db->savePreset(
            data::PresetsCompanion::insert(id, r.name, r.definition, r.createdAt, r.updatedAt,
                                           {.publicSlug = std::optional<std::string>("pub"),
                                            .groupId = std::optional<std::string>("g")})));
    }
    now += 60;
    wait(actions().remove(id));
    EXPECT_EQ(row(id).deletedAt, nowMs());

    now += 60;
    // Parsed afresh and without period ids, so the id compared below has to come from the stored
    // definition.
    Json edited = Json::parse(kDoc);
    wait(actions().save(edited, "B", {.id = id}));
    const data::PresetRow r = row(id);
    EXPECT_FALSE(r.deletedAt) << "saving brings a deleted preset back";
    // The clock moved 60 s twice since the first save, so creation lies 120 s back.
    EXPECT_EQ(r.createdAt, static_cast<int64_t>((now - 120) * 1000));
    EXPECT_EQ(r.updatedAt, nowMs());
    EXPECT_EQ(r.color, "sea");
    EXPECT_EQ(r.icon, "leaf");
    EXPECT_EQ(r.publicSlug, "pub");
    EXPECT_EQ(r.groupId, "g");
    EXPECT_EQ(PresetSource::decode(r.source), source);
    const Json doc = Json::parse(r.definition);
    EXPECT_EQ(doc["name"], "B");
    EXPECT_EQ(doc["sequence"][0]["id"], firstDoc["sequence"][0]["id"])
        << "periods keep their ids across saves";

    const PresetSource other{"other", "X", std::nullopt, std::nullopt, std::nullopt};
    // A source that is given replaces the stored one; the save before gave none and kept it.
    wait(actions().save(edited, "B", {.id = id, .source = other}));
    EXPECT_EQ(PresetSource::decode(row(id).source), other);
}

TEST_F(PresetActionsTest, ListsFollowSavesAndDeletes) {
    std::optional<platform::AsyncValue<StoredPresets>> list;
    auto sub = container().listen(presetsProvider, [&](const auto& v) { list = v; },
                                  {.fireImmediately = true});
    const std::string id = wait(actions().save(Json::parse(kDoc), "A"));
    // The listener fills list, which may not show the new row yet when save returns, so the test
    // waits for the one-row list before reading it.
    ASSERT_TRUE(spinUntil([&] { return list && list->hasValue() && list->value()->size() == 1; }));
    EXPECT_EQ(list->value()->front().id(), id);
    wait(actions().remove(id));
    ASSERT_TRUE(spinUntil([&] { return list->hasValue() && list->value()->empty(); }));
}

TEST_F(PresetActionsTest, DocumentErrorsAndMissingRowsFailTheSave) {
    // A stored definition that does not read fails the save before anything is written.
    wait(db->savePreset(data::PresetsCompanion::insert("bad", "Bad", "not json", 1, 1)));
    EXPECT_THROW(wait(actions().save(Json::parse(kDoc), "X", {.id = "bad"})), data::DbError);
    // The name would be X here had the save written anything before failing.
    EXPECT_EQ(row("bad").name, "Bad");
    // Deleting an unknown id writes nothing and does not fail.
    EXPECT_NO_THROW(wait(actions().remove("unknown")));
}
