// The screens of the signed-in account, opened while nobody is signed in (signed
// out elsewhere, or an old address): each offers signing in instead of showing a
// failure, and shows its own content once signed in.
#include "account_fixture.h"

#include "features/account/account_screen.h"
#include "features/account/sign_in_screen.h"
#include "features/groups/group_link_screen.h"
#include "features/groups/groups_screen.h"
#include "features/groups/organise_group.h"
#include "features/onboarding/setup_checklist.h"
#include "features/people/creator_screen.h"
#include "features/people/directory_screen.h"
#include "features/people/published_screen.h"
#include "features/people/report_sheet.h"
#include "features/rooms/room_screen.h"
#include "features/rooms/rooms_screen.h"
#include "features/settings/calendar_screen.h"
#include "features/settings/settings_screen.h"
#include "features/tasks/task_apps_screen.h"
#include "features/tasks/task_lock_screen.h"
#include "features/together/together_tab.h"

#include "ui/rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quill;
using apitest::spinUntil;

namespace {

// Adds nothing to the account fixture; it gives these tests a suite name of their own.
class SignedOutScreensTest : public AccountFixture {};

// The texts are functions so that they are looked up when a check runs, not when the table is
// built. make returns a bare pointer, and the caller must take ownership of it.
struct SignedOutCase {
    const char* name;
    std::function<QWidget*(platform::ProviderContainer&, features::common::Navigation)> make;
    // The screen's own words for what signing in brings.
    std::function<QString()> signedOutText;
    // A text the screen shows once signed in and loaded.
    std::function<QString()> signedInText;
};

// Takes each screen through one round: signed out it shows its own invitation and none of the
// failure texts, its button leads to /signin, and after signing in the same widget shows its
// content.
TEST_F(SignedOutScreensTest, OfferSigningInThenShowTheirContentOnceSignedIn) {
    const SignedOutCase cases[] = {
        {"task lock",
         [](platform::ProviderContainer& c, features::common::Navigation n) -> QWidget* {
             return new features::tasks::TaskLockScreen(c, std::move(n));
         },
         [] { return l10n::current()->taskLockSignedOut(); },
         [] { return l10n::current()->taskLockOffText(); }},
        {"task apps",
         [](platform::ProviderContainer& c, features::common::Navigation n) -> QWidget* {
             return new features::tasks::TaskAppsScreen(c, std::move(n));
         },
         [] { return l10n::current()->taskAppsSignedOut(); },
         [] { return l10n::current()->taskAppsIntro(); }},
        {"calendar",
         [](platform::ProviderContainer& c, features::common::Navigation n) -> QWidget* {
             return new features::settings::CalendarScreen(c, std::move(n), std::nullopt,
                                                           std::nullopt);
         },
         [] { return l10n::current()->togetherSignedOut(); },
         [] { return l10n::current()->calendarNoLink(); }},
    };
    const auto texts = l10n::current();
    for (const SignedOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round ends signed in, so the next one has to sign out first. In a round that
        // starts with no account there is nothing to do.
        if (account()) platform::waitTask(accounts().signOut());
        // The list is shared by all rounds; without clearing it the second round would find
        // "/signin" twice and fail the comparison.
        pushed.clear();
        // Owns the screen for this round, so it is destroyed before the next round signs out.
        std::unique_ptr<QWidget> screen(c.make(container(), navigation()));
        screen->resize(460, 900);
        screen->show();
        featuretest::settle();
        EXPECT_TRUE(spinUntil([&] { return hasText(screen.get(), c.signedOutText()); }));
        // These are the failure texts of the three screens in the table. All three are checked on
        // each screen, which keeps the loop the same for every case.
        EXPECT_FALSE(hasText(screen.get(), texts->taskLockOfflineTitle()));
        EXPECT_FALSE(hasText(screen.get(), texts->taskAppsCouldNotReach()));
        EXPECT_FALSE(hasText(screen.get(), texts->calendarLoadFailed()));
        ASSERT_TRUE(tapButton(screen.get(), texts->togetherSignIn()));
        EXPECT_TRUE(pushed == QStringList{QStringLiteral("/signin")});

        // The screen is neither rebuilt nor reopened here, so it must notice the new account by
        // itself and drop its signed-out text.
        signIn();
        EXPECT_TRUE(spinUntil([&] { return hasText(screen.get(), c.signedInText()); }));
        EXPECT_FALSE(hasText(screen.get(), c.signedOutText()));
    }
}

// A build whose API base address is empty has no account server: no screen offers
// signing in there, and each place that would says so in one sentence.
class NoServerTest : public AccountFixture {
protected:
    // Puts in a client with an empty base address before the test body runs, so the screens made
    // there meet a client without a server. The transport shares the fixture's timers. The base
    // class's SetUp is not called from here.
    void SetUp() override {
        api = std::make_shared<cloud::ApiClient>(QString(),
                                                 std::make_shared<cloud::MemoryTokenStore>(),
                                                 std::make_shared<cloud::NetworkTransport>(timers));
    }
};

// How many "Do it" buttons the list row that shows `title` holds.
int doItOnRowOf(QWidget* screen, const QString& title) {
    // Looks at the first row with a label equal to the title and counts the matching buttons in
    // it. A missing row gives -1, not 0, so a check for 0 proves that the row is there and has no
    // such button.
    featuretest::settle();
    for (auto* row : screen->findChildren<ui::ListRow*>()) {
        const auto labels = row->findChildren<ui::KitLabel*>();
        // The whole label text must match, so a row that merely mentions the title in a longer
        // sentence is passed over.
        if (std::none_of(labels.begin(), labels.end(), [&](auto* l) { return l->text() == title; }))
            continue;
        int count = 0;
        for (auto* b : row->findChildren<ui::Pressable*>())
            if (b->accessibleName() == l10n::current()->setupGo()) ++count;
        return count;
    }
    return -1;
}

// Builds sixteen screens one after another without an account server and holds them to the same
// rules: the no-server sentence is shown, no sign-in or retry button exists, no sheet opens and
// nothing is pushed. The directory link and the report sheet follow separately, as they are not
// screens of their own.
TEST_F(NoServerTest, NoScreenOffersSigningInAndEachSaysThereIsNoServer) {
    using Make = std::function<QWidget*(platform::ProviderContainer&, features::common::Navigation,
                                        QStringList&)>;
    // make also receives the list of pushed places, because two of the screens take callbacks of
    // their own instead of the common navigation and have to record into it themselves.
    const struct {
        const char* name;
        Make make;
        // Empty unless a row sets it, and an empty std::function tests as false, so the loop can
        // skip it.
        std::function<void(QWidget*)> alsoCheck = {};
    } cases[] = {
        {"you tab",
         [](auto& c, auto, QStringList& pushed) -> QWidget* {
             // The callback keeps a reference to the list, not a copy, so what the screen pushes
             // later is seen by the loop's check. The list must outlive the screen.
             return new features::settings::SettingsScreen(
                 c, [&pushed](const QString& to) { pushed.push_back(to); });
         }},
        {"account",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::account::AccountScreen(c, std::move(n));
         }},
        {"sign-in",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::account::SignInScreen(c, std::move(n), std::nullopt);
         }},
        {"sign-in link",
         [](auto& c, auto n, auto&) -> QWidget* {
             // Opened with a token, this screen would normally ask for confirmation in a sheet;
             // without a server there is nothing to confirm, which the loop's sheet check covers.
             return new features::account::SignInScreen(c, std::move(n),
                                                        QStringLiteral("a-token-of-twenty-chars"));
         }},
        {"together",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::together::TogetherTab(c, std::move(n));
         }},
        {"task lock",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::tasks::TaskLockScreen(c, std::move(n));
         }},
        {"task apps",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::tasks::TaskAppsScreen(c, std::move(n));
         }},
        {"calendar",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::settings::CalendarScreen(c, std::move(n), std::nullopt,
                                                           std::nullopt);
         }},
        {"organise group",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::groups::OrganiseGroupScreen(c, std::move(n), "group-1", false);
         }},
        {"rooms",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::rooms::RoomsScreen(c, std::move(n));
         }},
        {"room",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::rooms::RoomScreen(c, std::move(n), QStringLiteral("ABCD2345"));
         }},
        {"groups",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::groups::GroupsScreen(c, std::move(n));
         }},
        {"group link",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::groups::GroupLinkScreen(c, std::move(n),
                                                          QStringLiteral("ABCD2345"));
         }},
        {"creator",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::people::CreatorScreen(c, std::move(n), "ada");
         }},
        {"published preset",
         [](auto& c, auto n, auto&) -> QWidget* {
             return new features::people::PublishedPresetScreen(c, std::move(n), "deep-work");
         }},
        {"set-up checklist",
         [](auto& c, auto, QStringList& pushed) -> QWidget* {
             // Both ways of navigating record into the same list, and the extra value that comes
             // with a push is dropped, since just the place matters here.
             features::onboarding::ChecklistNavigation nav;
             nav.go = [&pushed](const QString& to) { pushed.push_back(to); };
             nav.push = [&pushed](const QString& to, std::any) { pushed.push_back(to); };
             return new features::onboarding::SetupScreen(c, std::move(nav), {});
         },
         // The backup step offers nothing to do; the others still lead somewhere.
         [](QWidget* screen) {
             const auto texts = l10n::current();
             // 0 means the backup row is shown without its button; had the row been left out, the
             // result would be -1 and the check would fail.
             EXPECT_EQ(doItOnRowOf(screen, texts->setupBackupTitle()), 0);
             EXPECT_EQ(doItOnRowOf(screen, texts->setupTogetherTitle()), 1);
         }},
    };
    const auto texts = l10n::current();
    // Buttons that would lead to signing in, plus "try again", as repeating a request cannot help
    // when there is no server. They are looked for on every screen, whichever one they belong to.
    const QStringList offers{texts->togetherSignIn(),          texts->setupBackupTitle(),
                             texts->settingsBackUpAndSignIn(), texts->accountContinueInBrowser(),
                             texts->accountEmailMeLink(),      texts->accountContinueGoogle(),
                             texts->creatorsSignInToFollow(),  texts->commonTryAgain()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pushed.clear();
        // Each screen lives for one round and is gone before the next is built, so no sheet or
        // text carries over.
        std::unique_ptr<QWidget> screen(c.make(container(), navigation(), pushed));
        screen->resize(460, 900);
        screen->show();
        featuretest::settle();
        EXPECT_TRUE(hasText(screen.get(), texts->cloudNoServer()));
        for (const QString& offer : offers)
            EXPECT_EQ(button(screen.get(), offer), nullptr) << offer.toStdString();
        // Matters most for the row opened with a link token, where a confirmation sheet would
        // offer a sign-in that cannot be carried out.
        EXPECT_FALSE(ui::sheetOpenOver(screen.get()));
        if (c.alsoCheck) c.alsoCheck(screen.get());
        EXPECT_TRUE(pushed.isEmpty());
    }
    // The presets tab leaves out the way to a directory that cannot load.
    std::unique_ptr<QWidget> directory(
        features::people::directoryLink(container(), *texts, navigation()));
    // The function still returns a widget, so the absence is checked on its contents: there must
    // be no navigation row to tap.
    EXPECT_TRUE(directory->findChildren<ui::NavRow*>().isEmpty());
    // Reporting, which would need an account, says there is no server instead of
    // opening sign-in.
    pushed.clear();
    // A plain widget stands in for the page the sheet would open over, and the toast is then
    // looked up over that same widget.
    QWidget host;
    host.resize(460, 900);
    host.show();
    // Null is the sign that no sheet was opened; the reason is given to the person as a toast
    // instead.
    EXPECT_EQ(features::people::showReportSheet(&host, container(), navigation(), "profile", "ada",
                                                QStringLiteral("@ada")),
              nullptr);
    EXPECT_EQ(toastOver(&host), texts->cloudNoServer());
    EXPECT_TRUE(pushed.isEmpty());
    // Checked once at the end, so it covers the whole test: neither the screens nor the attempt to
    // report sent anything to the fixture's server.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
