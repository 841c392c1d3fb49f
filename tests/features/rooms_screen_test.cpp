/*
 * Checks the rooms list, its sheet for joining by code and its sheet for making a room, against a
 * test server running in the process. The fixture signs Ada in on the server while it is
 * constructed and collects overrides; a test then picks the signed-in state, adds rooms to the
 * server's model and opens the screen. What follows is read from the shown widgets, the requests
 * the server recorded and the navigation calls. The server's rooms and the widgets share the
 * fixture's hand-moved clock.
 */
#include "features/rooms/rooms_screen.h"

#include "api_server/test_api_server.h"
#include "cloud/account.h"
#include "engine/templates.h"
#include "features/common/pickers.h"
#include "features/rooms/make_room_sheet.h"
#include "l10n/texts_entry.h"
#include "run_fixture.h"
#include "screen_checks.h"
#include "state/preset_actions.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/rows.h"
#include "ui/toast.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quill::features::rooms {
namespace {

using featuretest::typeInto;

// One room summary and the line it should give. The expected text holds a middle dot outside
// ASCII, so the test decodes it as UTF-8.
struct DetailCase {
    const char* name;
    int64_t members;
    int64_t here;
    bool owner;
    const char* detail;
};

class RoomDetail : public testing::TestWithParam<DetailCase> {};

// The wording depends on the number of members: one is \"1 person\", exactly two are the buddy
// pair, and three are counted as people. The number here is added in each case, even when it is 0,
// and the owner's note comes last.
TEST_P(RoomDetail, NamesTheBuddyPairCountsAndTheOwner) {
    cloud::RoomSummary room;
    room.members = GetParam().members;
    room.here = GetParam().here;
    room.owner = GetParam().owner;
    EXPECT_EQ(roomDetail(*l10n::current(), room), QString::fromUtf8(GetParam().detail));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomDetail,
    testing::Values(DetailCase{"Pair", 2, 1, false, "You and your buddy · 1 here"},
                    DetailCase{"Three", 3, 0, false, "3 people · 0 here"},
                    DetailCase{"AloneOwner", 1, 1, true, "1 person · 1 here · you made it"}),
    [](const auto& info) { return std::string(info.param.name); });

// The test server with Ada signed in, a store and a hand-moved clock.
class RoomsScreenTest : public featuretest::RunFixture {
protected:
    // Signing in happens here so that the account's id is known before a test chooses its
    // overrides. The container must not be read in this constructor, since signedIn() still has an
    // override to add.
    RoomsScreenTest() {
        server.model().rooms().now = [this] { return clock.nowSeconds(); };
        const std::string token = server.model().issueEmailToken("ada@example.com");
        const Json user = wait(api->signIn("/auth/email/verify", Json{{"token", token}}));
        ada = user.at("id").get<std::string>();
        // A reference into the server's stored account. The age band and the name complete Ada's
        // profile, so making a room is not held up by questions about them.
        auto& stored = server.model().account("ada@example.com").user;
        stored["ageBand"] = "18-plus";
        stored["displayName"] = "Ada";
        extraOverrides.push_back(cloud::apiProvider.overrideWithValue(api));
        host.resize(460, 900);
        host.show();
    }
    // Call once, before open(), because it only adds an override for the container to start with.
    // It sets what the app believes about the account; the client keeps its session from the
    // constructor in both cases.
    void signedIn(bool in) {
        std::optional<cloud::Account> account;
        if (in) account = cloud::Account{.id = ada};
        extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(account));
    }
    // The list may still be loading when this returns, so tests that need rows wait for their
    // number. The pointer belongs to screen and is valid until the next open() or the end of the
    // test.
    RoomsScreen* open() {
        screen = std::make_unique<RoomsScreen>(container(), navigation(), &host);
        screen->resize(460, 900);
        screen->show();
        featuretest::settle();
        return screen.get();
    }
    // The pills under "Starts" and "Who can come", as a person finds them.
    QList<ui::Pill*> startPills(QWidget* sheet) {
        // Finds the field by its label in the container's current texts, so the lookup still works
        // when a test has changed only those.
        return featuretest::fieldPills(sheet, container().read(l10n::textsProvider)->roomsStarts());
    }
    QList<ui::Pill*> whoPills(QWidget* sheet) {
        return featuretest::fieldPills(sheet,
                                       container().read(l10n::textsProvider)->roomsWhoCanCome());
    }
    // Gives the last sheet of the type in the window, after waiting up to two seconds for one, or
    // null if none came.
    template <class T>
    T* sheet() {
        spin([&] { return !host.window()->findChildren<T*>().isEmpty(); }, 2000);
        const auto found = host.window()->findChildren<T*>();
        return found.isEmpty() ? nullptr : found.back();
    }

    QWidget host;
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    std::string ada;
    // Declared after host, its parent, so it goes first and is not deleted a second time by the
    // parent.
    std::unique_ptr<RoomsScreen> screen;
};

TEST_F(RoomsScreenTest, SignedOutAsksNothingOfTheServer) {
    // The client does hold a session here, so a request would succeed. The absence of one shows
    // that the screen goes by the account and not by the client.
    signedIn(false);
    RoomsScreen* rooms = open();
    EXPECT_FALSE(rooms->signedIn());
    EXPECT_TRUE(server.requestsTo("GET", "/rooms").empty());
}

TEST_F(RoomsScreenTest, ListsTheUsersRoomsInTheServersOrder) {
    signedIn(true);
    const std::string bo = server.model().account("bo@example.com").id;
    server.model().rooms().make(
        ada, "Mine",
        Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})"));
    const std::string theirs = server.model().rooms().make(
        bo, "Theirs",
        Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})"));
    // Bo's room reaches Ada's list only through this join. It was made second, so it is expected
    // in row 1, and pressing that row tells the two rooms apart.
    server.model().rooms().join(theirs, ada);
    RoomsScreen* rooms = open();
    spin([&] { return rooms->rows().size() == 2; });
    ASSERT_EQ(rooms->rows().size(), 2);
    rooms->rows()[1]->activate();
    featuretest::settle();
    EXPECT_EQ(nav->calls.back(), "push:/room/" + theirs);
}

TEST_F(RoomsScreenTest, AJoinCodeIsReadBeforeAnythingIsOpened) {
    signedIn(true);
    RoomsScreen* rooms = open();
    // Starts the flow without waiting for its end, because it finishes only when the sheet closes
    // and the test still has to fill that in.
    common::launch(rooms, rooms->joinWithCode());
    JoinRoomSheet* join = sheet<JoinRoomSheet>();
    ASSERT_NE(join, nullptr);
    // Without the space this has seven characters, one fewer than the code accepted below, so it
    // is refused before navigation starts.
    typeInto(join->codeField(), QStringLiteral("ABCD 234"));
    join->joinButton()->activate();
    featuretest::settle();
    EXPECT_TRUE(ui::sheetOpenOver(&host)) << "a code that does not read keeps the sheet";
    EXPECT_TRUE(nav->calls.empty());
    // Small letters and a hyphen are accepted: the code is brought to ABCD2345 before it goes into
    // the address.
    typeInto(join->codeField(), QStringLiteral("abcd-2345"));
    join->joinButton()->activate();
    spin([&] { return !nav->calls.empty(); });
    EXPECT_EQ(nav->calls, std::vector<std::string>{"push:/room/ABCD2345"});
}

TEST_F(RoomsScreenTest, TheKeyboardAloneOpensARoomAndJoinsByCode) {
    signedIn(true);
    server.model().rooms().make(
        ada, "Mine",
        Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})"));
    RoomsScreen* rooms = open();
    spin([&] { return rooms->rows().size() == 1; });
    QApplication::setActiveWindow(&host);
    // Asks the screen for its row at each step, so the comparison holds even if the list is built
    // again while Tab moves.
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == rooms->rows()[0]; }));
    EXPECT_TRUE(rooms->rows()[0]->showsFocusRing());
    featuretest::pressKey(Qt::Key_Return);
    featuretest::settle();
    ASSERT_EQ(nav->calls.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with this prefix. The room's code is made by the server and is left open.
    EXPECT_EQ(nav->calls.back().rfind("push:/room/", 0), 0u);

    // "Join with a code": the field has the focus, Tab reaches "Join", Space joins.
    common::launch(rooms, rooms->joinWithCode());
    JoinRoomSheet* join = sheet<JoinRoomSheet>();
    ASSERT_NE(join, nullptr);
    featuretest::settle();
    spin([&] { return join->codeField()->hasEditorFocus(); }, 1000);
    ASSERT_TRUE(join->codeField()->hasEditorFocus());
    typeInto(join->codeField(), QStringLiteral("abcd 2345"));
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == join->joinButton(); }));
    featuretest::pressKey(Qt::Key_Space);
    // The call from opening the row is still in the list, so the join is the second one.
    spin([&] { return nav->calls.size() == 2; });
    EXPECT_EQ(nav->calls.back(), "push:/room/ABCD2345");
}

TEST_F(RoomsScreenTest, TheListFollowsALanguageChange) {
    signedIn(true);
    featuretest::LanguageSwitch language(container());
    server.model().rooms().make(
        ada, "Mine",
        Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})"));
    RoomsScreen* rooms = open();
    spin([&] { return rooms->rows().size() == 1; });
    ASSERT_EQ(rooms->rows().size(), 1);
    // Taken before the switch, since the current texts change with the language and the old
    // sentence is needed to prove that it has gone.
    const QString english = l10n::current()->roomsIntro();
    wait(language.to("yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));
    spin([&] { return rooms->rows().size() == 1; });
    const QStringList shown = featuretest::shownTexts(rooms);
    EXPECT_TRUE(shown.contains(yo->roomsIntro())) << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains(english));
    EXPECT_TRUE(shown.contains(yo->roomsMakeRoom()));
    // The note about the owner is the end of a longer detail line, so it is looked for as an
    // ending and not as a whole text.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& text) {
        return text.endsWith(yo->roomsYouMadeIt());
    })) << "the room's detail line";
}

// Only the texts entry changes language here (the process catalogue stays), so
// the list, its detail lines and a join sheet opened afterwards show the new
// language only when they are built from the texts the screen watches.
TEST_F(RoomsScreenTest, TheListAndItsSheetTakeTheirTextsFromTheWatchedLanguage) {
    signedIn(true);
    server.model().rooms().make(
        ada, "Chemistry club",
        Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})"));
    RoomsScreen* rooms = open();
    spin([&] { return rooms->rows().size() == 1; });
    // Changes the language and collects in stale the shown texts that did not follow. An empty
    // list is the real check; the lines below confirm that the new texts are there.
    const featuretest::Retexted yo = featuretest::changeLanguageAndLook(container(), rooms, "yo");
    EXPECT_TRUE(yo.stale.isEmpty()) << yo.stale.join(" | ").toStdString();
    spin([&] { return rooms->rows().size() == 1; });
    const QStringList shown = featuretest::everyShownText(rooms);
    EXPECT_TRUE(shown.contains(yo.texts->roomsIntro()));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& text) {
        return text.endsWith(yo.texts->roomsYouMadeIt());
    })) << "the room's detail line";

    common::launch(rooms, rooms->joinWithCode());
    JoinRoomSheet* join = sheet<JoinRoomSheet>();
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->joinButton()->label(), yo.texts->togetherJoin());
    typeInto(join->codeField(), QStringLiteral("ABCD 234"));
    join->joinButton()->activate();
    featuretest::settle();
    const auto toasts = host.window()->findChildren<ui::ToastHost*>();
    // The message may appear in a toast host inside this window or, if there is none, in the one
    // for the whole application, so both places are tried.
    ui::ToastHost* toastHost = toasts.isEmpty() ? ui::ToastHost::applicationHost() : toasts.back();
    ASSERT_TRUE(toastHost && toastHost->current());
    EXPECT_EQ(toastHost->current()->message, yo.texts->roomsCodeInvalid());
}

TEST_F(RoomsScreenTest, MakingARoomPassesTheGateSendsTheChoicesAndOpensIt) {
    signedIn(true);
    RoomsScreen* rooms = open();
    common::launch(rooms, rooms->makeRoom());
    MakeRoomSheet* make = sheet<MakeRoomSheet>();
    ASSERT_NE(make, nullptr);
    ASSERT_EQ(make->presetPills().size(), 1) << "without saved presets, Pomodoro alone";
    EXPECT_EQ(make->presetPills()[0]->label(), QStringLiteral("Pomodoro"));
    // These pills may come later than the sheet itself, so the test waits for them before reading
    // the selection.
    ASSERT_TRUE(spin([&] { return !whoPills(make).isEmpty(); }));
    EXPECT_TRUE(whoPills(make).back()->isSelected()) << "Only with the link";
    // A name of spaces alone counts as empty and keeps the button off. The next name has spaces
    // around it to show that they are trimmed before sending.
    typeInto(make->nameField(), QStringLiteral("   "));
    EXPECT_FALSE(make->makeButton()->isEnabled());
    typeInto(make->nameField(), QStringLiteral(" Maths "));
    EXPECT_TRUE(make->makeButton()->isEnabled());
    make->makeButton()->activate();
    spin([&] { return !nav->calls.empty(); });
    const auto sentRooms = server.requestsTo("POST", "/rooms");
    ASSERT_EQ(sentRooms.size(), 1u);
    // Compares the whole body, so extra fields would fail too. A start of now and a room open only
    // by link are the defaults and are left out of the request.
    EXPECT_EQ(sentRooms[0].json(),
              Json({{"name", "Maths"}, {"preset", engine::buildTemplate("pomodoro")}}));
    ASSERT_EQ(nav->calls.size(), 1u);
    EXPECT_EQ(nav->calls[0].rfind("push:/room/QRMS", 0), 0u);
}

TEST_F(RoomsScreenTest, TheSheetsChoicesShapeTheRequest) {
    signedIn(true);
    // Saved before the sheet is built, so that the sheet offers this preset in place of the
    // built-in Pomodoro.
    const auto saved = wait(
        container()
            .read(state::presetActionsProvider)
            .save(
                Json::parse(
                    R"({"format":"seq/1","name":"Mine","sequence":[{"kind":"focus","duration":"PT50M"}]})"),
                "Mine"));
    (void)saved;
    featuretest::settle();
    const QDateTime proposed(QDate(2030, 3, 4), QTime(14, 0));
    MakeRoomSheet sheet(container(), proposed, true, ui::SheetHandle());
    // The label is part of the condition because the count alone proves nothing: Pomodoro on its
    // own would also be one pill.
    spin([&] {
        return sheet.presetPills().size() == 1 && sheet.presetPills()[0]->label() == "Mine";
    });
    typeInto(sheet.nameField(), QStringLiteral("Physics"));
    ASSERT_EQ(sheet.presetPills().size(), 1);
    EXPECT_EQ(sheet.presetPills()[0]->label(), QStringLiteral("Mine"));
    const QList<ui::Pill*> starts = startPills(&sheet);
    // A proposed time gets a pill of its own between \"Now\" and \"Other time\", and starts
    // selected.
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[1]->label(), QStringLiteral("14:00"));
    EXPECT_TRUE(starts[1]->isSelected());
    EXPECT_EQ(starts[2]->label(), QStringLiteral("Other time"));
    cloud::NewRoom request = sheet.request();
    EXPECT_EQ(request.startsAt, static_cast<double>(proposed.toSecsSinceEpoch()));
    EXPECT_TRUE(request.isPublic) << "opened for anyone";
    starts[0]->activate();
    // request() is built from the choices at the moment of the call, so it is asked again after
    // each press. The copy taken above keeps the earlier start.
    EXPECT_FALSE(sheet.request().startsAt.has_value()) << "Now leaves the start out";
    whoPills(&sheet).back()->activate();
    EXPECT_FALSE(sheet.request().isPublic);
    EXPECT_EQ(sheet.request().preset.at("name"), "Mine");
}

TEST_F(RoomsScreenTest, OtherTimeOffersTodayToThirteenDaysAheadAndKeepsThePickedTime) {
    signedIn(true);
    // Belongs to host through the parent argument, so the test does not delete it. With no
    // proposed start, the date picker has to fall back on the clock.
    auto* sheet = new MakeRoomSheet(container(), std::nullopt, false, ui::SheetHandle(), &host);
    sheet->show();
    featuretest::settle();
    sheet->pickOtherTime();
    featuretest::settle();
    const auto pickers = host.window()->findChildren<common::DatePicker*>();
    ASSERT_EQ(pickers.size(), 1);
    const double now = clock.nowSeconds();
    EXPECT_EQ(pickers[0]->selectedDate(), util::fromEpochSeconds(now).date())
        << "opens on now when no time was chosen";
    // Today and thirteen days ahead are both included, which makes fourteen days that can be
    // picked.
    featuretest::expectPickableDays(pickers[0], *container().read(l10n::textsProvider),
                                    util::fromEpochSeconds(now).date(),
                                    util::fromEpochSeconds(now + 13 * 86400).date());
    // Sets the time directly, without going through the open picker, so this part checks the pills
    // and not the limits on the days.
    sheet->chooseStart(QDateTime(QDate(2030, 1, 2), QTime(9, 15)));
    const QString picked =
        util::fmtWhen(QDateTime(QDate(2030, 1, 2), QTime(9, 15)), util::fromEpochSeconds(now));
    ASSERT_TRUE(spin([&] {
        // The pills are looked up again on each try, since choosing a time may build them anew.
        // The last one then shows the picked time, formatted relative to the clock's now, instead
        // of \"Other time\".
        const QList<ui::Pill*> pills = startPills(sheet);
        return !pills.isEmpty() && pills.back()->label() == picked;
    })) << "a chosen time other than the proposed one labels the pill";
    EXPECT_FALSE(startPills(sheet)[0]->isSelected());
}

}  // namespace
}  // namespace quill::features::rooms
