/*
 * Checks the client side of groups in two parts. The first feeds JSON to the record types and
 * helpers, fixing which members may be absent, how odd values are read and what is refused with
 * BadReplyError. The second runs the API, the paged feed and the organised group against a test
 * server whose model holds the groups. There the tests script single replies to force failures,
 * empty answers or late ones, then compare the recorded requests and the state held by the
 * providers.
 */
#include "cloud/groups.h"

#include "cloud/account_notifier.h"
#include "cloud/api_errors.h"
#include "l10n/l10n.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace quill;
using apitest::GroupsModel;
using apitest::ScriptedReply;

namespace {

// ---- Records ----

struct DefaultCase {
    // Becomes the suffix of the test's name.
    const char* name;
    const char* json;  // an OwnedGroup
    bool listed;
    bool withSchedules;
    const char* kind;
    const char* joinRule;
};

class OwnedGroupDefaults : public testing::TestWithParam<DefaultCase> {};

// Both flags are on by default, so a server that leaves them out does not hide a group or its
// schedules.
TEST_P(OwnedGroupDefaults, TrueUnlessJsonFalseAndTextsWhenAbsent) {
    const cloud::OwnedGroup group = cloud::OwnedGroup::fromJson(Json::parse(GetParam().json));
    EXPECT_EQ(group.listed, GetParam().listed);
    ASSERT_EQ(group.presets.size(), 1u);
    EXPECT_EQ(group.presets[0].withSchedules, GetParam().withSchedules);
    EXPECT_EQ(group.kind, GetParam().kind);
    EXPECT_EQ(group.joinRule, GetParam().joinRule);
}

// Builds the JSON by joining string literals, so both arguments must be literals too, either empty
// or starting with a comma. `link` lands inside the single preset and `extra` in the group itself.
#define GROUP_WITH(extra, link)                                                                     \
    R"({"id":"g1","name":"Maths","joinCode":"K7MPQ2XR","presets":[{"presetId":"p","name":"P")" link \
    "}]" extra "}"

// Neither 0 nor the text "no" counts as false here: NotABool still expects both flags on, and just
// JSON false turns them off.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnedGroupDefaults,
    testing::Values(DefaultCase{"Absent", GROUP_WITH("", ""), true, true, "other", "open"},
                    DefaultCase{"Null",
                                GROUP_WITH(R"(,"listed":null,"kind":null,"joinRule":null)",
                                           R"(,"withSchedules":null)"),
                                true, true, "other", "open"},
                    DefaultCase{"NotABool",
                                GROUP_WITH(R"(,"listed":0)", R"(,"withSchedules":"no")"), true,
                                true, "other", "open"},
                    DefaultCase{"False",
                                GROUP_WITH(R"(,"listed":false,"kind":"class","joinRule":"ask")",
                                           R"(,"withSchedules":false)"),
                                false, false, "class", "ask"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GroupRecords, MembersOnlyFromAListAndRequiredMembersFailTheWhole) {
    Json json = Json::parse(GROUP_WITH("", ""));
    EXPECT_FALSE(cloud::OwnedGroup::fromJson(json).members.has_value());
    // A value of the wrong type is treated like an absent one here, while a missing id, name or
    // join code below fails the whole record.
    json["members"] = "many";
    EXPECT_FALSE(cloud::OwnedGroup::fromJson(json).members.has_value()) << "not a list: none";
    json["members"] = Json::array({Json{{"id", "u2"}, {"handle", "bo"}}});
    const cloud::OwnedGroup group = cloud::OwnedGroup::fromJson(json);
    ASSERT_TRUE(group.members.has_value());
    // Without a display name the handle is shown, marked with an @.
    EXPECT_EQ(group.members->at(0).shownName(*l10n::current()), QStringLiteral("@bo"));
    EXPECT_EQ(group.asJoined(), (cloud::JoinedGroup{"g1", "Maths", "other", false, std::nullopt}));
    // The result is a changed record that carries the other members over, as the name shows.
    EXPECT_EQ(group.withRequests(4).requests, 4);
    EXPECT_EQ(group.withRequests(4).name, "Maths");

    // Each round starts from a fresh, complete record, so exactly one required member is missing
    // at a time.
    for (const char* key : {"id", "name", "joinCode"}) {
        Json broken = Json::parse(GROUP_WITH("", ""));
        broken.erase(key);
        EXPECT_THROW(cloud::OwnedGroup::fromJson(broken), cloud::BadReplyError) << key;
    }
    // One bad entry fails the whole reply instead of being skipped, whereas an object without any
    // lists is simply no groups.
    EXPECT_THROW(cloud::MyGroups::fromJson(Json{{"owned", Json::array({1})}}), cloud::BadReplyError)
        << "every entry must be an object";
    EXPECT_EQ(cloud::MyGroups::fromJson(Json::object()), cloud::MyGroups{});
}

TEST(GroupRecords, DashboardDefaultsCountsAndWeeksAsWritten) {
    const cloud::GroupDashboard empty = cloud::GroupDashboard::fromJson(Json::object());
    EXPECT_EQ(empty.minMembers, 5);
    EXPECT_EQ(empty.memberCount, 0);
    // An absent count stays distinct from a count of zero.
    EXPECT_FALSE(empty.counted.has_value());
    EXPECT_TRUE(empty.weeks.empty());
    EXPECT_TRUE(empty.presets.empty());

    const cloud::GroupDashboard read = cloud::GroupDashboard::fromJson(Json::parse(
        R"({"counted":7.9,"weeks":[{"week":"2026-12-07T00:00:00+09:00","ran":3,"focusMinutes":null}],)"
        R"("presets":[{"presetId":"p","name":"P","scheduled":"yes","weeks":[]}]})"));
    // Fractions are cut, not rounded: 7.9 is read as 7.
    EXPECT_EQ(read.counted, 7);
    // Midnight at +09:00 on the 7th is 15:00 UTC on the 6th, so a conversion could move the week
    // to another day.
    EXPECT_EQ(read.weeks[0].week.date().day(), 7) << "the day as written, not moved to local time";
    EXPECT_EQ(read.weeks[0].ran, 3);
    EXPECT_FALSE(read.weeks[0].focusMinutes.has_value());
    EXPECT_FALSE(read.presets[0].scheduled) << "only JSON true";

    // A number written as text is refused, and so is a date that cannot be read; neither falls
    // back to a default.
    EXPECT_THROW(cloud::GroupDashboard::fromJson(Json{{"counted", "7"}}), cloud::BadReplyError);
    EXPECT_THROW(cloud::GroupDashboard::fromJson(Json::parse(R"({"weeks":[{"week":"soon"}]})")),
                 cloud::BadReplyError);
}

TEST(GroupRecords, CardsFollowedMembersRequestsAndPeeks) {
    const cloud::GroupCard card = cloud::GroupCard::fromJson(Json::parse(
        R"({"id":"g","name":"N","members":3.5,"followed":[{"name":"Ada","handle":"ada"}]})"));
    // Cut as well: 3.5 members are read as 3.
    EXPECT_EQ(card.members, 3);
    EXPECT_EQ(card.kind, "other");
    EXPECT_EQ(card.joinRule, "open");
    EXPECT_EQ(card.followed.size(), 1u);
    EXPECT_TRUE(card.asked(true).requested);
    EXPECT_THROW(cloud::GroupCard::fromJson(
                     Json::parse(R"({"id":"g","name":"N","followed":[{"name":"Ada"}]})")),
                 cloud::BadReplyError)
        << "a followed member carries a handle";

    const auto texts = l10n::current();
    const struct {
        const char* json;
        const char* shown;
    } people[] = {
        {R"({"id":"r","askedAt":"2026-12-14T09:00:00Z","displayName":"Ada","handle":"ada"})",
         "Ada"},
        {R"({"id":"r","askedAt":"2026-12-14T09:00:00Z","handle":"ada"})", "@ada"},
        {R"({"id":"r","askedAt":"2026-12-14T09:00:00Z"})", "No name set"}};
    // The cases lose one member after the other: the display name comes first, then the handle,
    // then a general text.
    for (const auto& person : people) {
        const cloud::GroupRequest request = cloud::GroupRequest::fromJson(Json::parse(person.json));
        EXPECT_EQ(request.shownName(*texts), QString::fromUtf8(person.shown));
        // Unlike the weeks of the dashboard, the moment of asking is converted to local time.
        EXPECT_EQ(request.askedAt.timeSpec(), Qt::LocalTime);
    }
    // The time of asking is required, even though name and handle are not.
    EXPECT_THROW(cloud::GroupRequest::fromJson(Json{{"id", "r"}}), cloud::BadReplyError);

    const cloud::GroupPeek peek =
        cloud::GroupPeek::fromJson(Json::parse(R"({"id":"g","name":"N","yours":1,"full":true})"));
    EXPECT_EQ(peek.kind, "other");
    // The number 1 is not JSON true, so `yours` stays off; for this flag the default is false.
    EXPECT_FALSE(peek.yours);
    EXPECT_TRUE(peek.full);
}

TEST(GroupJoinReply, AbsentOrNullJoinedIsARequestAnythingElseMembership) {
    const struct {
        const char* reply;
        bool joined;
    } cases[] = {{R"({})", false},
                 {R"({"joined":null})", false},
                 {R"({"requested":true})", false},
                 {R"({"joined":true})", true},
                 {R"({"joined":false})", true},
                 {R"({"joined":"2026-12-14"})", true}};
    // The presence of a value decides, not its truth: {"joined":false} still means membership,
    // while null counts as absent.
    for (const auto& c : cases) {
        EXPECT_EQ(cloud::GroupJoin::fromReply(Json::parse(c.reply)).joined, c.joined) << c.reply;
    }
    // A reply without a body is refused here, since the caller has to learn which of the two
    // outcomes it was.
    EXPECT_THROW(cloud::GroupJoin::fromReply(std::nullopt), cloud::BadReplyError);
}

TEST(GroupCode, NormaliseRemovesBlanksAndDashesAndRaisesCase) {
    const struct {
        const char* typed;
        const char* sent;
    } cases[] = {{"k7mp-q2xr", "K7MPQ2XR"},
                 {" k7mp q2xr\t", "K7MPQ2XR"},
                 {"k7mp\u00a0q2xr\u2003", "K7MPQ2XR"},
                 {"a-b", "AB"},
                 {"toolongforacode12", "TOOLONGFORACODE12"},
                 {"", ""}};
    // The no-break space (U+00A0) and the em space (U+2003) count as blanks too. The length is
    // left alone: a code that is too long is passed on whole, not cut.
    for (const auto& c : cases) {
        EXPECT_EQ(cloud::normaliseGroupCode(QString::fromUtf8(c.typed)), QString::fromUtf8(c.sent))
            << c.typed;
    }
    // The link normalises the code itself. It stands after the '#', a part that browsers do not
    // send to the server.
    EXPECT_EQ(cloud::groupLink(QStringLiteral("k7mp q2xr"), QStringLiteral("https://q.test")),
              QStringLiteral("https://q.test/g#K7MPQ2XR"));
}

TEST(GroupSettingsBody, NameAndKindAlwaysThenOnlyWhatWasGivenInOrder) {
    cloud::OwnedGroup held;
    held.name = "Maths";
    held.kind = "class";
    // `listed` is sent although it is false, because it was given; name and kind come from the
    // held group when the change does not name them. Comparing the dumped text makes the order of
    // the members part of the check.
    EXPECT_EQ(cloud::GroupSettings{.listed = false}.body(held).dump(),
              R"({"name":"Maths","kind":"class","listed":false})");
    const cloud::GroupSettings renamed{.name = "Physics", .joinRule = "ask", .about = "Hi"};
    EXPECT_EQ(renamed.body(held).dump(),
              R"({"name":"Physics","kind":"class","joinRule":"ask","about":"Hi"})");
}

// ---- Against the test server: Ada signed in, Bo runs groups ----

class GroupsServer : public SyncFixture {
protected:
    // Bo is a second account on the server, so groups can exist that the signed-in account does
    // not run.
    void SetUp() override { bo = server.model().account("bo@example.com").id; }
    GroupsModel& model() { return server.model().groups(); }
    cloud::GroupsApi groups() { return container().read(cloud::groupsApiProvider); }
    cloud::GroupFeed& feed() { return container().read(cloud::groupFeedProvider.notifier()); }
    cloud::GroupFeedState state() { return container().read(cloud::groupFeedProvider); }
    std::vector<apitest::RecordedRequest> feedRequests() {
        return server.requestsTo("GET", "/feed/groups");
    }
    // Turns a call into its HTTP status: 200 when it returns normally, otherwise that of the
    // ApiException. Other exceptions pass through and fail the test.
    int statusOf(std::function<void()> call) {
        try {
            call();
        } catch (const cloud::ApiException& error) {
            return error.status();
        }
        return 200;
    }
    // A card with just an id and a name, the id serving as both.
    static Json card(const char* id) { return Json{{"id", id}, {"name", id}}; }

    std::string bo;
};

TEST_F(GroupsServer, JoiningByCodeSendsTheNormalisedCodeAndACardJoinReadsItsReply) {
    GroupsModel::Group& open = model().make(bo, "Open maths", "class");
    const std::string openCode = open.code;

    // Lower case with " - " after the fourth character, so the request matches the stored code
    // only if the client normalises it.
    const QString typed =
        QString::fromStdString(openCode).toLower().insert(4, QStringLiteral(" - "));
    wait(groups().joinByCode(typed));
    EXPECT_EQ(server.requestsTo("POST", "/groups/join").back().json(), Json({{"code", openCode}}));
    const cloud::MyGroups mine = wait(groups().mine());
    ASSERT_EQ(mine.joined.size(), 1u);
    EXPECT_EQ(mine.joined[0].name, "Open maths");
    EXPECT_EQ(mine.joined[0].kind, "class");

    // The reply of a join by code is not read: no body and an empty object are both
    // an accepted join.
    server.script("POST", "/groups/join", ScriptedReply::empty(204));
    wait(groups().joinByCode(typed));
    // This reply has no "joined" member, which GroupJoin would read as a mere request; the join by
    // code must accept it all the same.
    server.script("POST", "/groups/join", ScriptedReply::json(200, Json::object()));
    wait(groups().joinByCode(typed));

    // A card's join reads "joined": none is a request recorded.
    GroupsModel::Group& other = model().make(bo, "Other", "other");
    // With this rule the server records a request instead of adding the member, so its reply
    // carries no "joined".
    other.joinRule = "ask";
    EXPECT_FALSE(wait(groups().join(QString::fromStdString(other.id))).joined);
    // The group is named by the path, yet the request still sends an empty JSON object as its
    // body.
    EXPECT_EQ(server.requestsTo("POST", "/groups/" + QByteArray::fromStdString(other.id) + "/join")
                  .back()
                  .body,
              "{}");
}

TEST_F(GroupsServer, PeekSendsTheNormalisedCodeAnd404ForNoGroup) {
    GroupsModel::Group& group = model().make(bo, "Maths", "class");
    // Set directly in the model: the signed-in account is a member of a group that Bo runs, so
    // `member` is true, `yours` is false and the count is 2.
    group.members = {bo, account};
    const std::string code = group.code;
    const cloud::GroupPeek peek =
        wait(groups().peek(QString::fromStdString(code).toLower().insert(4, QLatin1Char('-'))));
    EXPECT_TRUE(peek.member);
    EXPECT_FALSE(peek.yours);
    EXPECT_EQ(peek.members, 2);
    EXPECT_EQ(server.requestsTo("POST", "/groups/peek").back().json(), Json({{"code", code}}));
    // A code that no group has reaches the caller as an ApiException with status 404.
    EXPECT_EQ(statusOf([&] { wait(groups().peek(QStringLiteral("NOPE2345"))); }), 404);
}

TEST_F(GroupsServer, AnIdIsOnePathSegment) {
    // The slash, question mark and hash must be escaped. Left as they are, they would change the
    // path or begin a query or a fragment, and the request would go to another address.
    EXPECT_EQ(statusOf([&] { wait(groups().get(QStringLiteral("../g?x#y"))); }), 404);
    EXPECT_EQ(server.requests().back().path, "/groups/..%2Fg%3Fx%23y");
}

TEST_F(GroupsServer, TheSecondPageCarriesOffsetAndSeedAndARepeatedGroupShowsOnce) {
    // Fifteen groups make a full page of 10 and a second one of 5.
    for (int i = 0; i < 15; ++i) model().make(bo, "Group " + std::to_string(i));
    wait(feed().more());
    ASSERT_EQ(state().cards.size(), 10u);
    EXPECT_TRUE(feedRequests().back().query.isEmpty()) << "the first page goes without a seed";
    ASSERT_EQ(model().seedsGiven.size(), 1u);
    // The client keeps the seed the server chose, since the next page must continue the same
    // order.
    EXPECT_EQ(state().seed, model().seedsGiven[0]);

    // The true second page, with its first card replaced by one already shown. Of its 5 cards 4
    // are new, hence 14 below instead of 15.
    Json repeated = model().feedPage(account, 10, state().seed, server.model());
    repeated["groups"][0] =
        model().cardJson(*model().find(state().cards[0].id), account, server.model());
    server.script("GET", "/feed/groups", ScriptedReply::json(200, repeated));
    wait(feed().more());
    // The offset is the number of cards held, 10, sent with the seed of the first page.
    EXPECT_EQ(feedRequests().back().query,
              "offset=10&seed=" + QByteArray::number(model().seedsGiven[0]));
    EXPECT_EQ(state().cards.size(), 14u);
    std::set<std::string> ids;
    for (const auto& shown : state().cards) ids.insert(shown.id);
    EXPECT_EQ(ids.size(), 14u);
    EXPECT_FALSE(state().more);
    // Counted before the call, so one needless request would show.
    const size_t asked = feedRequests().size();
    wait(feed().more());
    EXPECT_EQ(feedRequests().size(), asked) << "nothing is asked once no more follow";
}

// A first page asked for before a refresh (or a sign-out) answers after it: it has no
// seed to tell it apart, and only the generation drops it.
TEST_F(GroupsServer, AStaleFirstPageIsDropped) {
    const struct {
        const char* name;
        bool signOut;
    } cases[] = {{"SignOut", true}, {"Refresh", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins signed in again, as the sign-out case leaves the account gone. Reading
        // the state afterwards brings the feed up to date before a page is asked for.
        signedIn = true;
        container().invalidate(cloud::initialAccountProvider);
        container().invalidate(cloud::accountProvider);
        state();
        ScriptedReply late = ScriptedReply::json(
            200, {{"groups", Json::array({card("late")})}, {"more", true}, {"seed", 1}});
        // Holds the reply back until releaseOne(), so the test decides what happens while the page
        // is under way.
        late.holdHeaders = true;
        server.script("GET", "/feed/groups", late);
        const size_t before = feedRequests().size();
        QCoro::Task<> first = feed().more();
        // The request must have reached the server before going on. Otherwise the refresh could
        // take the held reply, or the sign-out could come before the page was asked for.
        ASSERT_TRUE(apitest::spinUntil([&] { return feedRequests().size() == before + 1; }));
        if (c.signOut) {
            signedIn = false;
            container().invalidate(cloud::initialAccountProvider);
            container().invalidate(cloud::accountProvider);
            // Signing out empties the feed at once, while the page is still on its way.
            EXPECT_EQ(state(), cloud::GroupFeedState{});
        } else {
            server.script(
                "GET", "/feed/groups",
                ScriptedReply::json(
                    200, {{"groups", Json::array({card("fresh")})}, {"more", false}, {"seed", 5}}));
            // The refresh finishes while the first page is still held, so its cards and seed are
            // in place when the late reply comes.
            wait(feed().refresh());
            ASSERT_EQ(state().cards.size(), 1u);
        }
        server.releaseOne();
        // Waiting for the first call to end makes sure the late reply was handled before the state
        // is checked.
        wait(std::move(first));
        if (c.signOut) {
            EXPECT_EQ(state(), cloud::GroupFeedState{}) << "no card of the earlier feed shows";
        } else {
            EXPECT_EQ(state().cards[0].id, "fresh");
            // The seed must survive too: with the late reply's seed of 1, the next page would
            // follow a different order from the cards shown.
            EXPECT_EQ(state().seed, 5);
            EXPECT_FALSE(state().loading);
        }
    }
}

TEST_F(GroupsServer, AFailedPageKeepsTheCardsAndReplaceDropsOrSwapsACard) {
    for (int i = 0; i < 12; ++i) model().make(bo, "Group " + std::to_string(i));
    wait(feed().more());
    // Scripted for one request, so the retry below is answered by the model again.
    server.script("GET", "/feed/groups", ScriptedReply::json(500, {{"detail", "Down"}}));
    wait(feed().more());
    EXPECT_TRUE(state().failed);
    EXPECT_EQ(state().cards.size(), 10u);
    // A failure does not end the feed: the same page is asked for again, its 2 remaining cards
    // join the 10 held, and the failed mark goes.
    wait(feed().more());
    EXPECT_FALSE(state().failed);
    EXPECT_EQ(state().cards.size(), 12u);

    const cloud::GroupCard first = state().cards[0];
    // The card is found by its id. A card given in its place is swapped in where the old one
    // stood, and no card removes it, leaving 11 of 12.
    feed().replace(first.id, first.asked(true));
    EXPECT_TRUE(state().cards[0].requested);
    feed().replace(first.id, std::nullopt);
    EXPECT_EQ(state().cards.size(), 11u);
}

TEST_F(GroupsServer, AChangeAnsweredWithoutAGroupIsFollowedByAFetch) {
    GroupsModel::Group& group = model().make(account, "Maths", "class");
    const std::string id = group.id;
    auto& organised = container().read(cloud::organisedGroupProvider(id).notifier());
    organised.asking(3);  // nothing is held yet: nothing changes
    auto hold = container().listen(cloud::organisedGroupProvider(id), [](const auto&) {});
    const cloud::OwnedGroup held =
        wait(platform::awaitValue(container(), cloud::organisedGroupProvider(id)));
    EXPECT_EQ(held.requests, 0);
    EXPECT_EQ(held.name, "Maths");

    // The scripted reply accepts the change without sending a group back, and the model itself is
    // not altered by it.
    server.script("PATCH", "/groups/" + QByteArray::fromStdString(id), ScriptedReply::empty(204));
    // Renamed on the server behind the client's back. The request below still sends the held
    // "Maths", and the new name can arrive only through a fetch.
    model().find(id)->name = "Maths (renamed elsewhere)";
    wait(organised.settings({.listed = false}));
    EXPECT_EQ(server.requestsTo("PATCH", "/groups/" + QByteArray::fromStdString(id)).back().json(),
              Json::parse(R"({"name":"Maths","kind":"class","listed":false})"));
    // One fetch loaded the group at first, the other followed the change.
    EXPECT_EQ(server.requestsTo("GET", "/groups/" + QByteArray::fromStdString(id)).size(), 2u);
    const auto now = container().read(cloud::organisedGroupProvider(id));
    ASSERT_NE(now.valueOrNull(), nullptr);
    EXPECT_EQ(now.valueOrNull()->name, "Maths (renamed elsewhere)")
        << "the group held is the fetched one";

    // The same call that had no effect before the group was loaded now updates the held record.
    organised.asking(3);
    EXPECT_EQ(container().read(cloud::organisedGroupProvider(id)).valueOrNull()->requests, 3);

    server.script("POST", "/groups/" + QByteArray::fromStdString(id) + "/code",
                  ScriptedReply::json(500, {{"detail", "Down"}}));
    // The error reaches the caller, and the record held before stays as it was, including the 3
    // requests.
    EXPECT_THROW(wait(organised.newCode()), cloud::ApiException);
    EXPECT_EQ(container().read(cloud::organisedGroupProvider(id)).valueOrNull()->requests, 3)
        << "a failed change leaves the held group";
}

TEST_F(GroupsServer, MembershipRequestsPresetsAndDashboardOnTheWire) {
    GroupsModel::Group& group = model().make(account, "Maths", "class");
    const QString id = QString::fromStdString(group.id);
    // Under this rule the two joins below are recorded as requests, not as memberships.
    group.joinRule = "ask";
    const std::string cy = server.model().account("cy@example.com").id;
    model().join(group, bo);
    model().join(group, cy);
    const auto asking = wait(groups().requests(id));
    ASSERT_EQ(asking.size(), 2u);
    // Turning one request down removes it on the server and leaves the other.
    wait(groups().turnDown(id, QString::fromStdString(asking[1].id)));
    EXPECT_EQ(model().find(group.id)->requests.size(), 1u);

    const cloud::GroupDashboard dashboard = wait(groups().dashboard(id));
    // Both accounts merely asked, so there is no member yet, and the count that may be absent
    // stays absent.
    EXPECT_EQ(dashboard.memberCount, 0);
    EXPECT_FALSE(dashboard.counted.has_value());

    wait(groups().joinByCode(QString::fromStdString(model().make(bo, "Bo's").code)));
    // The group made last is at the back of the model's list, here the one just joined.
    const QString bos = QString::fromStdString(model().groups().back().id);
    wait(groups().count(bos, true));
    EXPECT_EQ(server.requests().back().json(), Json({{"counted", true}}));
    // Read back through a new request, so the server really stored the choice.
    EXPECT_TRUE(wait(groups().mine()).joined.at(0).counted);
    // Leaving takes the group off the joined list, which was its single entry.
    wait(groups().leave(bos));
    EXPECT_TRUE(wait(groups().mine()).joined.empty());
}

}  // namespace
