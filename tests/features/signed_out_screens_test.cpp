// The screens of the signed-in account, opened while nobody is signed in (signed
// out elsewhere, or an old address): each offers signing in instead of showing a
// failure, and shows its own content once signed in.
#include "account_fixture.h"

#include "features/settings/calendar_screen.h"
#include "features/tasks/task_apps_screen.h"
#include "features/tasks/task_lock_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quill;
using apitest::spinUntil;

namespace {

class SignedOutScreensTest : public AccountFixture {};

struct SignedOutCase {
    const char* name;
    std::function<QWidget*(platform::ProviderContainer&, features::common::Navigation)> make;
    // A text the screen shows once signed in and loaded.
    std::function<QString()> signedInText;
};

TEST_F(SignedOutScreensTest, OfferSigningInThenShowTheirContentOnceSignedIn) {
    const SignedOutCase cases[] = {
        {"task lock",
         [](platform::ProviderContainer& c, features::common::Navigation n) -> QWidget* {
             return new features::tasks::TaskLockScreen(c, std::move(n));
         },
         [] { return l10n::current()->taskLockOffText(); }},
        {"task apps",
         [](platform::ProviderContainer& c, features::common::Navigation n) -> QWidget* {
             return new features::tasks::TaskAppsScreen(c, std::move(n));
         },
         [] { return l10n::current()->taskAppsIntro(); }},
        {"calendar",
         [](platform::ProviderContainer& c, features::common::Navigation n) -> QWidget* {
             return new features::settings::CalendarScreen(c, std::move(n), std::nullopt,
                                                           std::nullopt);
         },
         [] { return l10n::current()->calendarNoLink(); }},
    };
    const auto texts = l10n::current();
    for (const SignedOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (account()) platform::waitTask(accounts().signOut());
        pushed.clear();
        std::unique_ptr<QWidget> screen(c.make(container(), navigation()));
        screen->resize(460, 900);
        screen->show();
        featuretest::settle();
        EXPECT_TRUE(spinUntil([&] { return hasText(screen.get(), texts->togetherSignedOut()); }));
        EXPECT_FALSE(hasText(screen.get(), texts->taskLockOfflineTitle()));
        EXPECT_FALSE(hasText(screen.get(), texts->taskAppsCouldNotReach()));
        EXPECT_FALSE(hasText(screen.get(), texts->calendarLoadFailed()));
        ASSERT_TRUE(tapButton(screen.get(), texts->togetherSignIn()));
        EXPECT_TRUE(pushed == QStringList{QStringLiteral("/signin")});

        signIn();
        EXPECT_TRUE(spinUntil([&] { return hasText(screen.get(), c.signedInText()); }));
        EXPECT_FALSE(hasText(screen.get(), texts->togetherSignedOut()));
    }
}

}  // namespace
