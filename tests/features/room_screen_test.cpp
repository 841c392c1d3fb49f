/*
 * Runs the room screen, the gate that lets a person into rooms and the report sheet against a test
 * server, and checks both what is shown and which requests arrive. A test seeds the server's
 * model, opens the screen, moves the shared clock and spins until the expected state shows. The
 * model takes its room times from that same clock, so starts, check-ins and repaints agree to the
 * second. Seeding calls the model directly and adds no request, which keeps the request counts
 * exact. Overrides have to be pushed before the screen opens, because opening it reads the
 * container.
 */
#include "features/rooms/room_screen.h"

#include "api_server/test_api_server.h"
#include "cloud/account_notifier.h"
#include "features/account/age_band.h"
#include "features/rooms/readiness.h"
#include "features/rooms/room_sheets.h"
#include "l10n/texts_entry.h"
#include "run_fixture.h"
#include "screen_checks.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/toast.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <set>

namespace quill::features::rooms {
namespace {

using featuretest::typeInto;

using apitest::ScriptedReply;
using Stage = RoomScreen::Stage;

// 25 min focus, 5 min break.
const Json kPreset = Json::parse(
    R"({"format":"seq/1","name":"Pair","sequence":[{"id":"f","kind":"focus","duration":"PT25M"},)"
    R"({"id":"b","kind":"short-break","duration":"PT5M"}]})");

// The test server with Ada signed in on this device and Bo, a second member the
// test drives; a store, a hand-moved clock and its timers under everything.
class RoomFixture : public featuretest::RunFixture {
protected:
    RoomFixture() {
        // The server's rooms read the fixture's clock. With real time, a start stamped by the
        // model would not line up with a screen whose clock moves only when a test moves it.
        server.model().rooms().now = [this] { return clock.nowSeconds(); };
        const std::string token = server.model().issueEmailToken("ada@example.com");
        // The sign-in is a real request through `api`, the same client the container receives
        // below. It is the one request that the signed-out test still counts.
        const Json user = wait(api->signIn("/auth/email/verify", Json{{"token", token}}));
        ada = user.at("id").get<std::string>();
        bo = server.model().account("bo@example.com").id;
        // Bo needs a name because the titles and member lines that the tests look for are built
        // from it, such as the one for "you and Bo".
        server.model().account("bo@example.com").user["displayName"] = "Bo";
        extraOverrides.push_back(cloud::apiProvider.overrideWithValue(api));
        // The starting account carries only Ada's id. Her band and name live on the server, where
        // ready() sets them and the gate's GET /me finds them.
        extraOverrides.push_back(
            cloud::initialAccountProvider.overrideWithValue(cloud::Account{.id = ada}));
        // The host is really shown: children of a hidden window are not visible and cannot hold
        // the keyboard focus that several tests follow.
        host.resize(460, 900);
        host.show();
    }
    // The screen goes first and the events it leaves behind run now, while the client, the server
    // and the host it is parented to still exist.
    ~RoomFixture() override {
        screen.reset();
        featuretest::settle();
    }

    // Ada's account as the server keeps it: a band and a name, or not.
    void ready(const char* band = "18-plus", const char* name = "Ada") {
        auto& user = server.model().account("ada@example.com").user;
        // A null pointer is stored as JSON null, an account that has not answered yet, which
        // differs from a name made of blanks.
        user["ageBand"] = band ? Json(band) : Json(nullptr);
        user["displayName"] = name ? Json(name) : Json(nullptr);
    }
    // Bo makes the room and is in it from the start; Ada is not, so a test that wants her as a
    // member joins her through the model. Without `startsAt` the room has not started.
    std::string roomOfBo(std::optional<double> startsAt = std::nullopt) {
        return server.model().rooms().make(bo, "Maths", kPreset, startsAt);
    }
    // The returned pointer is good until `screen` is reset or open() runs again. On a second call
    // the new screen is built before the assignment deletes the old one, so both exist for a
    // moment.
    RoomScreen* open(const std::string& code) {
        screen = std::make_unique<RoomScreen>(container(), navigation(),
                                              QString::fromStdString(code), std::nullopt, &host);
        screen->resize(460, 900);
        screen->show();
        // A signed-out screen never leaves the loading stage as shown() sees it, so the request to
        // sign in has to end the wait as well.
        spin([&] { return shown(screen.get()) != Stage::loading || asksToSignIn(screen.get()); });
        featuretest::settle();
        return screen.get();
    }
    // Moves the clock and lets what the timers started answer.
    void pass(double seconds) {
        // Due timers run as the clock moves, but an answer from the server may take longer than
        // one settle, so tests that need it spin on its effect afterwards.
        advanceClock(seconds);
        featuretest::settle();
    }
    // Chooses the confirm button of the question open over the screen.
    void confirm() {
        spin([&] { return ui::sheetOpenOver(&host); }, 2000);
        // The question is found by the object name of its overlay in the host's window, not under
        // the screen. Primary buttons of all open overlays are pressed, so only one question
        // should be open here.
        for (QWidget* overlay :
             host.window()->findChildren<QWidget*>(QStringLiteral("quillSheetOverlay"))) {
            for (auto* button : overlay->findChildren<ui::PrimaryButton*>()) button->activate();
        }
        featuretest::settle();
    }
    // Read at each call, so the helpers look for the new texts once the watched language has
    // changed.
    std::shared_ptr<const l10n::AppLocalizations> texts() {
        return container().read(l10n::textsProvider);
    }
    // Which view of the room a person sees: the invitation with its join button, the
    // room with its reactions, or that the room is not open; loading while none shows.
    Stage shown(RoomScreen* room) {
        const auto t = texts();
        if (featuretest::everyShownText(room).contains(t->roomsNotOpen())) return Stage::gone;
        // The button changes its label while the join request is under way. Without the second
        // label an invited person would read as loading during that time.
        if (featuretest::shownControl(room, t->roomsJoinTheRoom()) ||
            featuretest::shownControl(room, t->roomsJoining()))
            return Stage::invited;
        // The reactions are found by the name of the row that holds them. The row is a plain
        // widget and not a Pressable, hence the wider type.
        if (featuretest::shownControl<QWidget>(room, t->roomsReact())) return Stage::member;
        return Stage::loading;
    }
    // Kept apart from shown(), which has no stage for a signed-out person and reports loading for
    // one.
    bool asksToSignIn(RoomScreen* room) {
        return featuretest::everyShownText(room).contains(texts()->roomsSignInToJoin());
    }
    // The control shown under `name` (a button's label), or null.
    ui::Pressable* control(RoomScreen* room, const QString& name) {
        return featuretest::shownControl(room, name);
    }
    // The reaction buttons, in the order of their row, once a row shows: a body
    // built anew shows when the events queued with it have run.
    std::vector<ui::Pressable*> reactions(RoomScreen* room) {
        const auto row = [&] {
            return featuretest::shownControl<QWidget>(room, texts()->roomsReact());
        };
        spin([&] { return row() != nullptr; });
        std::vector<ui::Pressable*> out;
        if (QWidget* shown = row()) {
            // Direct children only, so a control nested inside a button would not shift the
            // positions. Tests rely on those positions: index 4, for instance, is the heart.
            for (auto* button : shown->findChildren<ui::Pressable*>(Qt::FindDirectChildrenOnly))
                out.push_back(button);
        }
        // These pointers last only as long as the current body. After a check-in, a language
        // change or a rest the tests call this again instead of keeping them.
        return out;
    }
    // What the reactions floating beside their senders' names say.
    static QStringList floating(RoomScreen* room) {
        QStringList out;
        for (auto* reaction : room->findChildren<FloatingReaction*>()) {
            // Asks for visibility relative to the room, so a reaction hidden inside it is left out
            // whatever the state of the windows above.
            if (reaction->isVisibleTo(room)) out << reaction->accessibleName();
        }
        return out;
    }
    // The copy of the room the screen follows.
    std::optional<cloud::Room> copyOf(const std::string& code) {
        // Empty while the provider holds no room, so callers check it before reading its times.
        return container().read(cloud::roomPresenceProvider(code)).room;
    }
    // Counts requests that arrived, whatever their answer: a scripted 429 or 500 counts like a
    // success. The count can rise before the screen has handled the reply, so tests settle before
    // judging the screen.
    size_t sent(const char* method, const std::string& path) {
        return server.requestsTo(method, QByteArray::fromStdString(path)).size();
    }

    // Members are destroyed in reverse order, so the host outlives its child screen, and the
    // server outlives the client. `api` also has to follow `server`, since it is built from
    // server.base().
    QWidget host;
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    std::string ada;
    std::string bo;
    std::unique_ptr<RoomScreen> screen;
};

TEST_F(RoomFixture, SignedOutItSendsNothingAndAsksToSignIn) {
    // The constructor has already overridden this provider with Ada's account. This later entry
    // has to win, and it has to be in the list before open() first uses the container.
    extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(std::nullopt));
    RoomScreen* room = open(roomOfBo());
    EXPECT_TRUE(asksToSignIn(room));
    EXPECT_EQ(shown(room), Stage::loading);
    // The first room made by the model gets this code, so the path is the one the screen would
    // have asked for.
    EXPECT_TRUE(server.requestsTo("GET", "/rooms/QRMS2223").empty());
    EXPECT_EQ(server.requests().size(), 1u) << "only the sign-in of the fixture";
}

// Joining needs an account that passes the gate, so ready() comes first. The screen then goes from
// the invitation to the member view without being opened again.
TEST_F(RoomFixture, NotAMemberIsInvitedThenJoinsThroughTheGate) {
    ready();
    const std::string code = roomOfBo();
    RoomScreen* room = open(code);
    ASSERT_EQ(shown(room), Stage::invited);
    const auto labels = room->findChildren<ui::KitLabel*>();
    // The label text is compared by its beginning: QRMS2223 has to read "Code QRMS 2223", and the
    // blank before the 2 is what this checks.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](ui::KitLabel* label) {
        return label->text().startsWith(QStringLiteral("Code QRMS 2"));
    })) << "the code shows as four characters, a blank and four characters";

    ASSERT_NE(control(room, texts()->roomsJoinTheRoom()), nullptr);
    control(room, texts()->roomsJoinTheRoom())->activate();
    spin([&] { return shown(room) == Stage::member; });
    ASSERT_EQ(shown(room), Stage::member);
    EXPECT_TRUE(
        featuretest::everyShownText(room).contains(texts()->roomsYouAnd(QStringLiteral("Bo"))));
    // The gate asks for the user once, although it checks both the band and the name.
    EXPECT_EQ(sent("GET", "/me"), 1u);
    // Joining also records the room as the open one, which is what keeps check-ins going when the
    // screen has been deleted.
    const auto open = container().read(cloud::openRoomProvider);
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->code, code);
}

TEST_F(RoomFixture, AnyOtherLoadFailureShowsTheRoomIsNotOpen) {
    // A 500 and not a 404: on the first load the screen has nothing to fall back on, so this
    // failure too ends at the closed room. A failed check-in later on is treated differently.
    server.script("GET", "/rooms/QRMS2223", ScriptedReply::json(500, {{"detail", "Down"}}));
    EXPECT_EQ(shown(open("QRMS2223")), Stage::gone);
}

TEST_F(RoomFixture, PresenceEveryTwentySecondsAndA404EndsTheVisit) {
    const std::string code = roomOfBo();
    // Joined in the model before the screen loads, so the first copy already shows Ada as a member
    // and neither the gate nor a join request runs.
    server.model().rooms().join(code, ada);
    RoomScreen* room = open(code);
    ASSERT_EQ(shown(room), Stage::member);
    const std::string presence = "/rooms/" + code + "/presence";
    // The two passes surround the limit: nothing is sent at 19 s, and one more second makes the 20
    // s at which the first check-in is due.
    pass(19);
    EXPECT_EQ(sent("POST", presence), 0u) << "the first check-in comes 20 s after entering";
    pass(1);
    spin([&] { return sent("POST", presence) == 1; });
    EXPECT_EQ(sent("POST", presence), 1u);

    // The scripted answer is used for the next check-in only; the one after it reaches the model
    // again.
    server.script("POST", QByteArray::fromStdString(presence),
                  ScriptedReply::json(500, {{"detail", "Busy"}}));
    pass(20);
    spin([&] { return sent("POST", presence) == 2; });
    // The request has been counted but its answer may still be on the way. Settling lets the 500
    // arrive, so that the stage is judged after it.
    featuretest::settle();
    EXPECT_EQ(shown(room), Stage::member) << "other failures are ignored";

    // The room is closed on the server alone. The screen learns of it from the 404 to its next
    // check-in.
    server.model().rooms().close(code);
    pass(20);
    spin([&] { return shown(room) == Stage::gone; });
    EXPECT_EQ(shown(room), Stage::gone);
    EXPECT_FALSE(container().read(cloud::roomPresenceProvider(code)).present);
    EXPECT_FALSE(container().read(cloud::openRoomProvider).has_value());
    // Sixty seconds would hold three more check-ins. The total stays at 3: the good one, the 500
    // and the 404.
    pass(60);
    EXPECT_EQ(sent("POST", presence), 3u) << "no check-in after the room is gone";
}

TEST_F(RoomFixture, ReactionsOnEntryNeverFloatLaterOnesFloatOnTheSendersRow) {
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    // This wave is part of the first copy the screen loads, so it counts as already seen.
    server.model().rooms().react(code, bo, "wave");
    RoomScreen* room = open(code);
    ASSERT_EQ(shown(room), Stage::member);
    EXPECT_TRUE(floating(room).isEmpty());

    // Moves the clock by itself so that the heart is stamped 5 s after entry. The 15 s that follow
    // complete the 20 s, and the check-in due then brings the heart to the screen.
    clock.advance(5);
    server.model().rooms().react(code, bo, "heart");
    pass(15);
    const std::string presence = "/rooms/" + code + "/presence";
    spin([&] { return !floating(room).isEmpty(); });
    featuretest::settle();
    // Comparing the whole list also proves that the old wave stays away and that nothing floats
    // beside Ada.
    EXPECT_EQ(floating(room), QStringList{texts()->roomsMemberLine(QStringLiteral("Bo"),
                                                                   texts()->roomsReactHeart())})
        << "Bo's heart floats on Bo's row alone";
    // The 4 s count from the copy that brought the heart, not from when Bo sent it: sent at 5 s,
    // it still shows at 20 s and is gone at 24 s.
    pass(4);
    EXPECT_TRUE(floating(room).isEmpty()) << "gone at the first repaint after";
}

TEST_F(RoomFixture, AReactionDisablesAllSixForFourSecondsAlsoWhenRefused) {
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    RoomScreen* room = open(code);
    ASSERT_EQ(reactions(room).size(), 6u);
    // A refusal must not shorten the rest. If the buttons came back with the 429, a person could
    // go on tapping into the same limit.
    server.script("POST", QByteArray::fromStdString("/rooms/" + code + "/reactions"),
                  ScriptedReply::json(429, {{"detail", "Too many reactions"}}));
    reactions(room)[2]->activate();
    spin([&] { return sent("POST", "/rooms/" + code + "/reactions") == 1; });
    featuretest::settle();
    // Asked for again, in case the row was rebuilt since the tap. The rest covers the whole row
    // and not just the button that was pressed.
    for (auto* button : reactions(room)) EXPECT_FALSE(button->isEnabled());
    // Passes when there is no toast host at all as well as when the host has nothing to show.
    EXPECT_FALSE(ui::ToastHost::nearest(room) && ui::ToastHost::nearest(room)->current())
        << "429 shows nothing";
    // After 3 s the buttons still rest; the fourth second ends it, which fixes the length from
    // both sides.
    pass(3);
    EXPECT_FALSE(reactions(room)[0]->isEnabled());
    pass(1);
    for (auto* button : reactions(room)) EXPECT_TRUE(button->isEnabled());
}

TEST_F(RoomFixture, TheRepaintSetsTextsInPlaceAndStartingRunsTheSharedClock) {
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    RoomScreen* room = open(code);
    ASSERT_NE(control(room, texts()->roomsStartEveryone()), nullptr);

    control(room, texts()->roomsStartEveryone())->activate();
    spin([&] { return current() != nullptr; });
    featuretest::settle();
    ASSERT_NE(current(), nullptr);
    ASSERT_TRUE(copyOf(code).has_value() && copyOf(code)->startedAt.has_value());
    // The run begins at the start the server gave the room, not at the moment of the tap. That is
    // what makes all members count down together.
    EXPECT_EQ(current()->session().startedAt, *copyOf(code)->startedAt);
    EXPECT_EQ(current()->name(), "Maths");
    spin([&] { return control(room, texts()->roomsOpenTimer()) != nullptr; });
    // A QPointer turns null when its button is deleted. A plain pointer could match a new button
    // built at the same address, and the check below would miss the rebuild.
    const QPointer<ui::Pressable> openTimer = control(room, texts()->roomsOpenTimer());
    ASSERT_NE(openTimer, nullptr);

    const QStringList before = featuretest::everyShownText(room);
    // Three seconds stay well below the 20 s of a check-in, so repaints alone move the texts and
    // no new copy can cause a rebuild.
    pass(3);
    EXPECT_NE(featuretest::everyShownText(room), before) << "the clock moves";
    EXPECT_EQ(control(room, texts()->roomsOpenTimer()), openTimer.data())
        << "a tick sets texts; it builds nothing";
}

TEST_F(RoomFixture, ACheckInKeepsTheListsScrollAndTheKeyboardsPlace) {
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    // With Ada and Bo these make eight rows, more than the reduced height below can show.
    for (const char* who : {"cy@example.com", "di@example.com", "ed@example.com", "fi@example.com",
                            "gu@example.com", "ha@example.com"}) {
        auto& account = server.model().account(who);
        account.user["displayName"] = who;
        server.model().rooms().join(code, account.id);
    }
    RoomScreen* room = open(code);
    ASSERT_EQ(shown(room), Stage::member);
    room->resize(460, 420);
    featuretest::settle();
    // Looks the scroll area up at each use, because a rebuilt body may bring a new one.
    auto scrollBar = [&] { return room->findChild<QScrollArea*>()->verticalScrollBar(); };
    // Without a range to scroll, the later comparison would be 0 with 0 and prove nothing.
    ASSERT_GT(scrollBar()->maximum(), 0);
    scrollBar()->setValue(scrollBar()->maximum());
    const int scrolled = scrollBar()->value();
    // The reason matters: focus that comes by Tab shows the ring, and the rebuilt button has to
    // show it again.
    reactions(room)[2]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(reactions(room)[2]->showsFocusRing());

    // The next check-in brings a new copy (Bo focuses now), and the body is built anew.
    const QPointer<ui::Pressable> before = reactions(room)[2];
    // The old button may be deleted or just hidden while it waits for deletion; either means that
    // a new body is in place.
    const auto builtAnew = [&] { return !before || !before->isVisibleTo(room); };
    server.model().rooms().checkIn(code, bo, true);
    pass(20);
    spin(builtAnew);
    featuretest::settle();
    ASSERT_TRUE(builtAnew());
    // The place is kept by position: the focus sits on the new button at index 2, with its ring,
    // and the list is still at its end.
    EXPECT_EQ(room->window()->focusWidget(), reactions(room)[2]);
    EXPECT_TRUE(reactions(room)[2]->showsFocusRing());
    EXPECT_EQ(scrollBar()->value(), scrolled);

    // Another view (the room is gone) starts at the top with nothing focused in it.
    server.script("POST", QByteArray::fromStdString("/rooms/" + code + "/presence"),
                  ScriptedReply::json(404, {{"detail", "Gone"}}));
    pass(20);
    spin([&] { return shown(room) == Stage::gone; });
    EXPECT_EQ(shown(room), Stage::gone);
}

TEST_F(RoomFixture, TheKeyboardAloneReachesEveryControlReactsAndInvites) {
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    RoomScreen* room = open(code);
    ASSERT_EQ(shown(room), Stage::member);
    // Key presses and the focus widget depend on the active window, so the host is made active
    // before the first Tab.
    QApplication::setActiveWindow(&host);
    std::set<QWidget*> reached;
    // Walks by Tab until both the start and the leave button have been reached. Each pressable on
    // the way has to show its ring, and the reactions have to be among the widgets passed.
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) {
        if (auto* pressable = qobject_cast<ui::Pressable*>(w)) {
            EXPECT_TRUE(pressable->showsFocusRing()) << pressable->accessibleName().toStdString();
        }
        reached.insert(w);
        return reached.count(control(room, texts()->roomsStartEveryone())) &&
               reached.count(control(room, texts()->roomsLeave()));
    }));
    for (ui::Pressable* button : reactions(room)) EXPECT_TRUE(reached.count(button));

    reactions(room)[2]->setFocus(Qt::TabFocusReason);
    // Space presses a reaction and Return opens the invitation further down, so both activation
    // keys are covered.
    featuretest::pressKey(Qt::Key_Space);
    spin([&] { return sent("POST", "/rooms/" + code + "/reactions") == 1; });
    EXPECT_EQ(sent("POST", "/rooms/" + code + "/reactions"), 1u);

    ui::Pressable* invite = nullptr;
    for (auto* pressable : room->findChildren<ui::Pressable*>()) {
        // The invite button is found by its accessible name among all pressables of the room.
        if (pressable->accessibleName() == l10n::current()->roomsInvite()) invite = pressable;
    }
    ASSERT_NE(invite, nullptr);
    invite->setFocus(Qt::TabFocusReason);
    featuretest::pressKey(Qt::Key_Return);
    spin([&] { return ui::sheetOpenOver(&host); }, 2000);
    ASSERT_TRUE(ui::sheetOpenOver(&host));
    featuretest::settle();
    // Escape has to close the sheet, or a person without a mouse would be stuck in it.
    featuretest::pressKey(Qt::Key_Escape);
    spin([&] { return !ui::sheetOpenOver(&host); }, 2000);
    EXPECT_FALSE(ui::sheetOpenOver(&host));
}

// Qt takes the focus from a widget that is disabled and may pass it to the next one. Since a sent
// reaction disables the row, the screen has to hold the keyboard's place itself.
TEST_F(RoomFixture, AReactionSentFromTheKeyboardKeepsItsPlaceWhileTheButtonsRest) {
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    RoomScreen* room = open(code);
    ASSERT_EQ(shown(room), Stage::member);
    QApplication::setActiveWindow(&host);
    reactions(room)[2]->setFocus(Qt::TabFocusReason);
    featuretest::pressKey(Qt::Key_Space);
    spin([&] { return sent("POST", "/rooms/" + code + "/reactions") == 1; });
    featuretest::settle();
    for (auto* button : reactions(room)) EXPECT_FALSE(button->isEnabled());
    // During the rest the focus is on the row, which carries the common name of the reactions, and
    // not on one of the disabled buttons.
    QWidget* resting = room->window()->focusWidget();
    ASSERT_NE(resting, nullptr);
    EXPECT_EQ(resting->accessibleName(), l10n::current()->roomsReact())
        << "the keyboard waits on the reactions, not on the next control";
    // Had the focus moved on to the next control, this Space would have pressed it.
    featuretest::pressKey(Qt::Key_Space);
    featuretest::settle();
    EXPECT_FALSE(ui::sheetOpenOver(&host)) << "a second Space opens nothing";

    // When the 4 s are over, the focus goes from the row back to the button that was pressed, at
    // index 2, ring included.
    pass(4);
    ASSERT_EQ(reactions(room).size(), 6u);
    EXPECT_EQ(room->window()->focusWidget(), reactions(room)[2]);
    EXPECT_TRUE(reactions(room)[2]->showsFocusRing());
}

TEST_F(RoomFixture, TheRoomFollowsALanguageChangeAndKeepsTheKeyboardsPlace) {
    featuretest::LanguageSwitch language(container());
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    RoomScreen* room = open(code);
    ASSERT_EQ(shown(room), Stage::member);
    reactions(room)[4]->setFocus(Qt::TabFocusReason);
    // Copied before the switch, so that the old wording can be searched for afterwards.
    const QString english = l10n::current()->roomsStartEveryone();

    wait(language.to("yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));
    const QStringList shown = featuretest::shownTexts(room);
    EXPECT_TRUE(shown.contains(yo->roomsStartEveryone()));
    // Finding the new text is not enough: a body added beside the old one would pass that check,
    // so the English text has to be gone too.
    EXPECT_FALSE(shown.contains(english));
    EXPECT_TRUE(shown.contains(yo->roomsYouAnd(QStringLiteral("Bo"))));
    EXPECT_EQ(reactions(room)[4]->accessibleName(), yo->roomsReactHeart());
    EXPECT_EQ(room->window()->focusWidget(), reactions(room)[4]);
    EXPECT_TRUE(reactions(room)[4]->showsFocusRing());
}

// Only the texts entry changes language here (the process catalogue stays): the
// room as a member sees it, and as an invited person sees it, is built again from
// the texts the screen watches, its view lines included.
TEST_F(RoomFixture, EveryStageTakesItsTextsFromTheWatchedLanguage) {
    const struct {
        Stage stage;
        // A function and not a string, because the expected text is taken from the catalogue that
        // the change returns.
        std::function<QString(const l10n::AppLocalizations&)> text;
    } cases[] = {
        {Stage::member, [](const auto& t) { return t.roomsYouAnd(QStringLiteral("Bo")); }},
        {Stage::invited, [](const auto& t) { return t.roomsInvited(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        // The turn before leaves the language at "yo", so each turn goes back to English to have a
        // real change to look at.
        wait(featuretest::changeLanguage(container(), "en"));
        // A room name that no catalogue has, so that only texts of the screen can be stale.
        const std::string code =
            server.model().rooms().make(bo, "Chemistry club", kPreset, std::nullopt);
        // Membership alone picks the stage: with the join the screen opens on the room, without it
        // on the invitation.
        if (c.stage == Stage::member) server.model().rooms().join(code, ada);
        RoomScreen* room = open(code);
        ASSERT_EQ(shown(room), c.stage);
        const featuretest::Retexted yo =
            featuretest::changeLanguageAndLook(container(), room, "yo");
        EXPECT_TRUE(yo.stale.isEmpty()) << yo.stale.join(" | ").toStdString();
        EXPECT_TRUE(featuretest::everyShownText(room).contains(c.text(*yo.texts)));
        // An invited person has no reaction row. reactions() would wait for one and return an
        // empty list, so index 4 is read for members only.
        if (c.stage == Stage::member) {
            EXPECT_EQ(reactions(room)[4]->accessibleName(), yo.texts->roomsReactHeart());
        }
    }
}

TEST_F(RoomFixture, LeavingAsksThenPopsAndForgetsTheOpenRoom) {
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    RoomScreen* room = open(code);
    ASSERT_NE(control(room, texts()->roomsLeave()), nullptr);
    // Ada is neither owner nor moderator here, so leaving is the one way out that she is offered.
    EXPECT_EQ(control(room, texts()->roomsClose()), nullptr);
    EXPECT_EQ(control(room, texts()->commonRemove()), nullptr) << "only moderators remove";
    control(room, texts()->roomsLeave())->activate();
    confirm();
    spin([&] { return sent("POST", "/rooms/" + code + "/leave") == 1; });
    // The request arriving does not yet mean that its answer was handled. The open room is
    // forgotten after that, so it gets a wait of its own.
    spin([&] { return !container().read(cloud::openRoomProvider).has_value(); });
    EXPECT_FALSE(container().read(cloud::openRoomProvider).has_value());
    EXPECT_FALSE(server.model().rooms().isMember(*server.model().rooms().find(code), ada));
}

// A member's check-ins belong to their presence in the room while its run is active
// here, not to the screen: another tab deletes the screen, and the room still
// learns when they pause; once the run ends, the check-ins stop.
TEST_F(RoomFixture, CheckInsFollowTheRoomsRunAfterItsScreenHasGone) {
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    // Started in the model, so the screen offers to join a session already running instead of
    // starting one.
    server.model().rooms().start(code);
    RoomScreen* room = open(code);
    ASSERT_NE(control(room, texts()->roomsJoinSession()), nullptr);
    control(room, texts()->roomsJoinSession())->activate();
    spin([&] { return current() != nullptr; });
    ASSERT_NE(current(), nullptr);
    screen.reset();  // another tab clears the pages over the tabs
    featuretest::settle();

    const std::string presence = "/rooms/" + code + "/presence";
    // Reads what the server believes about Ada, since there is no screen left to look at. It is
    // false as well if she is no longer a member.
    const auto adaFocusing = [&] {
        for (const auto& member : server.model().rooms().find(code)->members)
            if (member.accountId == ada) return member.focusing;
        return false;
    };
    pass(20);
    spin([&] { return sent("POST", presence) == 1; });
    ASSERT_EQ(sent("POST", presence), 1u) << "the run keeps the member present";
    EXPECT_TRUE(adaFocusing());

    act(controller().pause());
    // The pause sends nothing by itself; the second check-in carries it, so the server can lag by
    // up to 20 s.
    pass(20);
    spin([&] { return sent("POST", presence) == 2; });
    EXPECT_FALSE(adaFocusing()) << "the room learns of the pause at the next check-in";
    ASSERT_TRUE(container().read(cloud::openRoomProvider).has_value());

    wait(controller().end());
    featuretest::settle();
    // Long enough for three check-ins. The count staying at 2 shows that they ended with the run.
    pass(60);
    EXPECT_EQ(sent("POST", presence), 2u) << "no run and no screen: no check-in";
    EXPECT_FALSE(container().read(cloud::openRoomProvider).has_value());
}

// "Stop for everyone" stops the room's run on this device as well: at once for
// the person who stopped it, at the next check-in for the others. A room that ran
// its whole plan leaves a run that paused on its own clock.
TEST_F(RoomFixture, StoppingTheRoomEndsItsRunHere) {
    // Both ways to stop are played on a room where Ada is a moderator; only who stops it and when
    // the run ends differ.
    const struct {
        const char* name;
        bool adaStops;
    } cases[] = {{"ByThisMember", true}, {"ByAnother", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = server.model().rooms().make(bo, c.name, kPreset);
        server.model().rooms().join(code, ada);
        // The button that stops the room for everyone is there for moderators, so Ada is made one
        // before the screen loads its copy.
        server.model().rooms().find(code)->moderators.insert(ada);
        server.model().rooms().start(code);
        RoomScreen* room = open(code);
        ASSERT_NE(control(room, texts()->roomsJoinSession()), nullptr);
        control(room, texts()->roomsJoinSession())->activate();
        spin([&] { return current() != nullptr; });
        ASSERT_NE(current(), nullptr);
        pass(60);
        if (c.adaStops) {
            ASSERT_NE(control(room, texts()->roomsStopEveryone()), nullptr);
            control(room, texts()->roomsStopEveryone())->activate();
            confirm();
            spin([&] { return sent("POST", "/rooms/" + code + "/stop") == 1; });
        } else {
            // Stopped behind the screen's back: the next check-in, at most 20 s away, brings the
            // copy that ends the run.
            server.model().rooms().stop(code);
            pass(20);
        }
        spin([&] { return current() == nullptr; });
        EXPECT_EQ(current(), nullptr);
        screen.reset();
        featuretest::settle();
    }

    // The last part sets a room that ended by itself against one that was stopped. The plan lasts
    // 30 min, or 1800 s, and a pause of 60 s moves the end of Ada's run to 1860 s.
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    server.model().rooms().start(code);
    RoomScreen* room = open(code);
    ASSERT_NE(control(room, texts()->roomsJoinSession()), nullptr);
    control(room, texts()->roomsJoinSession())->activate();
    spin([&] { return current() != nullptr; });
    act(controller().pause());
    pass(60);
    act(controller().resume());
    // The room's plan is over; this run has a minute to go.
    clock.advance(30 * 60 - 60 + 1);
    // The clock has moved 60 + 1741 = 1801 s since the start. The copy is the one held from
    // before, with its end at 1800 s, so it is over while the run has 59 s left.
    const std::optional<cloud::Room> copy = copyOf(code);
    ASSERT_TRUE(copy.has_value() && copy->endsAt.has_value());
    ASSERT_GE(clock.nowSeconds(), *copy->endsAt);
    // Handed straight to the screen, so the decision rests on this copy and the new time, with no
    // check-in in between.
    room->receive(*copy);
    featuretest::settle();
    EXPECT_NE(current(), nullptr) << "a room that ran its plan leaves the paused run alone";
}

// ---- Readiness ----

class Readiness : public RoomFixture {
protected:
    // The coroutine starts at the call and fills `out` when the gate answers, so a test can spin
    // on the optional while it works the sheet.
    QCoro::Task<> gateInto(std::optional<bool>* out) {
        *out = co_await readyForRooms(&host, container());
    }
    std::optional<bool> gate() {
        std::optional<bool> answer;
        gateInto(&answer);
        // An open sheet ends the wait as well as an answer does, so an empty result means that the
        // gate is still asking.
        spin([&] { return answer.has_value() || ui::sheetOpenOver(&host); });
        featuretest::settle();
        return answer;
    }
    void dismiss() {
        for (QWidget* overlay :
             host.window()->findChildren<QWidget*>(QStringLiteral("quillSheetOverlay"))) {
            // Escape is sent straight to the overlay, so closing it does not depend on which
            // widget or window has the focus.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(overlay, &esc);
        }
        featuretest::settle();
    }
};

TEST_F(Readiness, ANameAndABandGoOnWithoutAsking) {
    ready();
    EXPECT_EQ(gate(), true);
    EXPECT_FALSE(ui::sheetOpenOver(&host));
}

TEST_F(Readiness, AFailedUserRequestEndsFalse) {
    // Without the user the gate can check neither band nor name, so a failed request answers no.
    server.script("GET", "/me", ScriptedReply::json(500, {{"detail", "Down for a moment"}}));
    EXPECT_EQ(gate(), false);
}

TEST_F(Readiness, UnderThirteenSeesTheRefusal) {
    ready("under-13");
    EXPECT_EQ(gate(), std::nullopt) << "the refusal sheet is open";
    EXPECT_TRUE(ui::sheetOpenOver(&host));
    dismiss();
    featuretest::settle();
    // The refusal saves nothing: the band was already known.
    EXPECT_TRUE(server.requestsTo("PATCH", "/me").empty());
}

TEST_F(Readiness, ABlankNameAsksForOneAndSavesIt) {
    // A name of blanks counts as none, so the sheet opens although the account has a name field.
    ready("13-17", "   ");
    std::optional<bool> answer;
    gateInto(&answer);
    spin([&] { return !host.window()->findChildren<AboutYouSheet*>().isEmpty(); });
    auto sheets = host.window()->findChildren<AboutYouSheet*>();
    ASSERT_EQ(sheets.size(), 1u);
    AboutYouSheet* sheet = sheets.front();
    ui::Pressable* carryOn = nullptr;
    ASSERT_TRUE(spin([&] {
        carryOn = featuretest::shownControl(sheet, texts()->commonContinue());
        return carryOn != nullptr;
    }));
    // The button stays off until there is a name to save, so an empty one cannot be sent.
    EXPECT_FALSE(carryOn->isEnabled());
    typeInto(sheet->nameField(), QStringLiteral("  Ada  "));
    featuretest::settle();
    EXPECT_TRUE(carryOn->isEnabled());
    carryOn->activate();
    spin([&] { return answer.has_value(); });
    EXPECT_EQ(answer, true);
    // The blanks around the typed name are removed before it is saved, and only the changed field
    // is sent.
    EXPECT_EQ(server.requestsTo("PATCH", "/me").at(0).json(), Json({{"displayName", "Ada"}}));
}

TEST_F(Readiness, DismissingTheNameSheetAnswersFalse) {
    ready("18-plus", nullptr);
    std::optional<bool> answer;
    gateInto(&answer);
    spin([&] { return !host.window()->findChildren<AboutYouSheet*>().isEmpty(); });
    dismiss();
    spin([&] { return answer.has_value(); });
    // Closing the sheet is an answer too. If it gave none, whatever awaits the gate would hang.
    EXPECT_EQ(answer, false);
}

TEST_F(Readiness, AnUnknownBandIsAskedSavedAndTheNameCheckFollowsWithoutAskingAgain) {
    ready(nullptr, "Ada");
    std::optional<bool> answer;
    gateInto(&answer);
    spin(
        [&] { return !host.window()->findChildren<features::account::AgeBandSheet*>().isEmpty(); });
    auto sheets = host.window()->findChildren<features::account::AgeBandSheet*>();
    ASSERT_EQ(sheets.size(), 1u);
    // The band chosen here is one the gate lets through, so with the name already known no second
    // sheet follows.
    sheets.front()->choose(cloud::kAge13to17);
    sheets.front()->save();
    spin([&] { return answer.has_value(); });
    EXPECT_EQ(answer, true);
    EXPECT_EQ(server.requestsTo("PATCH", "/me").at(0).json(), Json({{"ageBand", "13-17"}}));
    EXPECT_EQ(server.model().account("ada@example.com").user.at("ageBand"), "13-17");
    EXPECT_EQ(server.requestsTo("GET", "/me").size(), 1u)
        << "the name check reads the first answer";
    // The saved band also reaches the account held on this device, not just the server.
    EXPECT_EQ(container().read(cloud::accountProvider)->ageBand, "13-17");
}

TEST_F(Readiness, NotNowOnTheBandSheetAnswersFalse) {
    ready(nullptr, "Ada");
    std::optional<bool> answer;
    gateInto(&answer);
    spin(
        [&] { return !host.window()->findChildren<features::account::AgeBandSheet*>().isEmpty(); });
    host.window()->findChildren<features::account::AgeBandSheet*>().front()->notNow();
    spin([&] { return answer.has_value(); });
    EXPECT_EQ(answer, false);
    // Putting the question off must leave the band unknown, so nothing is saved.
    EXPECT_TRUE(server.requestsTo("PATCH", "/me").empty());
}

// ---- The report sheet ----

TEST_F(RoomFixture, ReportChoicesLeaveOutTheUserAndMapToTheirReasons) {
    // Three members, one of them the user, give four choices: the room, the two others by id, and
    // "other".
    std::vector<cloud::RoomMember> members(3);
    members[0].id = "u1";
    members[0].displayName = "Ada";
    members[0].you = true;
    members[1].id = "u2";
    members[1].displayName = "Bo";
    members[2].id = "u3";
    members[2].displayName = "Cy";
    const auto choices = reportChoices(*l10n::current(), members);
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[0].first, "room");
    EXPECT_EQ(choices[1].second, QStringLiteral("Bo’s name"));
    EXPECT_EQ(choices[2].first, "u3");
    EXPECT_EQ(choices[3].first, "other");
    // "room" and "other" are fixed keys; a different key is taken as a member's id and reported as
    // that member's display name.
    EXPECT_EQ(reportFor("room").reason, "room-name");
    EXPECT_FALSE(reportFor("room").memberId.has_value());
    EXPECT_EQ(reportFor("u2").reason, "display-name");
    EXPECT_EQ(reportFor("u2").memberId, "u2");
    EXPECT_EQ(reportFor("other").reason, "other");
}

TEST_F(RoomFixture, TheReportSheetIsDisabledWhileItSendsThenThanks) {
    const std::string code = roomOfBo();
    server.model().rooms().join(code, ada);
    ScriptedReply held = ScriptedReply::empty(204);
    // Holding back the headers keeps the request open until release(), which gives the test time
    // to look at the sheet while it sends.
    held.holdHeaders = true;
    server.script("POST", QByteArray::fromStdString("/rooms/" + code + "/report"), held);
    cloud::Room room;
    // The sheet gets a copy made by hand. Its code has to be the real one, because the scripted
    // path is built from it.
    room.code = code;
    room.members = {cloud::RoomMember{.id = ada, .displayName = "Ada", .you = true},
                    cloud::RoomMember{.id = bo, .displayName = "Bo"}};
    showReportSheet(&host, container(), room);
    spin([&] { return !host.window()->findChildren<ReportRoomSheet*>().isEmpty(); });
    ReportRoomSheet* sheet = host.window()->findChildren<ReportRoomSheet*>().front();
    sheet->choose(bo);
    sheet->sendButton()->activate();
    // Waits for the report to arrive at the server, the point from which the sheet has to count as
    // sending.
    spin([&] {
        return !server.requests().empty() && server.requests().back().path.endsWith("/report");
    });
    EXPECT_TRUE(sheet->sending());
    EXPECT_FALSE(sheet->sendButton()->isEnabled()) << "a second tap cannot send twice";
    server.release();
    spin([&] { return sheet->sent(); });
    EXPECT_TRUE(sheet->sent());
    ASSERT_EQ(server.model().rooms().reports.size(), 0u) << "the scripted answer took the report";
    const auto body = server.requests().back().json();
    // Choosing Bo by id has to end as the reason and member that reportFor() gives for an id.
    EXPECT_EQ(body, Json({{"reason", "display-name"}, {"memberId", bo}}));
}

}  // namespace
}  // namespace quill::features::rooms
