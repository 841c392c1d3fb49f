/*
 * Checks the exchange of settings between this device and the server, where each key carries the
 * time of its last change and the later time wins. The first tests call the two pure steps
 * directly: building the body to send, and choosing what to take from a reply. The rest run the
 * whole exchange through the provider container, the local database and the test server. The
 * fixture's time is in seconds and the stamps are in milliseconds, so a change at 1'700'000'000.0
 * is stamped 1'700'000'000'000.
 */
#include "cloud/settings_sync.h"
#include "cloud/api_errors.h"

#include "state/settings_notifier.h"

#include "sync_fixture.h"

#include <gtest/gtest.h>

namespace quill::cloud {
namespace {

TEST(SettingsBody, SendsOnlyStampedKeysInTheirOrder) {
    const state::SettingsTexts values{
        {"theme", "daylight"}, {"ambientVolume", "0.6"}, {"hotkeys", "x"}};
    // Each odd key checks one rule. A stamp of 0 means never changed, so language is left out;
    // openMusic has a stamp but no value and goes as empty text; hotkeys has both and is still
    // left out, since it is not a synced key.
    const state::SettingStamps stamps{
        {"ambientVolume", 20}, {"theme", 10}, {"language", 0}, {"openMusic", 5}, {"hotkeys", 9}};
    const Json body = settingsBody(values, stamps);
    // Compared as text so that the order of the keys counts as well: theme comes before
    // ambientVolume, although the stamps above list them the other way round.
    EXPECT_EQ(body.dump(), R"({"values":{"theme":"daylight","ambientVolume":"0.6","openMusic":""},)"
                           R"("stamps":{"theme":10,"ambientVolume":20,"openMusic":5}})");
    EXPECT_EQ(settingsBody(values, {}),
              (Json{{"values", Json::object()}, {"stamps", Json::object()}}));
}

struct TakeCase {
    const char* name;
    Json reply;
    std::map<std::string, std::string> values;
};

TEST(SettingsToTake, TheLaterStampWins) {
    // The cases sit right beside these two stamps: 10 and 11 for theme, 29 and 31 for language.
    // The key ambient has no stamp here, so even a remote stamp of 1 is later.
    const state::SettingStamps local{{"theme", 10}, {"language", 30}};
    const TakeCase cases[] = {
        {"equal stamps keep the local value",
         Json{{"values", {{"theme", "daylight"}}}, {"stamps", {{"theme", 10}}}},
         {}},
        {"a later remote stamp is taken, even for a key never changed here",
         Json{{"values", {{"theme", "daylight"}, {"ambient", "rain"}}},
              {"stamps", {{"theme", 11}, {"ambient", 1}}}},
         {{"theme", "daylight"}, {"ambient", "rain"}}},
        {"a stamp without a value is not taken",
         Json{{"values", Json::object()}, {"stamps", {{"theme", 99}}}},
         {}},
        {"null is the empty text",
         Json{{"values", {{"language", nullptr}}}, {"stamps", {{"language", 31}}}},
         {{"language", ""}}},
        {"an older remote stamp is not taken",
         Json{{"values", {{"language", "yo"}}}, {"stamps", {{"language", 29}}}},
         {}},
        {"a key that is not synced is never taken",
         Json{{"values", {{"hotkeys", "false"}}}, {"stamps", {{"hotkeys", 99}}}},
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settingsToTake(c.reply, local).values, c.values) << c.name;
    }
    // A reply that is not an object takes nothing, but an object whose values have the wrong type
    // throws, so a malformed exchange is not mistaken for an empty one.
    EXPECT_TRUE(settingsToTake(Json::array(), local).values.empty());
    EXPECT_THROW(settingsToTake(Json{{"values", 5}}, local), BadReplyError);
}

// Remote stamps are read as bounded whole numbers: one that no time can be (too far
// out, negative, not a number) counts as none and takes nothing.
TEST(SettingsToTake, StampsAreBoundedWholeNumbers) {
    struct StampCase {
        const char* name;
        Json stamp;
        std::optional<int64_t> taken;
    };
    // The bound includes the last millisecond of the year 9999 and refuses the next one. 1e17
    // would fit a 64-bit integer, so it takes the bound to stop it. 1.5e300 fits no integer, and
    // converting it unchecked is undefined in C++, so the range has to be tested before the cast.
    // The largest unsigned value would turn into -1 as a signed one.
    const StampCase cases[] = {
        {"a fraction is dropped", 2000.75, 2000},
        {"the end of the year 9999", int64_t{253'402'300'799'999}, 253'402'300'799'999},
        {"past the year 9999", int64_t{253'402'300'800'000}, std::nullopt},
        {"a time no clock reaches", 1e17, std::nullopt},
        {"far past every integer", 1.5e300, std::nullopt},
        {"far below every integer", -1.5e300, std::nullopt},
        {"the largest unsigned integer", uint64_t{18'446'744'073'709'551'615u}, std::nullopt},
        {"negative", int64_t{-5}, std::nullopt},
        {"text", "3000", std::nullopt},
    };
    // The local stamp is low on purpose: a huge remote stamp would win against 10 if it were let
    // through, so an empty result shows that it was refused and did not merely lose.
    const state::SettingStamps local{{"theme", 10}};
    for (const auto& c : cases) {
        const TakenSettings taken = settingsToTake(
            Json{{"values", {{"theme", "daylight"}}}, {"stamps", {{"theme", c.stamp}}}}, local);
        const auto stamp = taken.stamps.find("theme");
        const std::optional<int64_t> got =
            stamp == taken.stamps.end() ? std::nullopt : std::optional<int64_t>(stamp->second);
        EXPECT_EQ(got, c.taken) << c.name;
    }
}

class SettingsSyncTest : public SyncFixture {
protected:
    state::SettingsNotifier& settings() {
        return container().read(state::settingsProvider.notifier());
    }
};

TEST_F(SettingsSyncTest, LocalChangesGoUpAndLaterRemoteOnesComeDown) {
    now = 1'700'000'000.0;
    wait(settings().update(
        [](const state::AppSettings& s) { return s.copyWith({.openMusic = false}); }));
    // A reference into the server's model, so the checks after the exchange see what the request
    // wrote there.
    auto& space = server.model().sync().space(account);
    space.values = Json{{"theme", "daylight"}};
    space.stamps = Json{{"theme", 1'800'000'000'000}};

    wait(syncSettingsNow(&container()));
    const auto sent = server.requestsTo("PUT", "/me/settings").at(0).json();
    // The theme is absent from the request because it was never changed on this device and so has
    // no stamp.
    EXPECT_EQ(sent, (Json{{"values", {{"openMusic", "false"}}},
                          {"stamps", {{"openMusic", 1'700'000'000'000}}}}));
    EXPECT_EQ(space.values.at("openMusic"), "false");
    EXPECT_EQ(container().read(state::settingsProvider)->toMap().at(0).second, "daylight");
    const state::SettingStamps stamps = wait(state::readSettingStamps(db));
    // The server's stamp is stored, not the local time of the exchange. A local 1'700'000'000'000
    // would be older than the remote stamp, and the same value would be taken again at each
    // exchange.
    EXPECT_EQ(stamps.at("theme"), 1'800'000'000'000);

    // The next exchange finds equal stamps and takes nothing.
    wait(syncSettingsNow(&container()));
    EXPECT_EQ(wait(state::readSettingStamps(db)), stamps);
}

TEST_F(SettingsSyncTest, SwitchedOffNothingIsSentButChangesAreStillStamped) {
    // A single update changes a setting and switches syncing off. The change still gets its stamp,
    // and that stamp is what lets the exchange after switching on again find and send it.
    wait(settings().update([](const state::AppSettings& s) {
        return s.copyWith({.keepAlerting = false, .syncSettings = false});
    }));
    wait(syncSettingsNow(&container()));
    EXPECT_TRUE(server.requestsTo("PUT", "/me/settings").empty());
    EXPECT_EQ(wait(state::readSettingStamps(db)).count("keepAlerting"), 1u);
    wait(settings().update(
        [](const state::AppSettings& s) { return s.copyWith({.syncSettings = true}); }));
    wait(syncSettingsNow(&container()));
    EXPECT_EQ(server.model().sync().space(account).values.at("keepAlerting"), "false");
}

TEST_F(SettingsSyncTest, AChangeMadeWhileTheExchangeRunsIsNotOverwrittenByAnOlderValue) {
    now = 1'700'000'000.0;
    // The reply is stamped 50 seconds after the start of the test, while the local change below is
    // made at 100 seconds. The remote value is therefore newer than the request but older than the
    // change.
    apitest::ScriptedReply held = apitest::ScriptedReply::json(
        200, Json{{"values", {{"theme", "sunlight"}}}, {"stamps", {{"theme", 1'700'000'050'000}}}});
    held.holdHeaders = true;
    server.script("PUT", "/me/settings", held);
    // The task is started but not awaited. Spinning until the server has the request makes sure
    // that it was sent before the local change; otherwise the change could go up with it and the
    // test would prove nothing.
    QCoro::Task<> exchange = syncSettingsNow(&container());
    ASSERT_TRUE(
        apitest::spinUntil([&] { return !server.requestsTo("PUT", "/me/settings").empty(); }));

    now = 1'700'000'100.0;
    wait(settings().update([](const state::AppSettings& s) {
        return s.copyWith({.theme = state::ThemeChoice::lamplight});
    }));
    // The reply gets through just now, after the local change is stored. To keep lamplight, the
    // exchange has to compare with the stamps as they are when the reply arrives; those from
    // before the request hold none for theme, and sunlight would win.
    server.release();
    wait(std::move(exchange));

    EXPECT_EQ(container().read(state::settingsProvider)->theme, state::ThemeChoice::lamplight);
    EXPECT_EQ(wait(state::readSettingStamps(db)).at("theme"), 1'700'000'100'000);
    // The change missed the first request, so it still has to go up: the next exchange sends it
    // with its own stamp, and the server ends with the same value.
    wait(syncSettingsNow(&container()));
    const Json sent = server.requestsTo("PUT", "/me/settings").back().json();
    EXPECT_EQ(sent.at("values").at("theme"), "lamplight");
    EXPECT_EQ(sent.at("stamps").at("theme"), 1'700'000'100'000);
    EXPECT_EQ(server.model().sync().space(account).values.at("theme"), "lamplight");
}

}  // namespace
}  // namespace quill::cloud
