/*
 * Tests how a settings change travels from the state held in memory to the rows and the stamp map
 * of the store. A change goes in through the notifier, shows in the provider's state at once and
 * reaches the database when the returned future is awaited, so the tests compare both sides.
 * Stamps sit in one row, `settingStamps`, which maps a synced key to a time in milliseconds. The
 * later tests put SQL triggers or a read-only connection under the notifier to see exactly what is
 * written, and what remains after a failure. One short test covers crash reports without an
 * address.
 */
#include "state/settings_notifier.h"

#include "data/db_test_support.h"
#include "data/sql_connection.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::state;

namespace {

// current() shows the state in memory, while stored() and stamps() read the database, so a test
// can tell a published change from a written one. The first call of notifier() or current() builds
// the container, and overrides or a new `db` set after that no longer reach it.
class SettingsNotifierTest : public StoreFixture {
protected:
    SettingsNotifier& notifier() { return container().read(settingsProvider.notifier()); }
    AppSettingsPtr current() { return container().read(settingsProvider); }
    data::SettingsMap stored() { return wait(db->readSettings()); }
    SettingStamps stamps() { return wait(readSettingStamps(db)); }
};

}  // namespace

TEST_F(SettingsNotifierTest, StartsFromTheInitialSettings) {
    auto initial =
        std::make_shared<const AppSettings>(AppSettings::fromMap({{"theme", "daylight"}}));
    // This has to come before the first current(), which builds the container from the overrides
    // present at that moment. The expectation then compares pointers: the provider must hand out
    // this very object, not an equal one.
    extraOverrides.push_back(initialSettingsProvider.overrideWithValue(initial));
    EXPECT_EQ(current(), initial);
}

TEST_F(SettingsNotifierTest, SameValuesStillPublishAndWriteEveryKeyWithoutStamps) {
    // Holding the old pointer keeps its object alive, so the new state cannot reuse the address
    // and the inequality below is meaningful.
    const AppSettingsPtr before = current();
    int seen = 0;
    auto sub = container().listen(settingsProvider, [&](const AppSettingsPtr&) { ++seen; });
    wait(notifier().update([](const AppSettings& s) { return s.copyWith({}); }));
    EXPECT_NE(current(), before);
    EXPECT_EQ(seen, 1);
    const auto rows = stored();
    // The store had no settings rows before, so even an update that changes no value fills in the
    // full set of keys.
    for (const auto& [key, text] : current()->toMap()) {
        EXPECT_EQ(rows.count(key), 1u) << key;
    }
    EXPECT_EQ(rows.count("settingStamps"), 0u);
    EXPECT_EQ(rows.at("theme"), "system");
}

TEST_F(SettingsNotifierTest, StampsOnlyChangedSyncedKeys) {
    // Existing stamps must survive an update of another key. The fraction in 7.9 is there to show
    // that reading cuts it off, giving 7.
    wait(db->writeSetting("settingStamps", R"({"theme":5,"lastKey":7.9})"));
    // In milliseconds this is 1'700'000'000'250.6, which must be rounded to ...251; cutting it off
    // would give ...250.
    now = 1'700'000'000.2506;
    wait(
        notifier().update([](const AppSettings& s) { return s.copyWith({.ambientVolume = 0.6}); }));
    SettingStamps got = stamps();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got.at("theme"), 5);
    EXPECT_EQ(got.at("lastKey"), 7);
    // The clock entry's time, in whole milliseconds.
    EXPECT_EQ(got.at("ambientVolume"), 1'700'000'000'251);
    EXPECT_EQ(stored().at("ambientVolume"), "0.6");
}

struct StampCase {
    const char* name;
    SettingsNotifier::Change change;
    // The keys expected in the stamp map after this case, in alphabetical order. Stamps of earlier
    // cases are included, because all cases run on one store.
    std::vector<std::string> stamped;
};

TEST_F(SettingsNotifierTest, WhichChangesStamp) {
    const StampCase cases[] = {
        {"language none to none",
         [](const AppSettings& s) {
             // Passes a language that is explicitly none, unlike a copyWith that leaves the field
             // out. The value stays none, so no stamp may appear.
             return s.copyWith({.language = std::optional<std::string>()});
         },
         {}},
        {"hotkeys are not synced",
         [](const AppSettings& s) { return s.copyWith({.hotkeys = true}); },
         {}},
        {"language none to a tag",
         [](const AppSettings& s) {
             return s.copyWith({.language = std::optional<std::string>("yo")});
         },
         {"language"}},
        {"two synced keys",
         [](const AppSettings& s) {
             // `language` is expected here although this change doesn't touch it: its stamp is
             // left from the case before. Reordering the cases therefore changes the expected
             // lists.
             return s.copyWith({.theme = ThemeChoice::sunlight, .eveningDigest = true});
         },
         {"eveningDigest", "language", "theme"}},
    };
    for (const auto& c : cases) {
        wait(notifier().update(c.change));
        std::vector<std::string> keys;
        for (const auto& [key, ms] : stamps()) keys.push_back(key);
        EXPECT_EQ(keys, c.stamped) << c.name;
    }
}

TEST_F(SettingsNotifierTest, MarkSetupWritesOnlyForANewStep) {
    wait(notifier().markSetup("task"));
    EXPECT_EQ(current()->setupDone, std::vector<std::string>{"task"});
    EXPECT_EQ(stored().at("setupDone"), "task");
    // Empties the rows while the state in memory still holds "task". Had the repeated markSetup
    // written anything, the row would be back; without the wipe, the old row would hide the
    // difference.
    wait(db->wipe());
    wait(notifier().markSetup("task"));
    const auto rows = stored();
    EXPECT_EQ(rows.count("setupDone"), 0u) << "an existing step writes nothing";
    wait(notifier().markSetup("period"));
    // The text is built from the steps in memory, so "task" returns to the store together with the
    // new step.
    EXPECT_EQ(stored().at("setupDone"), "task,period");
}

TEST_F(SettingsNotifierTest, TakeSyncedReadsLikeStoredTextsAndKeepsReceivedStamps) {
    wait(db->writeSetting("settingStamps", R"({"ambient":3})"));
    // Three kinds of entry at once: a known key with an unreadable value, a good one and an
    // unknown key. "neon" falls back to `system`, and that fallback is what gets stored; "0.25" is
    // taken as it is; "bogus" gets no row, yet its stamp is kept.
    wait(notifier().takeSynced({{"theme", "neon"}, {"ambientVolume", "0.25"}, {"bogus", "x"}},
                               {{"theme", 111}, {"ambientVolume", 222}, {"bogus", 333}}));
    EXPECT_EQ(current()->theme, ThemeChoice::system);
    EXPECT_EQ(current()->ambientVolume, 0.25);
    const auto rows = stored();
    EXPECT_EQ(rows.count("bogus"), 0u);
    EXPECT_EQ(rows.at("theme"), "system");
    // The received times are stored unchanged instead of the clock's time, and they are merged
    // into the map already there, so `ambient` keeps its 3.
    EXPECT_EQ(
        stamps(),
        (SettingStamps{{"ambient", 3}, {"ambientVolume", 222}, {"bogus", 333}, {"theme", 111}}));
}

TEST_F(SettingsNotifierTest, UnreadableStampMapsReadAsEmpty) {
    // An array, text that isn't JSON, a stamp that is a string, and a map with one bad entry. The
    // last shows that a single null discards the whole map, including the valid "a".
    for (const char* text : {"[1]", "nope", R"({"theme":"x"})", R"({"a":1,"b":null})"}) {
        wait(db->writeSetting("settingStamps", text));
        EXPECT_TRUE(stamps().empty()) << text;
    }
    // Numbers are accepted even when fractional or negative: 1.9 is cut to 1, and -2 stays.
    wait(db->writeSetting("settingStamps", R"({"a":1.9,"b":-2})"));
    EXPECT_EQ(stamps(), (SettingStamps{{"a", 1}, {"b", -2}}));
}

TEST_F(SettingsNotifierTest, OverlappingCallsKeepEveryWriteAndStamp) {
    // None of the three futures is awaited before the last call is made, so the writes are pending
    // together. Awaiting each in turn would not test the overlap.
    auto first = notifier().update(
        [](const AppSettings& s) { return s.copyWith({.theme = ThemeChoice::lamplight}); });
    auto second =
        notifier().update([](const AppSettings& s) { return s.copyWith({.ambientVolume = 0.9}); });
    auto third = notifier().markSetup("session");
    // Each change builds on the one before, at once.
    EXPECT_EQ(current()->theme, ThemeChoice::lamplight);
    EXPECT_EQ(current()->ambientVolume, 0.9);
    wait(std::move(first));
    wait(std::move(second));
    wait(std::move(third));
    // All stamps share one row, so a write that started from an old copy of the map would lose the
    // other change's stamp.
    const auto got = stamps();
    EXPECT_EQ(got.count("theme"), 1u);
    EXPECT_EQ(got.count("ambientVolume"), 1u);
    const auto rows = stored();
    EXPECT_EQ(rows.at("theme"), "lamplight");
    EXPECT_EQ(rows.at("ambientVolume"), "0.9");
    EXPECT_EQ(rows.at("setupDone"), "session");
}

// Runs `sql` statements on the store's own connection.
void execute(data::AppDatabase& db, std::vector<std::string> statements) {
    // The list is captured by copy, so the job does not depend on this function's parameter while
    // it runs.
    auto done = db.sql().run<void>([statements](data::SqlConnection& c) {
        for (const auto& sql : statements) c.execute(sql);
    });
    data::testing::await(std::move(done));
}

TEST_F(SettingsNotifierTest, AChangeWritesOnlyTheKeysThatChanged) {
    // Fills in every key first. Without this, the first change would write them all and the log
    // would show more than the change.
    wait(notifier().update([](const AppSettings& s) { return s.copyWith({}); }));
    // The triggers log the key of each row written from here on. Both are needed, since a key may
    // be new or already have a row.
    execute(*db, {"CREATE TABLE written(key TEXT)",
                  "CREATE TRIGGER written_insert AFTER INSERT ON key_values BEGIN "
                  "INSERT INTO written VALUES (NEW.key); END",
                  "CREATE TRIGGER written_update AFTER UPDATE ON key_values BEGIN "
                  "INSERT INTO written VALUES (NEW.key); END"});
    auto written = [this] {
        return wait(db->sql().run<std::vector<std::string>>([](data::SqlConnection& c) {
            std::vector<std::string> keys;
            for (auto& row : c.query("SELECT key FROM written ORDER BY key")) {
                keys.push_back(std::get<std::string>(row.values().front()));
            }
            return keys;
        }));
    };
    wait(
        notifier().update([](const AppSettings& s) { return s.copyWith({.ambientVolume = 0.6}); }));
    EXPECT_EQ(written(), (std::vector<std::string>{"ambientVolume", "settingStamps"}));
    wait(notifier().update([](const AppSettings& s) { return s.copyWith({}); }));
    // The log is not cleared in between, so the 2 are still the entries of the change before.
    EXPECT_EQ(written().size(), 2u) << "an unchanged state writes nothing";
}

// The changed keys and their stamps are one transaction: a stamp map that cannot
// be written leaves the changed value unwritten too.
TEST_F(SettingsNotifierTest, AChangeAndItsStampsAreStoredTogetherOrNotAtAll) {
    // Gives `ambientVolume` a row to compare with, and leaves the stamp row absent, so that
    // storing the first stamp is an insert.
    wait(notifier().update([](const AppSettings& s) { return s.copyWith({}); }));
    // ABORT undoes only the failing statement, not the earlier ones of its transaction. A volume
    // already written therefore disappears only if the whole transaction is rolled back.
    execute(*db, {"CREATE TRIGGER refuse_stamps BEFORE INSERT ON key_values "
                  "WHEN NEW.key = 'settingStamps' BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    const std::string before = stored().at("ambientVolume");
    EXPECT_THROW(wait(notifier().update(
                     [](const AppSettings& s) { return s.copyWith({.ambientVolume = 0.6}); })),
                 data::DbError);
    EXPECT_EQ(stored().at("ambientVolume"), before);
}

TEST(CrashReports, WithoutAnAddressDoesNothing) {
    // No result is checked after the two calls; the test passes when both return without throwing.
    EXPECT_TRUE(CrashReports::reportAddress.empty());
    CrashReports::apply(true);
    CrashReports::apply(false);
}

TEST_F(SettingsNotifierTest, AFailingWriteKeepsTheNewStateAndWritesNoStamp) {
    // A store that refuses every write, on a file made beforehand.
    wait(db->readSettings());
    // The first store is released before another opens the same file. The swap must also precede
    // the first use of the container, which binds whatever `db` holds then. With `query_only`,
    // SQLite refuses writes but still answers reads, so stored() keeps working.
    db.reset();
    db = std::make_shared<data::AppDatabase>(data::AppDatabase::Options{
        .supportFolder = dir.path(),
        .afterOpen = [](data::SqlConnection& c) { c.execute("PRAGMA query_only = ON"); }});
    EXPECT_THROW(wait(notifier().update([](const AppSettings& s) {
                     return s.copyWith({.theme = ThemeChoice::daylight});
                 })),
                 data::DbError);
    EXPECT_EQ(current()->theme, ThemeChoice::daylight);
    EXPECT_EQ(stored().count("settingStamps"), 0u);
    // The queue goes on after a failure.
    EXPECT_THROW(wait(notifier().markSetup("period")), data::DbError);
    // The second call fails with an error of its own, yet its step is in the state, just as the
    // theme was.
    EXPECT_EQ(current()->setupDone, std::vector<std::string>{"period"});
}
