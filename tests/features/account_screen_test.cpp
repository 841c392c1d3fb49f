/*
 * Tests the account screen, the age-band gate with its sheet, and the account part of the settings
 * screen against the test API server. A test first prepares the account, by signing in through the
 * server or by seeding `initial`, and scripts a failing reply where it needs one; then it opens
 * the screen or starts the gate. Replies arrive asynchronously, so results are awaited with
 * spinUntil, and settle() lets rebuilt widgets appear before they are looked up. Outcomes are read
 * from three sides: what the window shows, which requests reached the server, and what the account
 * provider holds.
 */
#include "features/account/account_screen.h"

#include "features/account/age_band.h"
#include "features/account_fixture.h"
#include "features/screen_checks.h"
#include "features/settings/settings_screen.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/rows.h"

#include "util/format.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace quill;
using features::account::AccountScreen;
using features::account::AgeBandSheet;

namespace {

// ---- Pure parts ----

TEST(DeviceIconTest, PhonesComputersTheExtensionAndTheWeb) {
    using ui::FocusIcons;
    // The match is exact and lower-case, and the web icon is the fallback: "linux" gives the
    // computer, while "Linux" and a missing platform both give the web.
    const std::pair<std::optional<std::string>, FocusIcons> cases[] = {
        {"android", FocusIcons::phone},    {"ios", FocusIcons::phone},
        {"windows", FocusIcons::computer}, {"macos", FocusIcons::computer},
        {"linux", FocusIcons::computer},   {"extension", FocusIcons::extension},
        {"web", FocusIcons::web},          {std::nullopt, FocusIcons::web},
        {"Linux", FocusIcons::web},
    };
    for (const auto& [platform, icon] : cases) {
        EXPECT_EQ(features::account::deviceIcon(platform), icon) << platform.value_or("none");
    }
}

// ---- The account screen ----

class AccountScreenTest : public AccountFixture {
protected:
    // Replaces `screen`, so references from an earlier call dangle. The account and any scripted
    // reply meant for the first load have to be in place before this call, as the screen may ask
    // the server as soon as it is up.
    AccountScreen& open() {
        screen = std::make_unique<AccountScreen>(container(), navigation());
        screen->resize(460, 1100);
        screen->show();
        featuretest::settle();
        return *screen;
    }
    // The weekly e-mail switch's row, when the screen shows one.
    features::account::WeeklyEmailRow* weeklyEmail() const {
        // A row that exists but is hidden counts as absent, so null means that the user sees no
        // switch.
        for (auto* row : screen->findChildren<features::account::WeeklyEmailRow*>())
            if (row->isVisibleTo(screen.get())) return row;
        return nullptr;
    }
    // The sign-out action a device row offers; none for this device.
    static ui::IconAction* signOutOf(QWidget* row) {
        // The devices test relies on the null result to tell this device's row from the others.
        for (auto* action : row->findChildren<ui::IconAction*>())
            if (action->isVisibleTo(row)) return action;
        return nullptr;
    }

    // Being a member of the derived class, the screen is destroyed before the server, client and
    // timers of the base fixture.
    std::unique_ptr<AccountScreen> screen;
};

// The empty request list at the end shows that neither opening the screen nor the tap on the
// invitation touches the network while signed out.
TEST_F(AccountScreenTest, SignedOutItOnlyInvitesToSignIn) {
    auto& s = open();
    EXPECT_FALSE(s.signedIn());
    EXPECT_TRUE(hasText(&s, en().accountNotSignedIn()));
    ASSERT_TRUE(tapButton(&s, en().setupBackupTitle()));
    EXPECT_EQ(pushed, QStringList{QStringLiteral("/signin")});
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AccountScreenTest, OnAWideWindowThePageStandsAtThePageWidth) {
    auto& s = open();
    // The page is taken to be the screen's first direct child.
    QWidget* page = s.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
    EXPECT_EQ(page->geometry(), QRect(0, 0, 460, 1100));
    s.resize(1240, 1100);
    featuretest::settle();
    // The page stops growing at 720 and is centred: (1240 - 720) / 2 = 260 on the left. At 460 the
    // window is narrower than that, so the page fills it from 0.
    EXPECT_EQ(page->geometry(), QRect(260, 0, 720, 1100));
    s.resize(460, 1100);
    featuretest::settle();
    EXPECT_EQ(page->geometry(), QRect(0, 0, 460, 1100));
}

TEST_F(AccountScreenTest, TheDevicesListShowsThisDeviceAndSignsOthersOut) {
    const cloud::Account signedIn = signIn();
    // signIn() has already registered this device on the server, so the phone makes two.
    server.model().signInDevice(
        signedIn.id, Json{{"id", "phone-1"}, {"name", "Ada's phone"}, {"platform", "android"}});
    auto& s = open();
    EXPECT_TRUE(hasText(&s, QStringLiteral("ada@example.com")));
    ASSERT_TRUE(spinUntil([&] {
        featuretest::settle();
        return s.deviceRows().size() == 2;
    }));
    const auto rows = s.deviceRows();
    // This device: its system and "This device", no sign-out; the phone has no "os".
    features::account::DeviceRow* here = nullptr;
    features::account::DeviceRow* phone = nullptr;
    // Sorts by the presence of a sign-out action, not by list order. If both rows had one, or
    // neither did, one pointer would stay null and the assertions below would stop the test.
    for (auto* row : rows) (signOutOf(row) ? phone : here) = row;
    ASSERT_NE(here, nullptr);
    ASSERT_NE(phone, nullptr);
    // The name, then one caption line each: the system and "This device"; the phone
    // has no system, only when it was last seen.
    const QStringList hereLines = featuretest::shownTexts(here);
    ASSERT_EQ(hereLines.size(), 3) << hereLines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(hereLines.back(), en().accountThisDevice());
    const QStringList phoneLines = featuretest::shownTexts(phone);
    ASSERT_EQ(phoneLines.size(), 2) << phoneLines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(phoneLines.front(), QStringLiteral("Ada's phone"));
    EXPECT_TRUE(phoneLines.back().startsWith(QStringLiteral("Last seen ")));
    EXPECT_EQ(signOutOf(phone)->accessibleName(),
              en().accountSignOutDevice(QStringLiteral("Ada's phone")));

    signOutOf(phone)->activate();
    ASSERT_TRUE(spinUntil([&] { return ui::sheetOpenOver(&s); }));
    EXPECT_TRUE(hasText(&s, en().accountSignOutDeviceTitle(QStringLiteral("Ada's phone"))));
    // The account screen has a button with this same label for signing out altogether. tapButton
    // takes the last one made, which is the sheet's, so the sheet must be open before the tap.
    ASSERT_TRUE(tapButton(&s, en().accountSignOut()));
    ASSERT_TRUE(spinUntil([&] { return sent("DELETE", "/me/devices/phone-1"); }));
    // The request having arrived doesn't mean that the list has changed yet, so the shorter list
    // is awaited separately, before the toast is read.
    ASSERT_TRUE(spinUntil([&] {
        featuretest::settle();
        return s.deviceRows().size() == 1;
    }));
    EXPECT_EQ(toastOver(&s), en().accountSignedOutDevice(QStringLiteral("Ada's phone")));
}

TEST_F(AccountScreenTest, DevicesThatCannotLoadAreSaidAndNothingElseChanges) {
    signIn();
    // Scripted before open(), because the screen loads the devices on its own once it is shown.
    server.script("GET", "/me/devices",
                  apitest::ScriptedReply::json(500, Json{{"detail", "Down"}}));
    auto& s = open();
    ASSERT_TRUE(spinUntil([&] { return hasText(&s, en().accountDevicesError()); }));
    EXPECT_TRUE(s.signedIn());
}

TEST_F(AccountScreenTest, ANameWithoutAnAddressHasNoWeeklyEmail) {
    // baseOverrides() copies `initial` into the container's overrides, so it has to be set before
    // open() asks for the container. With no e-mail given, the screen falls back to showing the
    // name and leaves the weekly switch out.
    initial = cloud::Account{.id = "u1", .displayName = "Ada"};
    auto& s = open();
    EXPECT_TRUE(hasText(&s, QStringLiteral("Ada")));
    EXPECT_EQ(weeklyEmail(), nullptr);
}

// In daylight the weekly e-mail group casts its whole shadow: the layer lives in the
// page, which has room for it, not in the row, whose edges would cut it square.
TEST_F(AccountScreenTest, TheWeeklyEmailGroupCastsItsWholeShadow) {
    signIn();
    // Built by hand instead of through open(), so that the daylight scope is set before the screen
    // is first shown.
    screen = std::make_unique<AccountScreen>(container(), navigation());
    theme::FocusContext::setScope(screen.get(), theme::FocusTheme::daylight);
    screen->resize(460, 1100);
    screen->show();
    featuretest::settle();
    auto* weekly = weeklyEmail();
    ASSERT_NE(weekly, nullptr);
    ui::ListGroup* group = weekly->findChild<ui::ListGroup*>();
    // The group may sit inside the row or around it: the search below the row comes first, and the
    // climb through the parents runs only if that found nothing, stopping at the nearest group.
    for (QWidget* up = weekly->parentWidget(); up && !group; up = up->parentWidget())
        group = qobject_cast<ui::ListGroup*>(up);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->showsShadow());
    QWidget* host = group->shadowHost();
    ASSERT_NE(host, nullptr);
    // A widget clips what it paints to its own rectangle, so a host that is the row, or lies
    // within it, would cut the shadow off.
    EXPECT_FALSE(host == weekly || weekly->isAncestorOf(host));
    const QRect placed(group->mapTo(host, QPoint(0, 0)), group->size());
    // The group's rectangle in the host's coordinates, grown by 2 at the left and right, 1 above
    // and 3 below, must still fit. A group placed at x = 0 would fail, since its left edge would
    // move to -2.
    EXPECT_TRUE(host->rect().contains(placed.adjusted(-2, -1, 2, 3)));
}

TEST_F(AccountScreenTest, TheWeeklyEmailSendsTheChangeAndSpringsBackOnFailure) {
    signIn();
    auto& s = open();
    auto* weekly = weeklyEmail();
    ASSERT_NE(weekly, nullptr);
    // The switch has to accept changes before set() is called, so the test waits for it to be
    // enabled.
    ASSERT_TRUE(spinUntil([&] {
        featuretest::settle();
        return weekly->enabled();
    }));
    EXPECT_FALSE(weekly->value());

    weekly->set(true);
    // Checked with no wait in between: set() marks the row pending at once, before any reply can
    // be handled.
    EXPECT_TRUE(weekly->pending());
    EXPECT_FALSE(weekly->enabled());  // a second change waits
    ASSERT_TRUE(spinUntil([&] {
        featuretest::settle();
        return !weekly->pending();
    }));
    EXPECT_TRUE(weekly->value());
    const Json body = server.requestsTo("PATCH", "/me").at(0).json();
    EXPECT_EQ(body.at("weeklyEmail"), true);
    EXPECT_EQ(body.at("timeZone").get<std::string>().size(), 6u);

    // Scripted after the first change has been answered, so that it meets the second one. The
    // switch then returns to true, the last value the server accepted, and the toast carries the
    // "detail" text of the reply.
    server.script("PATCH", "/me", apitest::ScriptedReply::json(500, Json{{"detail", "Not now"}}));
    weekly->set(false);
    ASSERT_TRUE(spinUntil([&] {
        featuretest::settle();
        return !weekly->pending();
    }));
    EXPECT_TRUE(weekly->value());
    EXPECT_EQ(toastOver(&s), QStringLiteral("Not now"));
}

TEST_F(AccountScreenTest, SignOutKeepsNothingSignedInAndLeaves) {
    signIn();
    auto& s = open();
    // A single tap is enough here: unlike deleting the account, signing out puts no confirmation
    // sheet in between.
    ASSERT_TRUE(tapButton(&s, en().accountSignOut()));
    ASSERT_TRUE(spinUntil([&] { return pops == 1; }));
    EXPECT_FALSE(account().has_value());
}

TEST_F(AccountScreenTest, DeletingIsConfirmedAndAFailureKeepsTheAccountWithoutAWord) {
    signIn();
    auto& s = open();
    // The scripted reply serves one request. The second attempt below gets the server's normal
    // answer and so succeeds.
    server.script("DELETE", "/me", apitest::ScriptedReply::json(500, Json{{"detail", "Down"}}));
    ASSERT_TRUE(tapButton(&s, en().accountDeleteMyAccount()));
    ASSERT_TRUE(spinUntil([&] { return ui::sheetOpenOver(&s); }));
    EXPECT_TRUE(hasText(&s, en().accountDeleteQuestion()));
    // The same label as the button that opened the sheet; the last one made is the sheet's, so
    // this tap confirms.
    ASSERT_TRUE(tapButton(&s, en().accountDeleteMyAccount()));
    ASSERT_TRUE(spinUntil([&] { return sent("DELETE", "/me"); }));
    featuretest::settle();
    EXPECT_TRUE(account().has_value());
    EXPECT_EQ(pops, 0);
    // The failure is silent as far as the server's text goes: its "Down" must not turn up in a
    // toast, unlike the weekly e-mail's failure.
    EXPECT_NE(toastOver(&s), QStringLiteral("Down"));

    // The screen stays usable after the failure, and the question is asked again before the second
    // attempt.
    ASSERT_TRUE(tapButton(&s, en().accountDeleteMyAccount()));
    ASSERT_TRUE(spinUntil([&] { return ui::sheetOpenOver(&s); }));
    ASSERT_TRUE(tapButton(&s, en().accountDeleteMyAccount()));
    ASSERT_TRUE(spinUntil([&] { return pops == 1; }));
    EXPECT_FALSE(account().has_value());
}

// ---- The age-band gate ----

class AgeBandTest : public AccountFixture {
protected:
    // A bare widget stands in for the page that calls the gate; the sheet and the toasts appear in
    // its window.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(460, 900);
        host->show();
    }
    // Starts the gate; its answer lands in `answer`.
    void gate() {
        // The lambda captures nothing and takes `self` as a parameter on purpose. Parameters are
        // copied into the coroutine's frame, but captures live in the lambda object, which is gone
        // at the end of this statement while the coroutine is still waiting.
        features::common::launch(host.get(), [](AgeBandTest* self) -> QCoro::Task<> {
            self->answer =
                co_await features::account::ensureAgeBand(self->host.get(), self->container());
        }(this));
    }
    // Looked up afresh on each call, and null while no sheet exists, so tests wait for it before
    // using the result.
    AgeBandSheet* sheet() { return host->window()->findChild<AgeBandSheet*>(); }
    // Whether the sheet shows the step for a child's band: its title and the way back.
    bool showsUnder13() {
        // Needs an open sheet, since hasText() goes through the sheet to its window. The way back
        // is checked too, as the title alone wouldn't show that the step can be left.
        return hasText(sheet(), en().ageUnder13Title()) &&
               featuretest::shownControl(sheet(), en().ageWrongAge()) != nullptr;
    }

    std::unique_ptr<QWidget> host;
    // Empty until the gate finishes, which is how tests tell "still asking" from a refusal. Reset
    // it before starting the gate again, or the wait ends at once on the old answer.
    std::optional<bool> answer;
};

TEST_F(AgeBandTest, AKnownBandDecidesWithoutASheet) {
    struct Case {
        const char* band;
        bool answer;
    } cases[] = {{"under-13", false}, {"13-17", true}, {"18-plus", true}};
    // Seeded instead of using signIn(), whose own request would make the check for an empty
    // request list fail.
    initial = cloud::Account{.id = "u1", .ageBand = "18-plus"};
    for (const auto& c : cases) {
        platform::waitTask(accounts().rememberAgeBand(c.band));
        answer.reset();
        gate();
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.answer) << c.band;
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_TRUE(toastOver(host.get()).isEmpty());
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST_F(AgeBandTest, ABandTheServerHoldsIsFetchedOnceAndRemembered) {
    signIn();
    // Set on the server after signing in, so the client's copy of the account still lacks the band
    // and the gate has to ask for it.
    server.model().account("ada@example.com").user["ageBand"] = "18-plus";
    gate();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(account()->ageBand, "18-plus");
    answer.reset();
    gate();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    // Still one request after two passes: the second was decided from the band remembered by the
    // first.
    EXPECT_EQ(server.requestsTo("GET", "/me").size(), 1u);
}

TEST_F(AgeBandTest, SignedOutTheGateSaysWhyAndRefuses) {
    gate();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(toastOver(host.get()), en().cloudNotSignedIn());
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(AgeBandTest, SavingABandSendsItAndLetsTheCallerGoOn) {
    signIn();
    gate();
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->titleText(), en().ageAskTitle());
    EXPECT_EQ(sheet()->bodyText(), en().ageAskBody());
    EXPECT_FALSE(sheet()->primary()->isEnabled());
    sheet()->choose("13-17");
    EXPECT_TRUE(sheet()->primary()->isEnabled());
    sheet()->save();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    // Compared as a whole, so the band must be the sole field in the body; the weekly e-mail's
    // change also sends a time zone.
    EXPECT_EQ(server.requestsTo("PATCH", "/me").at(0).json(), (Json{{"ageBand", "13-17"}}));
    EXPECT_EQ(account()->ageBand, "13-17");
}

TEST_F(AgeBandTest, NotNowAndDismissingBothRefuse) {
    signIn();
    for (bool dismiss : {false, true}) {
        answer.reset();
        gate();
        // Visibility is required as well, because the second round starts soon after the first
        // sheet was closed.
        ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr && sheet()->isVisible(); }));
        if (dismiss) {
            // Escape, as a person would press it: the sheet passes it to its backdrop.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent straight to the sheet, so the test doesn't depend on which widget has the
            // keyboard focus.
            QApplication::sendEvent(sheet(), &escape);
        } else {
            sheet()->notNow();
        }
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(*answer);
        featuretest::settle();
    }
    EXPECT_FALSE(sent("PATCH", "/me"));
}

TEST_F(AgeBandTest, UnderThirteenIsNeverSentAndOnlyRemovingTheAccountTalksToTheServer) {
    signIn();
    gate();
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
    sheet()->choose("under-13");
    // For this band, save() moves to the next step on the spot instead of sending, so no wait is
    // needed before the check.
    sheet()->save();
    EXPECT_TRUE(showsUnder13());
    EXPECT_EQ(sheet()->titleText(), en().ageUnder13Title());
    sheet()->wrongAge();
    EXPECT_FALSE(showsUnder13());
    // Going back keeps the earlier choice, so save() can be called again without choosing.
    EXPECT_EQ(sheet()->chosen(), "under-13");
    sheet()->save();
    EXPECT_TRUE(showsUnder13());
    EXPECT_FALSE(sent("PATCH", "/me"));

    sheet()->remove();
    // Removing the account also ends the gate, with a refusal, and signs the client out.
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(sent("DELETE", "/me"));
    EXPECT_FALSE(account().has_value());
    EXPECT_FALSE(sent("PATCH", "/me"));
}

TEST_F(AgeBandTest, AFailedSaveKeepsTheSheetOpenWithItsChoice) {
    signIn();
    server.script("PATCH", "/me", apitest::ScriptedReply::json(500, Json{{"detail", "Busy"}}));
    gate();
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
    sheet()->choose("18-plus");
    sheet()->save();
    // Both conditions matter: sent() turns true when the request arrives, while busy() lasts until
    // the sheet has dealt with the reply.
    ASSERT_TRUE(spinUntil([&] { return sent("PATCH", "/me") && !sheet()->busy(); }));
    EXPECT_EQ(toastOver(host.get()), QStringLiteral("Busy"));
    EXPECT_EQ(sheet()->chosen(), "18-plus");
    // The gate is still waiting on the open sheet, so the caller has been told nothing yet, and
    // the account has not taken the band.
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(account()->ageBand, std::nullopt);
}

TEST_F(AgeBandTest, AnOwnSaveActionRunsInsteadAndTheNewAccountBodyLeadsWithTheQuestion) {
    signIn();
    std::vector<std::string> saved;
    // The outer optional says whether the sheet has closed, the inner one is the sheet's own
    // result.
    std::optional<std::optional<bool>> closed;
    features::common::launch(
        host.get(),
        [](QWidget* context, platform::ProviderContainer* container,
           std::vector<std::string>* saved,
           std::optional<std::optional<bool>>* closed) -> QCoro::Task<> {
            // Stands in for the usual save, so the band lands in `saved` and no PATCH reaches the
            // server.
            features::account::SaveAgeBand save = [saved](std::string band) -> QCoro::Task<> {
                saved->push_back(band);
                co_return;
            };
            *closed = co_await features::account::showAgeBandSheet(context, *container, true, save);
        }(host.get(), &container(), &saved, &closed));
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->titleText(), en().ageNewAccountTitle());
    EXPECT_TRUE(sheet()->bodyText().startsWith(en().ageAskTitle()));
    EXPECT_TRUE(sheet()->bodyText().endsWith(en().ageAskBody()));
    sheet()->choose("18-plus");
    sheet()->save();
    ASSERT_TRUE(spinUntil([&] { return closed.has_value(); }));
    EXPECT_EQ(*closed, std::optional<bool>(true));
    EXPECT_EQ(saved, std::vector<std::string>{"18-plus"});
    EXPECT_FALSE(sent("PATCH", "/me"));
}

// ---- The You tab ----

TEST_F(AccountScreenTest, SignedInTheYouTabShowsTheProfileAccountSyncSwitchAndConnectedApps) {
    initial = cloud::Account{.id = "u1", .email = "ada@example.com", .handle = "ada"};
    features::settings::SettingsScreen you(container(), [this](const QString& l) { pushed << l; });
    you.resize(460, 1400);
    you.show();
    featuretest::settle();
    for (const char* location : {"/settings/profile", "/settings/account", "/settings/calendar",
                                 "/settings/task-apps", "/settings/task-lock"}) {
        // rows() is keyed by the location a row leads to.
        EXPECT_TRUE(you.rows().count(QString::fromUtf8(location))) << location;
    }
    EXPECT_FALSE(you.rows().count(QStringLiteral("/signin")));
    EXPECT_TRUE(hasText(&you, QStringLiteral("@ada")));
    // The switch of the settings that follow the account, known by its title and caption.
    const QString syncName =
        en().settingsSyncSettings() + QLatin1Char('\n') + en().settingsSyncSettingsCaption();
    auto* sync = featuretest::shownControl(&you, syncName);
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(ui::accessibleStateOf(sync).checked);
    // The switch starts on, so activating it turns syncing off; the change is read back from the
    // settings provider, not from the widget.
    sync->activate();
    ASSERT_TRUE(
        spinUntil([&] { return !container().read(state::settingsProvider)->syncSettings; }));

    // Signing out takes the rows away at once.
    platform::waitTask(accounts().signOut());
    featuretest::settle();
    EXPECT_TRUE(you.rows().count(QStringLiteral("/signin")));
    EXPECT_FALSE(you.rows().count(QStringLiteral("/settings/account")));
    EXPECT_EQ(featuretest::shownControl(&you, syncName), nullptr);
}

}  // namespace

// The account screen with its device rows, and the age-band sheet over a page, take a
// new language from the texts they watch; the sheet keeps the band picked.
TEST_F(AccountScreenTest, TheScreenAndItsDeviceRowsFollowALanguageChange) {
    const cloud::Account signedIn = signIn();
    server.model().signInDevice(
        signedIn.id, Json{{"id", "phone-1"}, {"name", "Ada's phone"}, {"platform", "android"}});
    auto& s = open();
    ASSERT_TRUE(spinUntil([&] {
        featuretest::settle();
        return s.deviceRows().size() == 2;
    }));
    const featuretest::Retexted yo = featuretest::changeLanguageAndLook(container(), &s, "yo");
    EXPECT_TRUE(yo.stale.isEmpty()) << yo.stale.join(" | ").toStdString();
    // Changing the language may build the list anew, so both rows are awaited again before their
    // texts are read.
    ASSERT_TRUE(spinUntil([&] {
        featuretest::settle();
        return s.deviceRows().size() == 2;
    }));
    const QStringList shown = featuretest::everyShownText(&s);
    EXPECT_TRUE(shown.contains(yo.texts->accountThisDevice()));
    EXPECT_TRUE(shown.contains(yo.texts->accountYourDevices()));
}

TEST_F(AgeBandTest, TheSheetFollowsALanguageChangeAndKeepsTheBandPicked) {
    signIn();
    gate();
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr && sheet()->isVisible(); }));
    // Picked before the language changes, so a sheet rebuilt without its state would lose the
    // choice and disable the primary button again.
    sheet()->choose(cloud::kAge18Plus);
    const featuretest::Retexted yo =
        featuretest::changeLanguageAndLook(container(), host->window(), "yo");
    EXPECT_TRUE(yo.stale.isEmpty()) << yo.stale.join(" | ").toStdString();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->titleText(), yo.texts->ageAskTitle());
    EXPECT_EQ(sheet()->chosen(), std::optional<std::string>(cloud::kAge18Plus));
    EXPECT_TRUE(sheet()->primary()->isEnabled());
}
