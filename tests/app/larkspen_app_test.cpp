#include "app/larkspen_app.h"

#include "app/router_provider.h"
#include "app/routes.h"
#include "features/presets/home_shell.h"
#include "features/presets/versions_screen.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/router_view.h"
#include "state/settings_notifier.h"
#include "state/store_fixture.h"
#include "theme/focus_context.h"
#include "theme/theme_entry.h"
#include "ui/label.h"
#include "ui/pressable.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quill::app {
namespace {

using platform::ScreenContext;

// Screens that name themselves after their route; the Focus tab and the run page
// hold a text field.
std::vector<platform::ScreenFactory> namedScreens() {
    // Holds one factory for each route, in the order of `appRoutes()`. The order has to be kept,
    // since a factory in the list does not say which route it belongs to.
    std::vector<platform::ScreenFactory> screens;
    for (const AppRoute& route : appRoutes()) {
        const QString path = route.spec.path;
        // `path` is captured by value because the factory runs long after this loop iteration has
        // ended; a reference would dangle.
        screens.push_back([path](const ScreenContext&) -> QWidget* {
            auto* page = new QWidget;
            page->setObjectName(path);
            auto* layout = new QVBoxLayout(page);
            if (path == QLatin1String("/focus") || path == QLatin1String("/run")) {
                // The field gives the tests some state to lose: typed text survives only if the
                // page itself is kept and not rebuilt.
                auto* field = new QLineEdit(page);
                field->setObjectName(QStringLiteral("field"));
                layout->addWidget(field);
            }
            return page;
        });
    }
    return screens;
}

class LarkspenAppTest : public StoreFixture {
protected:
    void SetUp() override {
        state::AppSettings settings;
        // Without this the router would lead to the intro instead of the Focus tab.
        settings.onboarded = true;
        // A fixed starting theme, and English as the device language below, make later changes to
        // sunlight and `yo` real changes.
        settings.theme = state::ThemeChoice::daylight;
        extraOverrides.push_back(state::initialSettingsProvider.overrideWithValue(
            std::make_shared<const state::AppSettings>(settings)));
        extraOverrides.push_back(theme::colorSchemeProvider.overrideWithValue(scheme));
        extraOverrides.push_back(l10n::deviceLocalesProvider.overrideWithValue(
            std::vector<l10n::AppLocale>{{QStringLiteral("en"), {}}}));
    }

    // The window is built on the first call and the same one is returned afterwards, so a test can
    // change settings before it exists. It is shown because `isVisible()` in Qt is false for any
    // child of a hidden window.
    LarkspenApp& app() {
        if (!m_app) {
            m_app = std::make_unique<LarkspenApp>(container(), namedScreens(),
                                                  &features::presets::homeShell);
            m_app->resize(460, 820);
            m_app->show();
        }
        return *m_app;
    }
    QWidget* page() { return app().routerView()->currentPage(); }
    // Returns only when the update has completed. What listens to the settings may still react
    // later, which is why the tests spin for the theme.
    void change(state::SettingsNotifier::Change change) {
        wait(container().read(state::settingsProvider.notifier()).update(std::move(change)));
    }

    // The provider gets this same shared object, so `setDark()` in a test acts as a change of the
    // desktop's preference. It starts as light.
    std::shared_ptr<platform::FixedColorScheme> scheme =
        std::make_shared<platform::FixedColorScheme>(false);

private:
    std::unique_ptr<LarkspenApp> m_app;
};

TEST_F(LarkspenAppTest, OpensOnTheFocusTabInsideTheTabShell) {
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->objectName(), QStringLiteral("/focus"));
    QWidget* shell = app().routerView()->shellWidget();
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->isVisible());
    auto* tab = shell->findChild<ui::Pressable*>(QStringLiteral("Tab0"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->accessibleName(), l10n::current()->homeTabFocus());
}

TEST_F(LarkspenAppTest, TabsKeepTheirPagesAndAPushedPageCoversTheShell) {
    // The pointer is kept to show that returning to the tab brings back the same widget, not a new
    // page with the same name.
    QWidget* focus = page();
    auto* shell = app().routerView()->shellWidget();
    shell->findChild<ui::Pressable*>(QStringLiteral("Tab3"))->activate();
    EXPECT_EQ(page()->objectName(), QStringLiteral("/insights"));
    EXPECT_FALSE(focus->isVisible());
    shell->findChild<ui::Pressable*>(QStringLiteral("Tab0"))->activate();
    EXPECT_EQ(page(), focus);
    EXPECT_TRUE(focus->isVisible());

    app().router().push(QStringLiteral("/run"));
    EXPECT_EQ(page()->objectName(), QStringLiteral("/run"));
    EXPECT_FALSE(shell->isVisible());
    // A `QPointer` becomes null when its widget is destroyed, so it can be tested after the pop,
    // when a plain pointer would dangle.
    QPointer<QWidget> run = page();
    app().router().pop();
    EXPECT_EQ(page(), focus);
    // Qt carries out `deleteLater()` through a posted event. Sending those events here makes the
    // deletion happen before the check, without waiting for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(run.isNull()) << "a popped page is destroyed";
}

TEST_F(LarkspenAppTest, ThemeAndLanguageChangesKeepTheLocationAndTypedText) {
    auto* focusField = page()->findChild<QLineEdit*>(QStringLiteral("field"));
    focusField->setText(QStringLiteral("typed in a tab"));
    app().router().push(QStringLiteral("/run"));
    QWidget* run = page();
    auto* runField = run->findChild<QLineEdit*>(QStringLiteral("field"));
    runField->setText(QStringLiteral("typed on a pushed page"));
    runField->setFocus();
    // Taken before the change on purpose: the tab that already exists must get the new text, so
    // the shell has to be updated in place.
    auto* tab =
        app().routerView()->shellWidget()->findChild<ui::Pressable*>(QStringLiteral("Tab0"));

    // Theme and language change in one update, while `copyWith` carries over the settings not
    // named, such as `onboarded`.
    change([](const state::AppSettings& s) {
        return s.copyWith({.theme = state::ThemeChoice::sunlight, .language = std::string("yo")});
    });
    EXPECT_TRUE(spinUntil(
        [] { return theme::FocusContext::instance().theme() == theme::FocusTheme::sunlight; }));
    EXPECT_EQ(l10n::current()->localeName(), QStringLiteral("yo"));
    EXPECT_EQ(tab->accessibleName(), l10n::current()->homeTabFocus());

    // The same pointer means the pushed page was not rebuilt, so the text typed into it is still
    // there. The tab page hidden beneath it is checked the same way after the pop.
    EXPECT_EQ(page(), run);
    EXPECT_EQ(app().router().currentLocation().path(), QStringLiteral("/run"));
    EXPECT_EQ(runField->text(), QStringLiteral("typed on a pushed page"));
    app().router().pop();
    EXPECT_EQ(page()->findChild<QLineEdit*>(QStringLiteral("field")), focusField);
    EXPECT_EQ(focusField->text(), QStringLiteral("typed in a tab"));
}

TEST_F(LarkspenAppTest, SystemThemeFollowsTheDesktopPreference) {
    // This runs before the first `app()` call, so the window starts out following the desktop,
    // which is light at this point.
    change([](const state::AppSettings& s) {
        return s.copyWith({.theme = state::ThemeChoice::system});
    });
    app();
    EXPECT_TRUE(spinUntil(
        [] { return theme::FocusContext::instance().theme() == theme::FocusTheme::daylight; }));
    scheme->setDark(true);
    EXPECT_TRUE(spinUntil(
        [] { return theme::FocusContext::instance().theme() == theme::FocusTheme::lamplight; }));
    // The desktop is still dark here, so the return to daylight can only come from the explicit
    // choice taking precedence.
    change([](const state::AppSettings& s) {
        return s.copyWith({.theme = state::ThemeChoice::daylight});
    });
    EXPECT_TRUE(spinUntil(
        [] { return theme::FocusContext::instance().theme() == theme::FocusTheme::daylight; }));
}

TEST(ThemeForTest, ChoosesByTheSettingAndTheDesktop) {
    using state::ThemeChoice;
    using theme::FocusTheme;
    // Only `system` looks at the second argument: dark gives lamplight and light gives daylight.
    EXPECT_EQ(theme::themeFor(ThemeChoice::system, true), FocusTheme::lamplight);
    EXPECT_EQ(theme::themeFor(ThemeChoice::system, false), FocusTheme::daylight);
    // An explicit choice must give the same theme for both desktop values; sunlight, for example,
    // stays sunlight when `dark` is true.
    for (bool dark : {false, true}) {
        EXPECT_EQ(theme::themeFor(ThemeChoice::lamplight, dark), FocusTheme::lamplight);
        EXPECT_EQ(theme::themeFor(ThemeChoice::daylight, dark), FocusTheme::daylight);
        EXPECT_EQ(theme::themeFor(ThemeChoice::sunlight, dark), FocusTheme::sunlight);
    }
}

TEST_F(LarkspenAppTest, TheRouteTableShowsTheNotFoundPageForAnUnknownRoute) {
    // This constructor takes no factories, so the window uses the program's own screens. The
    // fixture's `app()` is not called, and this window is never shown, so the checks rely on
    // object names and router state rather than visibility.
    LarkspenApp real(container());
    real.router().push(QStringLiteral("/no-such-screen?token=secret"));
    QWidget* current = real.routerView()->currentPage();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->objectName(), QStringLiteral("NotFoundPage"));
    auto* path = current->findChild<ui::KitLabel*>(QStringLiteral("NotFoundPath"));
    ASSERT_NE(path, nullptr);
    // The path only: what the query carries is not shown.
    EXPECT_EQ(path->text(), QStringLiteral("/no-such-screen"));
    // Back leaves the page again.
    current->findChild<ui::Pressable*>(QStringLiteral("NotFoundBack"))->activate();
    // The shell shows again only once the pushed page is gone, so this proves that the button left
    // the page.
    EXPECT_TRUE(real.router().shellShown());
}

TEST_F(LarkspenAppTest, ThePresetsVersionsRouteOpensTheVersionsScreen) {
    LarkspenApp real(container());
    // The test stores no preset `p1` beforehand. What matters is that the pattern with an id in
    // the middle matches and builds the right type of screen, not what the screen lists.
    real.router().push(QStringLiteral("/preset/p1/versions"));
    QWidget* current = real.routerView()->currentPage();
    ASSERT_NE(current, nullptr);
    // The cast checks the type of the page. If another screen opens, such as the not-found page,
    // the message gives its class name.
    EXPECT_NE(qobject_cast<features::presets::VersionsScreen*>(current), nullptr)
        << current->metaObject()->className();
}

}  // namespace
}  // namespace quill::app
