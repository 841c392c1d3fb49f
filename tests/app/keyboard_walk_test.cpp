// The keyboard through the program's main screens, as a person walks it: Tab from
// the window's start reaches every control once, in reading order, and every stop
// shows where the keyboard is.

#include "app/walk_fixture.h"

#include "desktop/desktop_shell.h"
#include "desktop/fake_host.h"
#include "desktop/update_check.h"
#include "features/common/screen_actions.h"
#include "features/key_checks.h"
#include "features/run/run_screen.h"
#include "l10n/l10n.h"
#include "run/desktop_host.h"
#include "run/run_controller.h"
#include "ui/input.h"
#include "ui/pressable.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quill::app {
namespace {

// Whether the keyboard's place shows on `w`, the control that has the focus: a kit
// control's ring, or a text field's focused outline.
bool showsWhereTheKeyboardIs(QWidget* w) {
    if (auto* target = qobject_cast<ui::Pressable*>(w)) return target->showsFocusRing();
    for (QWidget* p = w; p != nullptr; p = p->parentWidget())
        if (auto* input = qobject_cast<ui::FocusInput*>(p)) return input->hasEditorFocus();
    return false;
}

QString describe(QWidget* w) {
    QString name = w->accessibleName();
    if (name.isEmpty()) name = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + " \"" + name + "\"";
}

class KeyboardWalk : public WalkFixture {
protected:
    void SetUp() override {
        extraOverrides.push_back(desktop::desktopHostProvider.overrideWithValue(
            std::shared_ptr<desktop::DesktopHost>(host)));
        extraOverrides.push_back(
            run::desktopHostProvider.overrideWithValue(std::shared_ptr<run::DesktopHost>(host)));
        extraOverrides.push_back(desktop::updateProvider.overrideWithValue(std::nullopt));
        startApp(true);
    }

    struct Stop {
        QWidget* widget;
        bool ring;  // whether it showed where the keyboard was, while it had it
    };
    // The stops Tab visits from the start of the window, once round.
    std::vector<Stop> walk() {
        QApplication::setActiveWindow(app.get());
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        app->setFocus(Qt::OtherFocusReason);
        std::vector<Stop> stops;
        for (int i = 0; i < 120; ++i) {
            featuretest::pressKey(Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (!now || (!stops.empty() && now == stops.front().widget)) break;
            stops.push_back({now, showsWhereTheKeyboardIs(now)});
        }
        return stops;
    }

    std::shared_ptr<desktoptest::FakeHost> host = std::make_shared<desktoptest::FakeHost>();
};

TEST_F(KeyboardWalk, EveryStopOfTheMainScreensShowsTheRing) {
    for (int width : {460, 1240}) {
        app->resize(width, 820);
        for (const char* tab : {"/focus", "/plan", "/together", "/insights", "/you"}) {
            app->router().go(QString::fromLatin1(tab));
            featuretest::settle();
            for (const Stop& stop : walk()) {
                EXPECT_TRUE(stop.ring)
                    << tab << " at " << width << ": " << describe(stop.widget).toStdString();
            }
        }
    }
}

// A mouse click after Tab leaves no ring behind: the clicked control takes the
// focus without one, and the control the keyboard had shows none either.
TEST_F(KeyboardWalk, AClickOnTheSidebarLeavesNoRingBehind) {
    app->resize(1240, 820);
    featuretest::settle();
    auto* sidebar = app->findChild<QWidget*>(QStringLiteral("DesktopSidebar"));
    ASSERT_NE(sidebar, nullptr);
    ASSERT_TRUE(sidebar->isVisible());
    ui::Pressable* focusTab = nullptr;
    ui::Pressable* planTab = nullptr;
    for (auto* row : sidebar->findChildren<ui::Pressable*>()) {
        if (row->accessibleName() == l10n::current()->homeTitle()) focusTab = row;
        if (row->accessibleName() == l10n::current()->scheduleTitle()) planTab = row;
    }
    ASSERT_NE(focusTab, nullptr);
    ASSERT_NE(planTab, nullptr);
    QApplication::setActiveWindow(app.get());
    app->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == focusTab; }));
    EXPECT_TRUE(focusTab->showsFocusRing());
    featuretest::click(planTab);
    featuretest::settle();
    EXPECT_EQ(path(), QStringLiteral("/plan"));
    EXPECT_FALSE(focusTab->showsFocusRing());
    EXPECT_FALSE(planTab->showsFocusRing());
    // The keyboard goes on from where the click was.
    featuretest::pressKey(Qt::Key_Tab);
    auto* next = qobject_cast<ui::Pressable*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, planTab);
    EXPECT_TRUE(next->showsFocusRing());
}

}  // namespace
}  // namespace quill::app
