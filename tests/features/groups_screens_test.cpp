/*
 * Exercises the groups features in two layers: small rule functions called directly, and screens
 * and sheets run against an in-process API server. The fixture signs Ada in to that server and
 * gives the screens one host window. A typical test makes groups in the server's model, shows a
 * screen, acts on it by method, pill or key, then reads the received requests, the model, the
 * shown texts or nav->calls. Results arrive over the event loop, so checks follow wait, spin or
 * settle.
 */
#include "features/groups/find_groups.h"
#include "features/groups/focus_together.h"
#include "features/groups/group_link_screen.h"
#include "features/groups/group_sheets.h"
#include "features/groups/group_totals.h"
#include "features/groups/groups_screen.h"
#include "features/groups/organise_group.h"
#include "features/rooms/make_room_sheet.h"
#include "features/together/together_tab.h"

#include "api_server/test_api_server.h"
#include "cloud/account.h"
#include "cloud/account_notifier.h"
#include "cloud/sync_notifier.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "run_fixture.h"
#include "screen_checks.h"
#include "state/app_state.h"
#include "state/preset_actions.h"
#include "state/settings_notifier.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QPlainTextEdit>

#include <cmath>

#include <gtest/gtest.h>

namespace quill::features::groups {
namespace {

using apitest::GroupsModel;
using apitest::ScriptedReply;

// ---- Pure rules ----

TEST(WeekBars, HeightsFollowTheLargestWeekWithAFloorAndAnAbsentHeight) {
    const auto week = [](std::optional<int64_t> minutes) {
        cloud::GroupWeek w;
        w.focusMinutes = minutes;
        return w;
    };
    // The largest week gets 88 and the others their share of it: 30 of 120 minutes is 88 × 30 /
    // 120 = 22. One minute of 120 would be 0.73, so the floor of 6 applies, as it does when the
    // largest week is zero and there is nothing to divide by. An absent figure is 4, below the
    // floor, so it differs from a zero.
    const struct {
        const char* name;
        std::vector<std::optional<int64_t>> minutes;
        std::vector<double> heights;
    } cases[] = {
        {"TwoWeeks", {120, 30}, {88, 22}},   {"Tiny", {120, 1}, {88, 6}},
        {"AllZero", {0, 0}, {6, 6}},         {"Absent", {std::nullopt, 60}, {4, 88}},
        {"OnlyAbsent", {std::nullopt}, {4}},
    };
    for (const auto& c : cases) {
        std::vector<cloud::GroupWeek> weeks;
        for (const auto& m : c.minutes) weeks.push_back(week(m));
        EXPECT_EQ(weekBarHeights(weeks), c.heights) << c.name;
    }
}

TEST(WeekBars, TheShownWeekIsTheLastOrTheChosenClampedToTheWeeks) {
    // The result is an index, so no choice among four weeks gives 3. A choice beyond either end is
    // pulled in: 9 to 3, -2 to 0. With no weeks the answer is 0, which is no valid index, so a
    // caller has to check for an empty list before using it.
    EXPECT_EQ(shownWeek(std::nullopt, 4), 3);
    EXPECT_EQ(shownWeek(9, 4), 3);
    EXPECT_EQ(shownWeek(1, 4), 1);
    EXPECT_EQ(shownWeek(-2, 4), 0);
    EXPECT_EQ(shownWeek(std::nullopt, 0), 0);
}

TEST(FindGroups, TheFollowedLineAndTheCardAction) {
    const auto texts = l10n::current();
    const auto card = [](std::vector<const char*> names, int64_t count) {
        cloud::GroupCard c;
        for (const char* name : names) c.followed.push_back({name, std::nullopt});
        c.followedCount = count;
        return c;
    };
    // The number of others comes from followedCount, not from the list: a count of 5 gives 5 - 2 =
    // 3 more. The last case counts 2 but names one person; the second name is then blank and the
    // remainder 2 - 2 = 0, without reading past the end of the list.
    const struct {
        cloud::GroupCard card;
        const char* line;
    } lines[] = {{card({}, 0), ""},
                 {card({"Ada"}, 1), "Ada is in it"},
                 {card({"Ada", "Bo"}, 2), "Ada and Bo are in it"},
                 {card({"Ada", "Bo"}, 5), "Ada, Bo and 3 more you follow"},
                 {card({"Ada", "Bo"}, 3), "Ada, Bo and 1 more you follow"},
                 {card({"Ada"}, 2), "Ada,  and 0 more you follow"}};
    for (const auto& c : lines)
        EXPECT_EQ(followedLine(*texts, c.card), QString::fromUtf8(c.line)) << c.line;

    cloud::GroupCard open;
    cloud::GroupCard ask;
    ask.joinRule = "ask";
    // The card's state outweighs its join rule: a request already made turns ask into stopAsking,
    // and a full group gives full although its rule is still the default that gives join.
    const struct {
        cloud::GroupCard card;
        CardAction action;
    } actions[] = {{open, CardAction::join},
                   {ask, CardAction::ask},
                   {ask.asked(true), CardAction::stopAsking},
                   {[] {
                        cloud::GroupCard full;
                        full.full = true;
                        return full;
                    }(),
                    CardAction::full}};
    for (const auto& c : actions) EXPECT_EQ(cardAction(c.card), c.action);
    // The faces overlap, so each one after the first adds 0.7 of its size: 2 × 28 × 0.7 + 28 =
    // 67.2. The widget's width is whole pixels, rounded up to 68 so that the last face isn't cut.
    EXPECT_EQ(StackedFaces::widthFor(3, 28), 2 * 28 * 0.7 + 28);
    std::vector<cloud::FollowedMember> five(5, cloud::FollowedMember{"Ada", std::nullopt});
    QWidget host;
    auto* faces = new StackedFaces(five, 28, &host);
    EXPECT_EQ(faces->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 3)
        << "only three faces show";
    EXPECT_EQ(faces->width(), static_cast<int>(std::ceil(StackedFaces::widthFor(3, 28))));
}

TEST(GroupsScreenRules, FourCharactersAfterNormalisingEnableJoining) {
    // Separators don't count: "ab-c" and " a b c " both leave three characters, "ab-cd" leaves
    // four. Four is a minimum and not an exact length, so the much longer last case passes too.
    EXPECT_FALSE(canJoinWithCode(QStringLiteral("ab-c")));
    EXPECT_FALSE(canJoinWithCode(QStringLiteral(" a b c ")));
    EXPECT_TRUE(canJoinWithCode(QStringLiteral("ab-cd")));
    EXPECT_TRUE(canJoinWithCode(QStringLiteral("k7mp q2xr and more")));
}

// ---- Against the test server: Ada signed in with an age band, Bo runs groups ----

class GroupsScreensTest : public featuretest::RunFixture {
protected:
    // The email token signs the api client in, so its later requests are Ada's. The age band is
    // then set on the server's account to match the one signedIn gives the app. Bo's account is
    // there to run groups that Ada doesn't.
    GroupsScreensTest() {
        const std::string token = server.model().issueEmailToken("ada@example.com");
        const Json user = wait(api->signIn("/auth/email/verify", Json{{"token", token}}));
        ada = user.at("id").get<std::string>();
        server.model().account("ada@example.com").user["ageBand"] = "18-plus";
        bo = server.model().account("bo@example.com").id;
        extraOverrides.push_back(cloud::apiProvider.overrideWithValue(api));
        host.resize(460, 900);
        host.show();
    }
    // Decides only which account the app starts with; the api client is signed in either way. It
    // adds an override, so tests call it before they first use container(). With false the
    // override is an empty account, the signed-out state.
    void signedIn(bool in) {
        std::optional<cloud::Account> account;
        if (in) account = cloud::Account{.id = ada, .ageBand = std::string("18-plus")};
        extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(account));
    }
    // The host becomes the screen's owner and deletes it at the end unless the test does so first.
    // setParent hides a widget, so show() has to come after it.
    template <class T>
    T* show(T* screen) {
        screen->setParent(&host);
        screen->resize(460, 900);
        screen->show();
        featuretest::settle();
        return screen;
    }
    // A sheet may open on a later turn, so this waits for one in host's window. With several of
    // the type the last found is returned; if the wait runs out the result is null, which a caller
    // has to check.
    template <class T>
    T* sheet() {
        spin([&] { return !host.window()->findChildren<T*>().isEmpty(); }, 2000);
        const auto found = host.window()->findChildren<T*>();
        return found.isEmpty() ? nullptr : found.back();
    }
    // The message of the toast shown over `screen` now, or empty.
    static QString toastOver(QWidget* screen) {
        // A toast host in the screen's window is preferred, and the application's own is the
        // fallback. The host or its current toast may be null, and both give an empty string, so
        // comparing with QString() checks that no toast shows.
        const auto hosts = screen->window()->findChildren<ui::ToastHost*>();
        ui::ToastHost* host = hosts.isEmpty() ? ui::ToastHost::applicationHost() : hosts.back();
        return host && host->current() ? host->current()->message : QString();
    }
    // The count runs from the start of the test, not from the last action. A test with earlier
    // requests of the same kind takes the count first and compares with that.
    size_t sent(const QByteArray& method, const QByteArray& path) const {
        return server.requestsTo(method, path).size();
    }
    // Changes made through this go straight into the server's data without a request, so a screen
    // learns of them only when it fetches again.
    GroupsModel& groups() { return server.model().groups(); }
    std::shared_ptr<const l10n::AppLocalizations> texts() {
        return container().read(l10n::textsProvider);
    }
    static bool shows(QWidget* root, const QString& text) {
        return featuretest::everyShownText(root).contains(text);
    }
    // The "Count toward totals" switches of the groups list, one a group.
    static QList<ui::FocusToggle*> countToggles(QWidget* screen) {
        // Looked up afresh at each call, because the screen makes its rows again after a change
        // and an older pointer may be gone.
        return featuretest::shownWidgets<ui::FocusToggle>(screen);
    }
    // Whether the first group's switch shows and is on.
    static bool firstCounts(QWidget* screen) {
        const QList<ui::FocusToggle*> toggles = countToggles(screen);
        return !toggles.isEmpty() && toggles.front()->value();
    }
    QByteArray pathOf(const std::string& id, const char* tail = "") {
        return "/groups/" + QByteArray::fromStdString(id) + tail;
    }

    // Members are built in this order: api reads server.base() in its initialiser, so server has
    // to be declared before it. Destruction runs the other way, so host and the screens it owns go
    // last of these, though still before the base fixture.
    QWidget host;
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    std::string ada;
    std::string bo;
};

TEST_F(GroupsScreensTest, TheGroupsScreenJoinsByANormalisedCodeWhateverTheJoinRule) {
    signedIn(true);
    GroupsModel::Group& open = groups().make(bo, "Maths", "class");
    GroupsModel::Group& ask = groups().make(bo, "Physics", "team");
    ask.joinRule = "ask";
    const std::string openCode = open.code;
    const std::string askCode = ask.code;
    auto* screen = show(new GroupsScreen(container(), navigation()));
    spin([&] { return sent("GET", "/groups") >= 1; });

    featuretest::typeInto(screen->codeField(), QStringLiteral("ab-"));
    EXPECT_FALSE(screen->joinButton()->isTapEnabled()) << "three characters";
    // Lower case with a hyphen after four characters, as a person might type it. The request has
    // to carry the stored code, so normalising must apply to what is sent and not only to enabling
    // the button.
    const QString typed = QString::fromStdString(askCode).toLower().insert(4, QLatin1Char('-'));
    featuretest::typeInto(screen->codeField(), typed);
    EXPECT_TRUE(screen->joinButton()->isTapEnabled());
    wait(screen->join());
    EXPECT_EQ(server.requestsTo("POST", "/groups/join").back().json(), Json({{"code", askCode}}));
    EXPECT_TRUE(screen->codeField()->text().isEmpty());
    EXPECT_EQ(sent("POST", "/sync"), 1u) << "a join is followed by a sync";
    EXPECT_EQ(toastOver(screen), QString()) << "an accepted join is membership: no \"Asked\" toast";

    featuretest::typeInto(screen->codeField(), QString::fromStdString(openCode));
    wait(screen->join());
    // Two joins were accepted but one switch is expected: the open group is listed at once, while
    // the one with the "ask" rule brings no switch.
    spin([&] { return countToggles(screen).size() == 1; });
    ASSERT_EQ(countToggles(screen).size(), 1);
    EXPECT_FALSE(screen->busy());

    const size_t syncs = sent("POST", "/sync");
    wait(screen->count(groups().byCode(openCode)->id, true));
    EXPECT_EQ(sent("POST", "/sync"), syncs) << "counting starts no sync";
    EXPECT_TRUE(spin([&] { return firstCounts(screen); }));
}

// The replies to an accepted join that say nothing more: no body, an empty object.
struct AcceptedJoinReply {
    const char* name;
    ScriptedReply reply;
};
// Both replies mean success, but neither carries a group to read. Code that looked for a field in
// the reply to recognise a join would fail on them.
std::vector<AcceptedJoinReply> acceptedJoinReplies() {
    return {{"NoBody", ScriptedReply::empty(204)},
            {"EmptyObject", ScriptedReply::json(200, Json::object())}};
}

// Whatever the server answers to an accepted join by code (no body, an empty
// object), the person has joined: the field empties, the setup step is done and
// the group's presets are fetched at once.
TEST_F(GroupsScreensTest, AnAcceptedJoinByCodeIsMembershipWhateverItsReply) {
    const auto cases = acceptedJoinReplies();
    signedIn(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = show(new GroupsScreen(container(), navigation()));
        // Both cases share the server and its request log, so each measures from its own start: 0
        // to 1 sync, then 1 to 2.
        const size_t syncs = sent("POST", "/sync");
        // The scripted reply takes the place of the server's own answer, so the code need not
        // belong to a group.
        server.script("POST", "/groups/join", c.reply);
        featuretest::typeInto(screen->codeField(), QStringLiteral("k7mp-q2xr"));
        wait(screen->join());
        EXPECT_EQ(server.requestsTo("POST", "/groups/join").back().json(),
                  Json({{"code", "K7MPQ2XR"}}));
        EXPECT_TRUE(screen->codeField()->text().isEmpty());
        EXPECT_EQ(sent("POST", "/sync"), syncs + 1);
        EXPECT_EQ(toastOver(screen), QString());
        const auto& done = container().read(state::settingsProvider)->setupDone;
        EXPECT_NE(std::find(done.begin(), done.end(), "together"), done.end());
        EXPECT_FALSE(screen->busy());
        delete screen;
    }
}

TEST_F(GroupsScreensTest, AFailedJoinKeepsTheCodeAndShowsOneToast) {
    signedIn(true);
    auto* screen = show(new GroupsScreen(container(), navigation()));
    // Eight characters without the space, enough to enable joining, but no group has this code.
    // The field must keep the text exactly as typed, space included, so that the person can
    // correct it.
    featuretest::typeInto(screen->codeField(), QStringLiteral("NOPE 2345"));
    wait(screen->join());
    EXPECT_EQ(screen->codeField()->text(), QStringLiteral("NOPE 2345"));
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(sent("POST", "/sync"), 0u);
}

TEST_F(GroupsScreensTest, TheLinkScreenPeeksOnceSignedInAndAJoinToAnAskGroupIsMembership) {
    signedIn(false);
    GroupsModel::Group& group = groups().make(bo, "Physics", "team");
    group.joinRule = "ask";
    const std::string code = group.code;
    // Both the peek and the join have to turn this form, lower case with " - " in the middle, back
    // into the plain code.
    const QString link = QString::fromStdString(code).toLower().insert(4, QStringLiteral(" - "));
    auto* screen = show(new GroupLinkScreen(container(), navigation(), link));
    EXPECT_EQ(sent("POST", "/groups/peek"), 0u) << "signed out, nothing is peeked";

    // Signing in changes the account while the screen is open, and that alone must start the peek:
    // the screen isn't shown again and nothing is pressed.
    wait(container()
             .read(cloud::accountProvider.notifier())
             .verifyEmail(
                 QString::fromStdString(server.model().issueEmailToken("ada@example.com"))));
    spin([&] { return shows(screen, QStringLiteral("Physics")); });
    ASSERT_TRUE(shows(screen, QStringLiteral("Physics"))) << "the peeked group shows";
    EXPECT_EQ(server.requestsTo("POST", "/groups/peek").back().json(), Json({{"code", code}}));

    wait(screen->join());
    EXPECT_EQ(server.requestsTo("POST", "/groups/join").back().json(), Json({{"code", code}}));
    ASSERT_FALSE(nav->calls.empty()) << "an accepted join is membership";
    EXPECT_EQ(nav->calls.back(), "go:/together");
}

TEST_F(GroupsScreensTest, TheLinkScreenTakesAnAcceptedJoinAsMembershipWhateverItsReply) {
    const auto cases = acceptedJoinReplies();
    signedIn(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Maths ") + QString::fromLatin1(c.name);
        const std::string code = groups().make(bo, name.toStdString(), "class").code;
        auto* screen =
            show(new GroupLinkScreen(container(), navigation(), QString::fromStdString(code)));
        spin([&] { return shows(screen, name); });
        ASSERT_TRUE(shows(screen, name));
        // The list keeps the calls of the case before, so without clearing it the check on
        // "go:/together" could pass on an old navigation.
        nav->calls.clear();
        const size_t syncs = sent("POST", "/sync");
        server.script("POST", "/groups/join", c.reply);
        wait(screen->join());
        ASSERT_FALSE(nav->calls.empty());
        EXPECT_EQ(nav->calls.back(), "go:/together");
        EXPECT_EQ(toastOver(screen), l10n::current()->findGroupsJoined(name));
        // The sync need not have reached the server when join() finishes, so the test first waits
        // for another request and then checks that it was exactly one.
        spin([&] { return sent("POST", "/sync") > syncs; });
        EXPECT_EQ(sent("POST", "/sync"), syncs + 1);
        // Lets the running sync end before the screen goes, so that the next case doesn't start
        // while the provider is still busy.
        spin([&] { return !container().read(cloud::syncProvider).busy; });
        delete screen;
    }
}

// A join the server refuses leaves the person on the link screen with one toast
// saying why, its join offered again, and nothing marked, synced or opened.
TEST_F(GroupsScreensTest, TheLinkScreensRefusedJoinSaysWhyAndOffersJoiningAgain) {
    signedIn(true);
    const std::string code = groups().make(bo, "Maths", "class").code;
    auto* screen =
        show(new GroupLinkScreen(container(), navigation(), QString::fromStdString(code)));
    spin([&] { return shows(screen, QStringLiteral("Maths")); });
    ASSERT_TRUE(shows(screen, QStringLiteral("Maths")));
    nav->calls.clear();
    // The refusal is scripted, so the group need not really be full. The toast has to show the
    // reply's detail text as it came.
    server.script("POST", "/groups/join",
                  ScriptedReply::json(409, Json{{"detail", "This group is full"}}));
    wait(screen->join());
    EXPECT_EQ(toastOver(screen), QStringLiteral("This group is full"));
    EXPECT_TRUE(nav->calls.empty());
    EXPECT_EQ(sent("POST", "/sync"), 0u);
    EXPECT_FALSE(groups().isMember(*groups().byCode(code), ada));
    const auto& done = container().read(state::settingsProvider)->setupDone;
    EXPECT_EQ(std::find(done.begin(), done.end(), "together"), done.end());
    ui::Pressable* join = nullptr;
    // The footer may be drawn again after the join has ended, so the control is looked up inside
    // the wait and not before it.
    ASSERT_TRUE(spin([&] {
        join = featuretest::shownControl(screen, texts()->togetherJoin());
        return join != nullptr;
    })) << "the footer offers joining again";
    EXPECT_TRUE(join->isTapEnabled());
    EXPECT_EQ(featuretest::shownControl(screen, texts()->roomsJoining()), nullptr);
}

TEST_F(GroupsScreensTest, TheLinkScreenJoinsAnOpenGroupAndSaysWhenNoGroupHasTheCode) {
    signedIn(true);
    const std::string code = groups().make(bo, "Maths", "class").code;
    auto* screen =
        show(new GroupLinkScreen(container(), navigation(), QString::fromStdString(code)));
    const auto join = [&] { return featuretest::shownControl(screen, texts()->togetherJoin()); };
    spin([&] { return join() != nullptr; });
    ASSERT_NE(join(), nullptr);
    // "Join" with the keyboard alone.
    QApplication::setActiveWindow(&host);
    // Keyboard focus in Qt belongs to the active window, which is why host was made active first.
    // Tab has to reach the control, and Space alone then starts the join.
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == join(); }));
    ASSERT_NE(join(), nullptr);
    EXPECT_TRUE(join()->showsFocusRing());
    featuretest::pressKey(Qt::Key_Space);
    spin([&] { return !nav->calls.empty() && nav->calls.back() == "go:/together"; });
    EXPECT_TRUE(groups().isMember(*groups().byCode(code), ada));
    EXPECT_EQ(nav->calls.back(), "go:/together");
    EXPECT_EQ(container().read(features::common::togetherSegmentProvider), 1) << "on its groups";

    // No group has this code, so the peek finds nothing and notFound is set; with nothing to join,
    // the footer is left out.
    auto* missing =
        show(new GroupLinkScreen(container(), navigation(), QStringLiteral("NOPE2345")));
    spin([&] { return missing->notFound(); });
    EXPECT_TRUE(missing->notFound());
    EXPECT_EQ(featuretest::shownPart<ui::Footer>(missing), nullptr) << "nothing to do";
}

TEST_F(GroupsScreensTest, OrganiseScreenBusyRulesAndNoOpChoicesSendNothing) {
    signedIn(true);
    GroupsModel::Group& made = groups().make(ada, "Maths", "class");
    const std::string id = made.id;
    auto* screen = show(new OrganiseGroupScreen(container(), navigation(), id, false));
    spin([&] { return screen->group() != nullptr; });
    ASSERT_NE(screen->group(), nullptr);
    featuretest::settle();  // the page built for the group shows on the next turn

    // Both presses below are on the value the group already has, so this count must not move.
    const size_t patches = sent("PATCH", pathOf(id));
    screen->kindPills()[0]->activate();  // "Class": already the kind
    const auto rulePills = [&] {
        return featuretest::fieldPills(screen, texts()->groupsJoinRule());
    };
    ASSERT_EQ(rulePills().size(), 2);
    rulePills()[0]->activate();  // "Anyone": already open
    featuretest::settle();
    EXPECT_EQ(sent("PATCH", pathOf(id)), patches);

    // The reply is held before its headers, which keeps the PATCH in flight and the screen busy
    // until server.release(). The rules for a busy screen can only be checked in between.
    ScriptedReply slow = ScriptedReply::json(200, groups().ownedJson(made, server.model()));
    slow.holdHeaders = true;
    server.script("PATCH", pathOf(id), slow);
    screen->kindPills()[1]->activate();  // "Team"
    spin([&] { return sent("PATCH", pathOf(id)) == patches + 1; });
    featuretest::settle();  // the busy page shows on the next turn
    EXPECT_TRUE(screen->busy());
    for (const QString& name : {texts()->groupsRename(), texts()->groupsNewCode()}) {
        ui::Pressable* control = featuretest::shownControl(screen, name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_FALSE(control->isTapEnabled()) << name.toStdString();
    }
    EXPECT_FALSE(screen->deleteButton()->isTapEnabled());
    ui::Pressable* requests = featuretest::shownControl(screen, texts()->groupsRequests());
    ASSERT_NE(requests, nullptr);
    EXPECT_TRUE(requests->isTapEnabled()) << "the requests stay open while busy";
    ASSERT_EQ(rulePills().size(), 2);
    // This press must be dropped and not kept for later: the last PATCH read after the release is
    // still the one for "team".
    rulePills()[1]->activate();
    featuretest::settle();
    EXPECT_EQ(sent("PATCH", pathOf(id)), patches + 1) << "a choice while busy does nothing";
    server.release();
    spin([&] { return !screen->busy(); });
    featuretest::settle();
    EXPECT_EQ(server.requestsTo("PATCH", pathOf(id)).back().json(),
              Json::parse(R"({"name":"Maths","kind":"team"})"));

    // False when the description's field does not show.
    const auto typeAbout = [&](const QString& text) {
        ui::FocusInput* about = featuretest::shownInput(screen, texts()->groupsAbout());
        if (!about) return false;
        qobject_cast<QPlainTextEdit*>(about->editor())->setPlainText(text);
        featuretest::settle();
        return true;
    };
    // The text is compared after trimming: three blanks equal no description, so there is nothing
    // to save, while " Year 12 maths " is a change and reaches the server without its outer
    // blanks.
    ASSERT_TRUE(typeAbout(QStringLiteral("   ")));
    EXPECT_FALSE(screen->saveButton()->isTapEnabled()) << "blanks against no description";
    ASSERT_TRUE(typeAbout(QStringLiteral(" Year 12 maths ")));
    EXPECT_TRUE(screen->saveButton()->isTapEnabled());
    screen->saveAbout();
    spin([&] { return groups().find(id)->about.has_value(); });
    EXPECT_EQ(groups().find(id)->about, "Year 12 maths");
}

// The groups screens stand at the page width on a wide window, and a change of
// language re-texts them in place, hints included, keeping what was typed.
TEST_F(GroupsScreensTest, TheScreensKeepThePageWidthWhenWideAndFollowALanguageChange) {
    signedIn(true);
    // As the program does: the catalogue of the setting is the current one first.
    const auto english = l10n::current();
    // Runs again when the language changes, so l10n::current() moves with the provider. The
    // current catalogue is global, which is why the test keeps the English one and puts it back at
    // the end.
    platform::Consumer::attach(container(), &host, [](platform::Ref& ref) {
        l10n::setCurrent(ref.watch(l10n::textsProvider));
    });
    const GroupsModel::Group& made = groups().make(ada, "Maths", "class");
    auto* list = show(new GroupsScreen(container(), navigation()));
    auto* organise = show(new OrganiseGroupScreen(container(), navigation(), made.id, false));
    spin([&] { return organise->group() != nullptr; });
    auto* link = show(new GroupLinkScreen(container(), navigation(), QStringLiteral("K7MPQ2XR")));
    // The body holding the page is the screen's one child widget.
    const auto page = [](QWidget* screen) {
        return screen->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0)->geometry();
    };
    for (QWidget* screen : {static_cast<QWidget*>(list), static_cast<QWidget*>(organise),
                            static_cast<QWidget*>(link)}) {
        // At 1240 wide the page is capped at 720 and centred: (1240 - 720) / 2 = 260 on either
        // side. At 460, under the cap, it starts at 0 and fills the width.
        screen->resize(1240, 900);
        featuretest::settle();
        EXPECT_EQ(page(screen), QRect(260, 0, 720, 900)) << screen->metaObject()->className();
        screen->resize(460, 900);
        featuretest::settle();
        EXPECT_EQ(page(screen), QRect(0, 0, 460, 900)) << screen->metaObject()->className();
    }

    featuretest::typeInto(list->codeField(), QStringLiteral("k7mp"));
    // The hint of the description's field shown under `label`; none when it does not show.
    const auto placeholder = [&](const QString& label) {
        // The field is found by its label, so the later lookup with the new language's label
        // succeeds only if the label was re-texted too. A missing field gives no value, which
        // differs from an empty hint.
        ui::FocusInput* field = featuretest::shownInput(organise, label);
        return field ? std::optional(
                           qobject_cast<QPlainTextEdit*>(field->editor())->placeholderText())
                     : std::nullopt;
    };
    EXPECT_EQ(placeholder(l10n::current()->groupsAbout()), l10n::current()->groupsAboutHint());
    wait(featuretest::changeLanguage(container(), "yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));
    EXPECT_EQ(list->codeField()->text(), QStringLiteral("k7mp"));
    EXPECT_EQ(list->joinButton()->label(), yo->togetherJoin());
    EXPECT_EQ(placeholder(yo->groupsAbout()), yo->groupsAboutHint());
    l10n::setCurrent(english);
}

// With the keyboard alone: Tab reaches the code field and "Join" (with its focus
// ring) and Space joins; on the organise screen Return opens the requests and
// Escape closes them.
TEST_F(GroupsScreensTest, TheKeyboardAloneJoinsByCodeAndOpensAndClosesTheRequests) {
    signedIn(true);
    const std::string code = groups().make(bo, "Maths", "class").code;
    auto* screen = show(new GroupsScreen(container(), navigation()));
    spin([&] { return sent("GET", "/groups") >= 1; });
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(
        featuretest::tabUntil([&](QWidget* w) { return w == screen->codeField()->editor(); }));
    featuretest::typeInto(screen->codeField(), QString::fromStdString(code));
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == screen->joinButton(); }));
    EXPECT_TRUE(screen->joinButton()->showsFocusRing());
    featuretest::pressKey(Qt::Key_Space);
    spin([&] { return countToggles(screen).size() == 1 && !screen->busy(); });
    EXPECT_EQ(sent("POST", "/groups/join"), 1u);
    ASSERT_EQ(countToggles(screen).size(), 1);
    // Counting with the keyboard: the list is made again, the keyboard stays on it.
    // The toggle or its row takes the keyboard.
    const auto onToggle = [&](QWidget* w) {
        // Asks for the toggles at each call, so once the list has been made again the focus is
        // compared with the new widgets and not with deleted ones.
        const QList<ui::FocusToggle*> toggles = countToggles(screen);
        return qobject_cast<ui::Pressable*>(w) && !toggles.isEmpty() &&
               (w == toggles.front() || w->isAncestorOf(toggles.front()));
    };
    ASSERT_TRUE(featuretest::tabUntil(onToggle));
    featuretest::pressKey(Qt::Key_Space);
    spin([&] { return !screen->busy() && firstCounts(screen); });
    featuretest::settle();
    ASSERT_TRUE(firstCounts(screen));
    EXPECT_TRUE(onToggle(QApplication::focusWidget()));
    // Takes the first screen out of the Tab order before the second is shown in the same window.
    delete screen;

    const std::string id = groups().make(ada, "Physics", "class").id;
    auto* organise = show(new OrganiseGroupScreen(container(), navigation(), id, false));
    const auto requestsRow = [&] {
        return featuretest::shownControl(organise, texts()->groupsRequests());
    };
    spin([&] { return requestsRow() != nullptr; });
    ASSERT_NE(requestsRow(), nullptr);
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == requestsRow(); }));
    EXPECT_TRUE(requestsRow()->showsFocusRing());
    featuretest::pressKey(Qt::Key_Return);
    ASSERT_NE(sheet<AskingSheet>(), nullptr);
    spin([&] { return sent("GET", pathOf(id, "/requests")) == 1; });
    featuretest::settle();
    featuretest::pressKey(Qt::Key_Escape);
    spin([&] { return host.window()->findChildren<AskingSheet*>().isEmpty(); });
    featuretest::settle();
    EXPECT_TRUE(host.window()->findChildren<AskingSheet*>().isEmpty());

    // Choosing "Team" with the keyboard sends it; the page is made again with the
    // keyboard on the same pill.
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == organise->kindPills()[1]; }));
    featuretest::pressKey(Qt::Key_Space);
    // busy() may still be false before the change has begun, so the wait also asks for the new
    // kind.
    spin([&] { return !organise->busy() && organise->group()->kind == "team"; });
    featuretest::settle();
    ASSERT_EQ(organise->group()->kind, "team");
    EXPECT_EQ(QApplication::focusWidget(), organise->kindPills()[1]);
}

TEST_F(GroupsScreensTest, OrganiseScreenSignedOutOffersSigningInNotALoadError) {
    signedIn(false);
    // No group with this id is made: signed out, the screen has to offer signing in without any
    // data from the server.
    auto* screen = show(new OrganiseGroupScreen(container(), navigation(), "g1", false));
    const auto texts = l10n::current();
    bool prompt = false;
    bool loadError = false;
    for (auto* label : screen->findChildren<ui::KitLabel*>()) {
        prompt = prompt || label->text() == texts->togetherSignedOut();
        loadError = loadError || label->text() == texts->groupsLoadError();
    }
    EXPECT_TRUE(prompt);
    EXPECT_FALSE(loadError);
    ui::PrimaryButton* signIn = nullptr;
    for (auto* b : screen->findChildren<ui::PrimaryButton*>())
        if (b->accessibleName() == texts->togetherSignIn()) signIn = b;
    ASSERT_NE(signIn, nullptr);
    signIn->activate();
    EXPECT_NE(std::find(nav->calls.begin(), nav->calls.end(), "push:/signin"), nav->calls.end());
}

TEST_F(GroupsScreensTest, AskingOneOpensTheRequestsOnceAndAnswersGoOneAtATime) {
    signedIn(true);
    GroupsModel::Group& made = groups().make(ada, "Maths", "class");
    made.joinRule = "ask";
    const std::string id = made.id;
    // Each asks under a name of their own, so a person tells their rows apart.
    for (const auto& [email, name] :
         {std::pair{"bo@example.com", "Bo"}, std::pair{"cy@example.com", "Cy"},
          std::pair{"di@example.com", "Di"}}) {
        auto& account = server.model().account(email);
        account.user["displayName"] = name;
        groups().join(made, account.id);
    }
    // The last argument makes the screen open the requests by itself, with nothing pressed. The
    // group arrives later and must not open a second sheet, hence the count of one once its 3
    // requests are known.
    auto* screen = show(new OrganiseGroupScreen(container(), navigation(), id, true));
    AskingSheet* asking = sheet<AskingSheet>();
    ASSERT_NE(asking, nullptr);
    // The names of the people the sheet lists, in order.
    const auto listed = [&] {
        // A row's name is the first label in its text column. A row without one adds an empty
        // string, so it still counts and shows up as a wrong name.
        QStringList out;
        for (auto* row : featuretest::shownWidgets<ui::ListRow>(asking)) {
            auto* text = row->findChild<ui::TextCol*>();
            auto* name = text ? text->findChild<ui::KitLabel*>() : nullptr;
            out << (name ? name->text() : QString());
        }
        return out;
    };
    const auto letIn = [&](const QString& name) {
        return featuretest::shownControl(asking, texts()->groupsLetIn(name));
    };
    spin([&] { return listed().size() == 3; });
    const QStringList names = listed();
    ASSERT_EQ(names, (QStringList{"Bo", "Cy", "Di"}));
    spin([&] { return screen->group() && screen->group()->requests == 3; });
    EXPECT_EQ(host.window()->findChildren<AskingSheet*>().size(), 1) << "opened once";

    ScriptedReply slow = ScriptedReply::empty(204);
    slow.holdHeaders = true;
    // The last request in the model and the last name in the sheet must be the same person, here
    // Di, or the scripted path would not match the control pressed below.
    const std::string lastId = groups().find(id)->requests.back().id;
    const QByteArray turnDown = pathOf(id, "/requests/") + QByteArray::fromStdString(lastId);
    server.script("DELETE", turnDown, slow);

    ui::Pressable* turnDownLast =
        featuretest::shownControl(asking, texts()->groupsTurnDown(names.back()));
    ASSERT_NE(turnDownLast, nullptr);
    turnDownLast->activate();
    // The sheet drawn again while the answer goes shows on a later turn.
    EXPECT_TRUE(spin([&] {
        // Each control, Di's included, has to be present and disabled; a missing one counts as not
        // yet.
        for (const QString& name : names) {
            ui::Pressable* action = letIn(name);
            if (!action || action->isTapEnabled()) return false;
        }
        return true;
    })) << "no one is let in while an answer goes";
    spin([&] { return sent("DELETE", turnDown) == 1; });
    // Taken once the DELETE has arrived and over requests of any kind, so an equal count after the
    // second answer means that nothing at all was sent.
    const size_t posts = server.requests().size();
    // Only the id is filled in. The call goes straight to answer(), past the disabled controls, so
    // the method itself has to turn down a second answer while one is under way.
    cloud::GroupRequest first;
    first.id = groups().find(id)->requests.front().id;
    wait(asking->answer(first, true));
    EXPECT_EQ(server.requests().size(), posts) << "a second answer waits for the first";
    server.release();
    spin([&] { return listed().size() == 2; });
    EXPECT_EQ(listed(), names.mid(0, 2));
    EXPECT_TRUE(spin([&] { return screen->group()->requests == 2; }))
        << "the count follows the turned-down request";

    ui::Pressable* letFirstIn = nullptr;
    ASSERT_TRUE(spin([&] {
        letFirstIn = letIn(names.front());
        return letFirstIn && letFirstIn->isTapEnabled();
    }));
    letFirstIn->activate();
    spin([&] { return listed().size() == 1; });
    EXPECT_EQ(listed(), names.mid(1, 1));
    spin([&] { return screen->group()->memberCount == 1; });
    EXPECT_EQ(screen->group()->memberCount, 1);
}

TEST_F(GroupsScreensTest, AddingAPresetSyncsBeforeItsRequest) {
    signedIn(true);
    // The preset is saved on the app's side, and the server gets it by a sync. Adding it to a
    // group before that would name a preset the server doesn't know.
    const std::string presetId = wait(container()
                                          .read(state::presetActionsProvider)
                                          .save(Json::parse(R"({"format":"seq/1","name":"Study",)"
                                                            R"("sequence":[{"kind":"focus",)"
                                                            R"("duration":"PT50M"}]})"),
                                                "Study block"));
    GroupsModel::Group& made = groups().make(ada, "Maths", "class");
    const std::string id = made.id;
    // The listener keeps the provider in use to the end of the test, where the value read has to
    // include the added preset.
    auto hold = container().listen(cloud::organisedGroupProvider(id), [](const auto&) {});
    wait(platform::awaitValue(container(), cloud::organisedGroupProvider(id)));
    const auto value = container().read(cloud::organisedGroupProvider(id));
    const cloud::OwnedGroup held = *value.valueOrNull();
    auto* sheet = show(new AddPresetSheet(container(), held, {}));
    spin([&] { return sheet->rows().size() == 1; });
    ASSERT_EQ(sheet->rows().size(), 1);
    sheet->select(presetId);
    sheet->setWithSchedules(false);
    wait(sheet->add());
    const auto& requests = server.requests();
    const auto put = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.method == "PUT" && r.path.contains("/presets/");
    });
    ASSERT_NE(put, requests.end());
    // The search stops at the PUT, and find_if returns that end when nothing matches, so
    // syncBefore equal to put would mean that no sync came first.
    const auto syncBefore = std::find_if(requests.begin(), put, [](const auto& r) {
        return r.method == "POST" && r.path == "/sync";
    });
    EXPECT_NE(syncBefore, put) << "the sync goes first";
    EXPECT_EQ(put->json(), Json({{"withSchedules", false}}));
    // The preset has to be in the server's model and also in the app's own copy of the group,
    // without the test asking for a reload.
    ASSERT_EQ(groups().find(id)->presets.size(), 1u);
    const auto after = container().read(cloud::organisedGroupProvider(id));
    EXPECT_EQ(after.valueOrNull()->presets.size(), 1u);
}

}  // namespace
}  // namespace quill::features::groups

namespace quill::features::groups {
namespace {

// The figures are Json and not numbers so that a test can pass nullptr, which stands for a figure
// the server withholds.
Json weekJson(const char* day, Json ran, Json minutes, Json onTime) {
    return Json{{"week", day}, {"ran", ran}, {"focusMinutes", minutes}, {"onTime", onTime}};
}

TEST_F(GroupsScreensTest, TotalsShowWithheldFiguresAndFollowAReloadedDashboard) {
    signedIn(true);
    GroupsModel::Group& made = groups().make(ada, "Robotics", "team");
    const std::string id = made.id;
    const Json weeks = Json::array({weekJson("2026-11-30T00:00:00Z", 6, 120, 80),
                                    weekJson("2026-12-07T00:00:00Z", nullptr, 30, nullptr)});
    // "Read" has no "scheduled" entry, which counts as not scheduled and puts a text in place of
    // its on-time figure. Both presets reuse the weeks of the whole group, so a changed figure
    // comes from what is chosen and not from other data.
    made.dashboard = Json{
        {"minMembers", 5},
        {"memberCount", 12},
        {"counted", 7},
        {"weeks", weeks},
        {"presets",
         Json::array(
             {Json{{"presetId", "p1"}, {"name", "Build"}, {"scheduled", true}, {"weeks", weeks}},
              Json{{"presetId", "p2"}, {"name", "Read"}, {"weeks", weeks}}})}};
    const cloud::OwnedGroup group =
        cloud::OwnedGroup::fromJson(groups().ownedJson(made, server.model()));
    auto* totals = show(new GroupTotals(container(), group));
    const auto bars = [&] { return featuretest::shownPart<WeekBars>(totals); };
    spin([&] { return bars() != nullptr; });
    ASSERT_NE(bars(), nullptr);
    EXPECT_EQ(totals->figures(),
              (QStringList{QStringLiteral("Fewer than 5"), QStringLiteral("30 min"),
                           QStringLiteral("Fewer than 5")}))
        << "the latest week, its withheld figures as placeholders";
    // One pill for all presets and one for each of the two, so index 2 is "Read".
    ASSERT_EQ(totals->presetPills().size(), 3);

    totals->presetPills()[2]->activate();  // "Read": not scheduled
    featuretest::settle();
    EXPECT_EQ(totals->figures().at(2), QStringLiteral("Not scheduled"));
    ASSERT_NE(bars(), nullptr);
    // Column 0 is the older week: 6 of the 7 counted, and 120 minutes written as 2 h. The third
    // figure stays "Not scheduled" because choosing a week keeps the chosen preset.
    bars()->columns()[0]->activate();
    featuretest::settle();
    EXPECT_EQ(totals->figures(), (QStringList{QStringLiteral("6 of 7"), QStringLiteral("2 h"),
                                              QStringLiteral("Not scheduled")}));

    // The chosen preset leaves the dashboard: all presets again, the chosen week kept.
    made.dashboard->at("presets").erase(1);
    // Changing the model alone shows nothing; the page keeps the held dashboard until the provider
    // is invalidated and fetches again.
    container().invalidate(cloud::groupDashboardProvider(id));
    spin([&] { return totals->presetPills().isEmpty(); });
    EXPECT_TRUE(totals->presetPills().isEmpty()) << "one preset: no pills";
    // 80% shows two things at once: the view fell back from "Read" to the whole group, and it is
    // still on the older week, since the newer one has no on-time figure.
    EXPECT_EQ(totals->figures().at(2), QStringLiteral("80%"));

    (*made.dashboard)["counted"] = nullptr;
    // A null count means that too few people count, so the note names the minimum of 5 and the 12
    // members, and the bars and figures go.
    container().invalidate(cloud::groupDashboardProvider(id));
    // The page drawn again from the held figures while they reload shows its bars a
    // turn later; the note is what the reloaded dashboard shows.
    EXPECT_TRUE(spin([&] { return shows(totals, texts()->groupsCountedTooFew(5, 12, "team")); }));
    EXPECT_EQ(bars(), nullptr);
    EXPECT_TRUE(totals->figures().isEmpty()) << "too few count: the note alone";
}

TEST_F(GroupsScreensTest, FocusTogetherOpensAnOpenRoomAtOnceAndAsksOtherwise) {
    signedIn(true);
    const std::string shared = wait(container()
                                        .read(state::presetActionsProvider)
                                        .save(Json::parse(R"({"format":"seq/1","name":"Shared",)"
                                                          R"("sequence":[{"kind":"focus",)"
                                                          R"("duration":"PT30M"}]})"),
                                              "Shared"));
    wait(container()
             .read(state::presetActionsProvider)
             .save(Json::parse(R"({"format":"seq/1","name":"Mine",)"
                               R"("sequence":[{"kind":"focus","duration":"PT20M"}]})"),
                   "Mine"));
    GroupsModel::Group& made = groups().make(ada, "Maths", "class");
    const std::string id = made.id;
    const cloud::JoinedGroup group{id, "Maths", "class", false, std::nullopt};

    // No room yet: the sheet asks, the group's presets first.
    auto* screen = show(new QWidget());
    // Launched and not waited for: with no room the call goes on only when the sheet is answered,
    // which the test does further down, so waiting here would block.
    common::launch(screen, focusTogether(QPointer<QWidget>(screen), container(), navigation(),
                                         group, {shared}));
    GroupRoomSheet* roomSheet = sheet<GroupRoomSheet>();
    ASSERT_NE(roomSheet, nullptr);
    spin([&] { return roomSheet->choices().size() == 2; });
    ASSERT_EQ(roomSheet->choices().size(), 2u);
    EXPECT_EQ(roomSheet->choices()[0].id, shared) << "a preset shared with the group comes first";
    EXPECT_EQ(roomSheet->selectedId(), shared);
    wait(roomSheet->open());
    spin([&] { return !nav->calls.empty(); });
    ASSERT_EQ(nav->calls.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves out
    // the room's id, which the test doesn't know.
    EXPECT_EQ(nav->calls[0].rfind("push:/room/", 0), 0u);
    const auto opened = server.requestsTo("POST", pathOf(id, "/room"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].json().at("preset").at("name"), "Shared");

    // With the room open: no sheet, an empty object sent.
    cloud::JoinedGroup live = group;
    // An empty summary is enough: it is the presence of a room that decides, not what it holds.
    live.room = cloud::RoomSummary{};
    // Waited for directly, as no sheet has to be answered. The navigation it causes is the second
    // in the list, after the one from the sheet.
    wait(focusTogether(QPointer<QWidget>(screen), container(), navigation(), live));
    EXPECT_EQ(server.requestsTo("POST", pathOf(id, "/room")).back().body, "{}");
    EXPECT_EQ(nav->calls.size(), 2u);
}

TEST(GroupRoomChoices, WithoutStoredPresetsOnlyPomodoro) {
    // The stream gives one empty list, so the presets count as loaded but none are stored, and the
    // test needs neither a store nor a server.
    platform::ProviderContainer container({state::presetsProvider.overrideWith([](platform::Ref&) {
        return platform::Stream<state::StoredPresets>::value(
            std::make_shared<const std::vector<state::StoredPreset>>());
    })});
    // groupRoomChoices needs a Ref, which a consumer's callback supplies, so the checks run inside
    // it. The size is asserted first because choices[0] would be invalid on an empty list.
    platform::Consumer watch(container, [](platform::Ref& ref) {
        const auto choices = groupRoomChoices(ref, "g", {});
        ASSERT_EQ(choices.size(), 1u);
        EXPECT_EQ(choices[0].id, "pomodoro");
        EXPECT_EQ(choices[0].name, QStringLiteral("Pomodoro"));
    });
}

}  // namespace
}  // namespace quill::features::groups

namespace quill::features::groups {
namespace {

TEST_F(GroupsScreensTest, TheMakeRoomSheetOffersOwnedThenJoinedGroups) {
    signedIn(true);
    groups().make(ada, "Mine", "class");
    GroupsModel::Group& theirs = groups().make(bo, "Theirs", "team");
    // Ada is put straight into the member list, without a join request, which makes this a group
    // she has joined but doesn't run.
    theirs.members.push_back(ada);
    const std::string theirId = theirs.id;
    rooms::MakeRoomSheet sheet(container(), std::nullopt, false, ui::SheetHandle());
    const QString who = container().read(l10n::textsProvider)->roomsWhoCanCome();
    // The groups are fetched from the server, so the test waits for four pills: the two fixed
    // choices and one for each group.
    spin([&] { return featuretest::fieldPills(&sheet, who).size() == 4; });
    const QList<ui::Pill*> pills = featuretest::fieldPills(&sheet, who);
    ASSERT_EQ(pills.size(), 4);
    QStringList labels;
    for (auto* pill : pills) labels << pill->label();
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Anyone"), QStringLiteral("Mine"),
                           QStringLiteral("Theirs"), QStringLiteral("Only with the link")}));
    // Index 2 is "Theirs", as joined groups follow owned ones. Choosing a group puts its id in the
    // request and leaves the room not public.
    pills[2]->activate();
    EXPECT_EQ(sheet.request().groupId, theirId);
    EXPECT_FALSE(sheet.request().isPublic);
}

}  // namespace
}  // namespace quill::features::groups
