/*
 * Tests push messages from the build options to the notice on screen, and the registration of a
 * device's token with the account. Message data is turned into a notice with a title, an id and a
 * payload, and then shown through fake desktop notifications. Registration runs against the test
 * server with a token source that a test may provide or leave out. The last test goes through the
 * account notifier instead, so there registering and dropping the token follow from signing in and
 * out.
 */
#include "cloud/push.h"

#include "cloud/account_notifier.h"
#include "cloud/sync_fixture.h"
#include "l10n/l10n.h"
#include "platform/fake_notification_bus.h"
#include "platform/notification_service.h"
#include "run/local_alarms.h"

#include <gtest/gtest.h>

using namespace quill;
using cloud::GroupNotice;

namespace {

TEST(PushOptions, PushRunsOnlyWithAllFourOptions) {
    const cloud::PushOptions all{"key", "app", "sender", "project"};
    EXPECT_TRUE(cloud::pushOptionsOf(all));
    // Each pass empties one of the four fields in a fresh copy, so each option is shown to be
    // required on its own.
    for (int empty = 0; empty < 4; ++empty) {
        cloud::PushOptions some = all;
        QString* fields[] = {&some.apiKey, &some.appId, &some.senderId, &some.projectId};
        fields[empty]->clear();
        EXPECT_FALSE(cloud::pushOptionsOf(some)) << empty;
    }
    EXPECT_FALSE(cloud::firebaseOptions()) << "this build carries none";
    EXPECT_EQ(cloud::startPush(), nullptr);
}

TEST(GroupNoticeId, IsFnv1aOfTheUtf16UnitsInItsRange) {
    // The empty id leaves the 32-bit FNV-1a starting value, 2166136261. Its remainder by 1000000
    // is 136261, and 2000 more gives 138261. The same sum explains the range checked below, from
    // 2000 to 1001999. Other arithmetic would give a group a different id.
    EXPECT_EQ(cloud::groupNoticeId(QString()), 138261);
    EXPECT_EQ(cloud::groupNoticeId(QStringLiteral("abc")), 922331);
    EXPECT_EQ(cloud::groupNoticeId(QStringLiteral("grp_123")), 59839);
    // Covers one letter, text outside ASCII with a surrogate pair, and a long id. Asking twice
    // must give the same number.
    for (const QString& id : {QStringLiteral("g"), QStringLiteral("\u00e9\U0001F600"),
                              QString(300, QLatin1Char('z'))}) {
        const int n = cloud::groupNoticeId(id);
        EXPECT_EQ(n, cloud::groupNoticeId(id));
        EXPECT_GE(n, 2000);
        EXPECT_LE(n, 1001999);
    }
}

// A row without a title expects no notice at all, and its payload is then not compared.
struct NoticeCase {
    const char* name;
    const char* data;
    std::optional<QString> title;  // none: no notice
    std::string payload;
};

class GroupNoticeOf : public testing::TestWithParam<NoticeCase> {};

TEST_P(GroupNoticeOf, MakesTheTitleAndPayload) {
    const Json data = Json::parse(GetParam().data);
    const auto notice = cloud::groupNoticeOf(data, *l10n::current());
    if (!GetParam().title) {
        EXPECT_FALSE(notice);
        return;
    }
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, *GetParam().title);
    EXPECT_EQ(notice->payload, GetParam().payload);
    // The id comes from the group alone, so a request and a join notice for one group share it,
    // whatever their titles.
    EXPECT_EQ(notice->id, cloud::groupNoticeId(QString::fromStdString(data.at("group"))));
}

// The count may come as text or as a number. From 2 up the title gives the number and ignores who
// asks, so "3" with Ada reads "3 people". With a count of 1 the trimmed name is used. A missing or
// unreadable count with no usable name gives "Someone". The group's name goes into the title
// unchanged, markup included, and the payload joins type and group with a colon, leaving a slash
// in the group as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupNoticeOf,
    testing::Values(
        NoticeCase{"ManyAsk",
                   R"({"type":"group-request","group":"g1","name":"Chem","count":"3","who":"Ada"})",
                   QStringLiteral("3 people ask to join Chem"), "group-request:g1"},
        NoticeCase{"CountAsNumber",
                   R"({"type":"group-request","group":"g1","name":"Chem","count":2})",
                   QStringLiteral("2 people ask to join Chem"), "group-request:g1"},
        NoticeCase{
            "OneNamed",
            R"({"type":"group-request","group":"g1","name":"Chem","count":"1","who":" Ada "})",
            QStringLiteral("Ada asks to join Chem"), "group-request:g1"},
        NoticeCase{"BlankWhoWithoutCount",
                   R"({"type":"group-request","group":"g1","name":"Chem","who":"  "})",
                   QStringLiteral("Someone asks to join Chem"), "group-request:g1"},
        NoticeCase{"UnreadableCount",
                   R"({"type":"group-request","group":"g1","name":"Chem","count":"many"})",
                   QStringLiteral("Someone asks to join Chem"), "group-request:g1"},
        NoticeCase{"Joined", R"({"type":"group-joined","group":"g/2","name":"<b>Bio</b>"})",
                   QStringLiteral("You\u2019re in <b>Bio</b>"), "group-joined:g/2"},
        NoticeCase{"NoGroup", R"({"type":"group-joined","name":"Bio"})", std::nullopt, ""},
        NoticeCase{"EmptyName", R"({"type":"group-joined","group":"g","name":""})", std::nullopt,
                   ""},
        NoticeCase{"OtherType", R"({"type":"alarm","group":"g","name":"Bio"})", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The type is compared with regard to case. Data without a type, or data that is no object at all,
// answers false and does not throw.
TEST(GroupPush, OnlyGroupTypesAreGroupPushes) {
    EXPECT_TRUE(cloud::isGroupPush(Json{{"type", "group-request"}}));
    EXPECT_TRUE(cloud::isGroupPush(Json{{"type", "group-joined"}}));
    EXPECT_FALSE(cloud::isGroupPush(Json{{"type", "Group-joined"}}));
    EXPECT_FALSE(cloud::isGroupPush(Json{{"backup", "k"}}));
    EXPECT_FALSE(cloud::isGroupPush(Json::array()));
}

TEST(GroupPush, ShowsTheNoticeThroughTheDesktopNotifications) {
    // Each object here is built from those above it, and locals are destroyed in reverse order, so
    // the later ones go first. Keep this order when adding another.
    platform::FakeClock clock{1000};
    platform::FakeTimers timers{clock};
    platform::FakeNotificationBus bus;
    platform::NotificationService service{bus, timers, clock};
    run::LocalAlarms alarms{[] { return false; }, [] { return false; }, [] { return false; },
                            service, nullptr};
    const Json data{{"type", "group-joined"}, {"group", "g1"}, {"name", "Chem"}};
    EXPECT_TRUE(cloud::showGroupPush(data, &alarms));
    // Finds the notification by its title; 0 stands for none. The same data without a name makes
    // no notice, so the next call answers false.
    const auto id = bus.idOf(QStringLiteral("You\u2019re in Chem"));
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(cloud::showGroupPush(Json{{"type", "group-joined"}, {"group", "g1"}}, &alarms));
    EXPECT_FALSE(cloud::showGroupPush(data, nullptr)) << "no background handler in this build";
}

// ---- Registration ----

class FakeTokens final : public cloud::PushTokens {
public:
    QCoro::Task<std::optional<std::string>> token() override {
        std::optional<std::string> out = current;
        co_return out;
    }
    void onRefreshed(std::function<void(std::string)> handler) override {
        handlers.push_back(std::move(handler));
    }
    QCoro::Task<> remove() override {
        ++removed;
        co_return;
    }
    // What token() hands out. The default lets a test register without further setup, and an empty
    // optional would stand for a source that has no token.
    std::optional<std::string> current = "tok-1";
    std::vector<std::function<void(std::string)>> handlers;
    int removed = 0;
};

class PushRegistrationTest : public SyncFixture {
protected:
    // Adds the fake source when a test has set one. Otherwise the provider keeps its own value,
    // which the test without a token source relies on.
    std::vector<platform::Override> baseOverrides() override {
        auto out = SyncFixture::baseOverrides();
        if (tokens) out.push_back(cloud::pushTokensProvider.overrideWithValue(tokens));
        return out;
    }
    // To be set before the first call of container(), because baseOverrides looks at it when the
    // overrides are gathered.
    std::shared_ptr<FakeTokens> tokens;
};

TEST_F(PushRegistrationTest, WithoutATokenSourceNothingIsSent) {
    const size_t before = server.requests().size();
    cloud::PushRegistration registration(container());
    wait(registration.registerDevice());
    wait(registration.signedOut());
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(PushRegistrationTest, WithATokenSourceTheTokenAndZoneGoUpOnce) {
    tokens = std::make_shared<FakeTokens>();
    cloud::PushRegistration registration(container());
    wait(registration.registerDevice());
    // Registering again sends the token again, which makes two PUTs, but it must not add a second
    // refresh handler, or one refreshed token would be handled twice.
    wait(registration.registerDevice());
    EXPECT_EQ(tokens->handlers.size(), 1u) << "refreshes are followed once";
    std::vector<apitest::RecordedRequest> puts;
    for (const auto& request : server.requests())
        if (request.method == "PUT" && request.path.endsWith("/push")) puts.push_back(request);
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[0].json(), (Json{{"token", "tok-1"}}));
    EXPECT_TRUE(server.requestsTo("PATCH", "/me").at(0).json().contains("timeZone"));
    wait(registration.signedOut());
    EXPECT_EQ(tokens->removed, 1);
}

TEST_F(PushRegistrationTest, SigningInRegistersTheTokenAndSigningOutDropsIt) {
    tokens = std::make_shared<FakeTokens>();
    // Starts signed out, so that the registration seen below comes from the sign-in. The test
    // makes no PushRegistration itself.
    signedIn = false;
    auto& accounts = container().read(cloud::accountProvider.notifier());
    const std::string link = server.model().issueEmailToken("ada@example.com");
    platform::waitTask(accounts.verifyEmail(QString::fromStdString(link)));
    auto pushPuts = [&] {
        size_t n = 0;
        for (const auto& request : server.requests())
            if (request.method == "PUT" && request.path.endsWith("/push")) ++n;
        return n;
    };
    // Registration may still be running when verifyEmail has finished, so the test waits for its
    // request to arrive. If none comes, the count check below reports it.
    apitest::spinUntil([&] { return pushPuts() > 0; });
    EXPECT_EQ(pushPuts(), 1u);
    EXPECT_EQ(tokens->handlers.size(), 1u);

    platform::waitTask(accounts.signOut());
    // Dropping the token is waited for in the same way, and the check after it makes sure that it
    // happened exactly once.
    apitest::spinUntil([&] { return tokens->removed > 0; });
    EXPECT_EQ(tokens->removed, 1);
}

}  // namespace
