/*
 * Checks how kept versions of a preset are compared, fetched and restored. The comparison runs
 * from a table of JSON pairs and touches nothing else. The fetch tests sign a client in to a test
 * server, then put versions into the server's model or script a reply, and look at which
 * alternative of a variant comes back or which exception is thrown. The entry tests put that same
 * client into a provider container, and the restore tests save a preset first, write a version
 * over it and then wait for the store to show the result.
 */
#include "cloud/versions.h"

#include "api_server/test_api_server.h"
#include "cloud/account.h"
#include "cloud/api_errors.h"
#include "engine/types.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/wait_task.h"
#include "state/app_state.h"
#include "state/preset_actions.h"
#include "state/store_fixture.h"

#include <gtest/gtest.h>

using namespace quill;
using cloud::sameDefinition;

namespace {

// One pair of JSON texts with the verdict expected for them. `name` becomes part of the test's
// name, so it must be unique in the table and hold only letters, digits or underscores.
struct SameCase {
    const char* name;
    const char* a;
    const char* b;
    bool same;
};

class SameDefinition : public testing::TestWithParam<SameCase> {};

TEST_P(SameDefinition, ComparesDocumentsApartFromIds) {
    const Json a = Json::parse(GetParam().a);
    const Json b = Json::parse(GetParam().b);
    EXPECT_EQ(sameDefinition(a, b), GetParam().same);
    // Asks again with the sides swapped. A walk that looked only at the members of its first
    // argument would call {"a":1} the same as {"a":1,"b":2} in one direction and different in the
    // other.
    EXPECT_EQ(sameDefinition(b, a), GetParam().same) << "the answer does not depend on the order";
}

// The two raw literals join into one text: a single object with two periods, each with its own id.
// The server entries and the restore tests parse it too.
constexpr const char* kDoc =
    R"({"format":"seq/1","name":"Deep work","sequence":[{"id":"p1","kind":"focus","duration":"PT25M"},)"
    R"({"id":"p2","kind":"short-break","duration":"PT5M"}]})";

// The rows fix the rules: an `id` is ignored at any depth, even when just one side has it; members
// may come in any order, but list elements may not; a member holding null differs from an absent
// one; 2 equals 2.0, while the text "2" does not equal 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameDefinition,
    testing::Values(
        SameCase{"Itself", kDoc, kDoc, true},
        SameCase{
            "WithoutPeriodIds", kDoc,
            R"({"format":"seq/1","name":"Deep work","sequence":[{"kind":"focus","duration":"PT25M"},)"
            R"({"kind":"short-break","duration":"PT5M"}]})",
            true},
        SameCase{"OtherIds", R"({"sequence":[{"id":"a","kind":"focus"}]})",
                 R"({"sequence":[{"id":"b","kind":"focus"}]})", true},
        SameCase{"IdsDeepInsideRepeats",
                 R"({"sequence":[{"repeat":2,"id":"g","body":[{"id":"x","kind":"focus"}]}]})",
                 R"({"sequence":[{"repeat":2,"body":[{"kind":"focus"}]}]})", true},
        SameCase{"MembersInAnotherOrder", R"({"a":1,"b":{"c":2,"d":3}})",
                 R"({"b":{"d":3,"c":2},"a":1})", true},
        SameCase{"PeriodsInAnotherOrder", R"({"sequence":[{"kind":"focus"},{"kind":"break"}]})",
                 R"({"sequence":[{"kind":"break"},{"kind":"focus"}]})", false},
        SameCase{"OtherName", R"({"name":"A","sequence":[]})", R"({"name":"B","sequence":[]})",
                 false},
        SameCase{"AnAddedMember", R"({"a":1})", R"({"a":1,"b":2})", false},
        SameCase{"AnAddedNullMember", R"({"a":1})", R"({"a":1,"b":null})", false},
        SameCase{"ListsOfOtherLengths", R"([1,2])", R"([1,2,3])", false},
        SameCase{"NumbersByValue", R"({"n":2})", R"({"n":2.0})", true},
        SameCase{"OtherNumbers", R"({"n":2})", R"({"n":2.5})", false},
        SameCase{"TextAgainstNumber", R"({"n":"2"})", R"({"n":2})", false},
        SameCase{"ObjectAgainstList", R"({})", R"([])", false},
        SameCase{"IdOnlyOnOneSide", R"({"id":"x","a":1})", R"({"a":1})", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- The versions of a preset from the server, and restoring one ----

namespace {

using apitest::ScriptedReply;

// Builds one version in the form of a server reply. `number` is a Json and not an int, so that a
// test can pass 3.0 or "3" and get an entry that is wrong in that one place.
Json entry(Json number, const char* name = "Deep work") {
    return Json{{"version", std::move(number)},
                {"name", name},
                {"definition", Json::parse(kDoc)},
                {"createdAt", "2026-12-01T09:30:00Z"}};
}

// A client signed in to the test server as ada@example.com.
class VersionsFromServer : public ::testing::Test {
protected:
    // Signs in before each test: the model issues a token, the client trades it at the verify
    // endpoint, and the id in the reply becomes `account`, the key under which the tests put
    // presets and versions into the model.
    void SetUp() override {
        const std::string token = server.model().issueEmailToken("ada@example.com");
        const Json user =
            platform::waitTask(api->signIn("/auth/email/verify", Json{{"token", token}}));
        account = user.at("id").get<std::string>();
    }
    // Runs the fetch to its end. A failure comes out of waitTask as an exception, which the
    // EXPECT_THROW checks rely on.
    cloud::Versions fetch(const std::string& id) {
        return platform::waitTask(cloud::fetchVersions(api, id));
    }

    // The order of these members matters. They are built from top to bottom, so the timers get a
    // clock that exists, and the client gets the server's base address and the timers; they are
    // destroyed the other way round.
    platform::FakeClock clock{1000};
    platform::FakeTimers timers{clock};
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    std::string account;
};

TEST_F(VersionsFromServer, NoneKeptAndAnUnknownPresetAreBothNotBackedUp) {
    // The server now knows p1 but has no version of it, while p2 is unknown to it. Two different
    // replies must lead to the same answer.
    server.model().keepPreset(account, "p1");
    EXPECT_TRUE(std::holds_alternative<cloud::VersionsNotBackedUp>(fetch("p1")));
    EXPECT_TRUE(std::holds_alternative<cloud::VersionsNotBackedUp>(fetch("p2")))
        << "the server answers 404 for a preset it does not know";
    // A single request shows that the 404 was taken as an answer and not tried again.
    EXPECT_EQ(server.requestsTo("GET", "/presets/p2/versions").size(), 1u);
}

TEST_F(VersionsFromServer, AListKeepsTheServersOrderAndTheIdIsOneSegment) {
    // Pasted into a path as it is, this id would split into two segments and start a query.
    // Encoded it is a%2Fb%3F, the form in which the request is looked up below.
    server.model().keepVersion(account, "a/b?", entry(7, "Newer"));
    server.model().keepVersion(account, "a/b?", entry(3));
    const cloud::Versions versions = fetch("a/b?");
    ASSERT_TRUE(std::holds_alternative<cloud::VersionList>(versions));
    const auto& list = std::get<cloud::VersionList>(versions).versions;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].version, 7);
    EXPECT_EQ(list[0].name, "Newer");
    EXPECT_EQ(list[1].version, 3);
    EXPECT_EQ(list[1].definition, Json::parse(kDoc));
    // The entry says 09:30 in UTC, so the moment is compared after converting it back. The next
    // check wants the value itself in local time; together they hold in whichever zone the test
    // runs.
    EXPECT_EQ(list[1].createdAt.toUTC(), QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(list[1].createdAt.timeSpec(), Qt::LocalTime);
    const auto asked = server.requestsTo("GET", "/presets/a%2Fb%3F/versions");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].header("authorization").has_value());
}

TEST_F(VersionsFromServer, AnEntryThatDoesNotReadOrAnotherStatusFailsTheWhole) {
    Json noCreatedAt = entry(3);
    noCreatedAt.erase("createdAt");
    Json textDefinition = entry(3);
    textDefinition["definition"] = "text";
    // Each entry is wrong in one way: a version that is a float, a version that is text, no
    // createdAt, a definition that is no object, and an entry that is no object. 3.0 is refused
    // although its value is whole.
    const std::vector<Json> bad = {entry(3.0), entry("3"), noCreatedAt, textDefinition, Json("x")};
    for (const Json& one : bad) {
        // The good entry comes first, so a reader that stopped at the bad one and returned what it
        // had would give a list of one. The whole reply has to fail instead.
        server.script("GET", "/presets/p1/versions",
                      ScriptedReply::json(200, Json::array({entry(1), one})));
        EXPECT_THROW(fetch("p1"), cloud::BadReplyError) << one.dump();
    }
    server.script("GET", "/presets/p1/versions", ScriptedReply::json(200, Json::object()));
    EXPECT_THROW(fetch("p1"), cloud::BadReplyError) << "the reply must be a list";
    // Unlike 404, which has an answer of its own in the variant, a 500 reaches the caller as an
    // exception.
    server.script("GET", "/presets/p1/versions", ScriptedReply::json(500, {{"detail", "Down"}}));
    EXPECT_THROW(fetch("p1"), cloud::ApiException);
}

TEST_F(VersionsFromServer, WithoutTokensTheAnswerIsToSignInAndNothingIsSent) {
    // The client has no tokens from here on, so the fetch must answer by itself; the empty request
    // log shows that it did.
    platform::waitTask(api->signOut());
    EXPECT_TRUE(std::holds_alternative<cloud::VersionsNeedAccount>(fetch("p1")));
    EXPECT_TRUE(server.requestsTo("GET", "/presets/p1/versions").empty());
}

// The entry the versions screen watches, over a state container.
class VersionsEntry : public VersionsFromServer {
protected:
    // Signed in through `api`, or a client of a build without a server.
    std::unique_ptr<platform::ProviderContainer> containerWith(bool withServer, bool withAccount) {
        cloud::ApiClientPtr client =
            withServer ? api
                       : std::make_shared<cloud::ApiClient>(
                             QString(), std::make_shared<cloud::MemoryTokenStore>(),
                             std::make_shared<cloud::NetworkTransport>(timers));
        // The account is chosen apart from the client, so a container can have a client with
        // tokens and no account, or an account and no server.
        std::optional<cloud::Account> signedIn;
        if (withAccount) signedIn = cloud::Account{.id = account};
        return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
            cloud::apiProvider.overrideWithValue(client),
            cloud::initialAccountProvider.overrideWithValue(signedIn),
        });
    }
    // Waits until the entry for this id has a value or an error. An error is thrown from here,
    // which the failure test needs.
    static cloud::Versions settle(platform::ProviderContainer& container, const std::string& id) {
        return platform::waitTask(
            platform::awaitValue(container, cloud::presetVersionsProvider(id)));
    }
};

TEST_F(VersionsEntry, SignedOutAnswersWithoutARequest) {
    struct Case {
        const char* name;
        bool withServer;
        bool withAccount;
    };
    // Each lack alone must be enough: the first case has an account but no server, the second a
    // signed-in client but no account.
    for (const Case& c :
         {Case{"no server in this build", false, true}, Case{"nobody signed in", true, false}}) {
        auto container = containerWith(c.withServer, c.withAccount);
        EXPECT_TRUE(std::holds_alternative<cloud::VersionsNeedAccount>(settle(*container, "p1")))
            << c.name;
    }
    EXPECT_TRUE(server.requestsTo("GET", "/presets/p1/versions").empty());
}

TEST_F(VersionsEntry, SignedInAsksTheServerAndAFailureStaysTheEntrysError) {
    server.model().keepVersion(account, "p1", entry(2));
    auto container = containerWith(true, true);
    const cloud::Versions versions = settle(*container, "p1");
    ASSERT_TRUE(std::holds_alternative<cloud::VersionList>(versions));
    EXPECT_EQ(std::get<cloud::VersionList>(versions).versions.at(0).version, 2);

    server.script("GET", "/presets/p1/versions", ScriptedReply::json(503, {{"detail", "Down"}}));
    // Makes the entry ask again. Without this it could answer with the list it already holds, and
    // the scripted 503 would not be fetched.
    container->invalidate(cloud::presetVersionsProvider("p1"));
    EXPECT_THROW(settle(*container, "p1"), cloud::ApiException);
    // One request for the list and one for the failure make two.
    EXPECT_EQ(server.requestsTo("GET", "/presets/p1/versions").size(), 2u)
        << "a failure is not retried by itself";
}

class RestoreVersion : public StoreFixture {
protected:
    const state::PresetSource source{.slug = "deep", .name = "Deep work"};
    // Saves kDoc together with a colour, an icon and a source that the document itself does not
    // contain, so that a restore which dropped them would show. Returns the preset's id.
    std::string saveDeepWork() {
        const auto actions = container().read(state::presetActionsProvider);
        state::PresetActions::SaveOptions options{
            .color = "plum", .icon = "book", .source = source};
        return wait(actions.save(Json::parse(kDoc), "Deep work", std::move(options)));
    }
    std::optional<state::StoredPreset> stored(const std::string& id) {
        std::optional<state::StoredPreset> out;
        // Polls until the provider has a value and is not loading, because a value can still be an
        // earlier one while a reload runs. If that state is not reached, the last value seen is
        // returned, or nullopt if there was none.
        spinUntil([&] {
            const auto& value = container().read(state::presetProvider(id));
            if (value.hasValue()) out = value.value();
            return value.hasValue() && !value.isLoading();
        });
        return out;
    }
};

TEST_F(RestoreVersion, TheVersionReplacesTheDocumentAndNameAndTheRestStays) {
    const std::string id = saveDeepWork();
    const cloud::PresetVersion version{
        .version = 2,
        .name = "Shallow work",
        .definition = Json::parse(
            R"({"format":"seq/1","name":"Shallow work","sequence":[{"kind":"focus","duration":"PT10M"}]})"),
        .createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30))};
    wait(cloud::restoreVersion(container().read(state::presetActionsProvider), id, version));
    // The restore finishing and the provider showing its result are separate events, so the test
    // waits for the new name before it looks at the other fields.
    ASSERT_TRUE(spinUntil([&] {
        const auto preset = stored(id);
        return preset && preset->name() == "Shallow work";
    }));
    const auto preset = stored(id);
    EXPECT_EQ(preset->id(), id);
    EXPECT_EQ(preset->color(), "plum");
    EXPECT_EQ(preset->icon(), "book");
    EXPECT_EQ(preset->source(), std::optional<state::PresetSource>(source));
    // The version's period has no id, so the check ignores ids and would still hold if saving had
    // added one.
    EXPECT_TRUE(cloud::sameDefinition(preset->definition(), version.definition));
}

TEST_F(RestoreVersion, ADocumentTheEngineRefusesIsNotSaved) {
    const std::string id = saveDeepWork();
    const cloud::PresetVersion version{
        .version = 9,
        .name = "Broken",
        .definition =
            Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"soon"}]})"),
        .createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30))};
    // "soon" is not a duration the engine can read. Its own error type must reach the caller, not
    // a wrapped one.
    EXPECT_THROW(
        wait(cloud::restoreVersion(container().read(state::presetActionsProvider), id, version)),
        engine::SeqError);
    // Reads the preset after the refusal: the name and document are still those of the first save,
    // so nothing was written before the error.
    const auto preset = stored(id);
    ASSERT_TRUE(preset.has_value());
    EXPECT_EQ(preset->name(), "Deep work");
    EXPECT_TRUE(cloud::sameDefinition(preset->definition(), Json::parse(kDoc)));
}

}  // namespace
