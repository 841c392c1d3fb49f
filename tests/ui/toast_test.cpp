#include "ui/toast.h"
#include "engine/types.h"
#include "kit_test_util.h"
#include "l10n/l10n.h"
#include "ui/buttons.h"
#include "ui/sheet.h"

#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace quill::ui;
using namespace kit_test;

namespace {

// A notifier standing in for the router.
class FakeRouter : public QObject {
    Q_OBJECT
signals:
    void changed();
};

class ToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(500, 800);
        window.show();
    }
    InstantKit instant;
    QWidget window;
};

}  // namespace

TEST_F(ToastTest, DisplayTimes) {
    ToastHost host(&window);
    const struct {
        const char* name;
        std::optional<QString> action;
        bool error;
        int ms;
    } cases[] = {{"plain", std::nullopt, false, 4000},
                 {"with an action", QString("Undo"), false, 6000},
                 {"error", std::nullopt, true, 6000}};
    for (const auto& c : cases) {
        showToast(&window, "Saved", c.action, c.error);
        EXPECT_TRUE(host.hideTimer().isActive()) << c.name;
        EXPECT_EQ(host.hideTimer().interval(), c.ms) << c.name;
    }
}

TEST_F(ToastTest, HoverKeepsTheToastAndLeavingRestartsTheFullTime) {
    ToastHost host(&window);
    showToast(&window, "Saved", QString("Undo"));
    host.pointerEntered();
    EXPECT_FALSE(host.hideTimer().isActive());
    host.pointerLeft();
    // The full display time again, not what was left.
    EXPECT_TRUE(host.hideTimer().isActive());
    EXPECT_EQ(host.hideTimer().interval(), 6000);
}

TEST_F(ToastTest, ASecondToastReplacesTheFirst) {
    ToastHost host(&window);
    showToast(&window, "One");
    showToast(&window, "One");
    EXPECT_EQ(host.serial(), 2);  // a replacement even with equal text
    showErrorToast(&window, "Two");
    EXPECT_EQ(host.current()->message, "Two");
    EXPECT_EQ(host.hideTimer().interval(), 6000);
}

TEST_F(ToastTest, RouteChangesCloseOnlyErrorToasts) {
    FakeRouter router;
    ToastHost host(&window);
    host.watchRoute(&router, &FakeRouter::changed);
    showToast(&window, "Saved");
    emit router.changed();
    EXPECT_TRUE(host.current().has_value());
    showErrorToast(&window, "Failed");
    emit router.changed();
    EXPECT_FALSE(host.current().has_value());
    host.hide();  // nothing shown: nothing happens
    EXPECT_FALSE(host.current().has_value());
}

TEST_F(ToastTest, ActionHidesThenRuns) {
    ToastHost host(&window);
    int undone = 0;
    showToast(&window, "Deleted", QString("Undo"), false, FocusIcons::info, [&] {
        EXPECT_FALSE(host.current().has_value());
        ++undone;
    });
    auto* action = qobject_cast<QuietButton*>(host.toast()->actionButton());
    ASSERT_NE(action, nullptr);
    tap(action);
    EXPECT_EQ(undone, 1);
}

TEST_F(ToastTest, AnActionMayShowTheNextToast) {
    ToastHost host(&window);
    showToast(&window, "Deleted", QString("Undo"), false, FocusIcons::info,
              [&] { showToast(&window, "Restored"); });
    tap(host.toast()->actionButton());
    settle();
    ASSERT_TRUE(host.current().has_value());
    EXPECT_EQ(host.current()->message, "Restored");
}

TEST_F(ToastTest, ApplicationHostAndAnywhere) {
    EXPECT_EQ(ToastHost::applicationHost(), nullptr);
    showToastAnywhere("Nobody listens");  // no host: nothing, no failure
    {
        ToastHost host(&window);
        EXPECT_EQ(ToastHost::applicationHost(), &host);
        showToastAnywhere("Blocked a program");
        ASSERT_TRUE(host.current().has_value());
        EXPECT_EQ(host.current()->icon, FocusIcons::lock);
        EXPECT_FALSE(host.current()->error);
    }
    EXPECT_EQ(ToastHost::applicationHost(), nullptr);
}

TEST_F(ToastTest, RootOverlayKeepsOneEntry) {
    auto* inner = new QWidget(&window);
    showToast(inner, "First");
    showToast(inner, "Second");
    settle();
    const auto hosts = window.findChildren<ToastHost*>();
    ASSERT_EQ(hosts.size(), 1);
    EXPECT_EQ(hosts[0]->current()->message, "Second");
    EXPECT_EQ(window.findChildren<Toast*>().size(), 1);
    hosts[0]->hide();
    settle();
    // The toast leaves the window and its entry no longer covers it.
    EXPECT_TRUE(window.findChildren<Toast*>().isEmpty());
    for (ToastHost* host : window.findChildren<ToastHost*>()) EXPECT_FALSE(host->isVisible());
}

namespace {

// The toast host with motion on: the 200 ms transition is driven by its time.
class ToastMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(500, 800);
        window.show();
    }
    // Moves the running transition to `ms` and returns it (null when none runs).
    QVariantAnimation* at(ToastHost& host, int ms) {
        QVariantAnimation* a = host.transition();
        if (a) a->setCurrentTime(ms);
        return a;
    }
    QWidget window;
};

}  // namespace

TEST_F(ToastMotionTest, AToastFadesInAndOut) {
    ToastHost host(&window);
    showToast(&window, "Saved");
    Toast* toast = host.toast();
    ASSERT_NE(toast, nullptr);
    ASSERT_NE(at(host, 0), nullptr);
    EXPECT_DOUBLE_EQ(toast->opacity(), 0.0);
    const int finalY = 12;
    EXPECT_LT(toast->y(), finalY);  // 40 % of its height above its place
    at(host, 100);
    EXPECT_GT(toast->opacity(), 0.0);
    EXPECT_LT(toast->opacity(), 1.0);
    at(host, 200);
    EXPECT_DOUBLE_EQ(toast->opacity(), 1.0);
    EXPECT_EQ(toast->y(), finalY);

    host.hide();
    ASSERT_NE(at(host, 100), nullptr);
    EXPECT_GT(toast->opacity(), 0.0);
    EXPECT_LT(toast->opacity(), 1.0);
    EXPECT_LT(toast->y(), finalY);
}

TEST_F(ToastMotionTest, AReplacementCrossFades) {
    ToastHost host(&window);
    showToast(&window, "One");
    at(host, 200);
    QPointer<Toast> first = host.toast();
    showToast(&window, "One");  // equal text still replaces
    QPointer<Toast> second = host.toast();
    ASSERT_NE(first, second);
    EXPECT_EQ(host.leavingToast(), first);
    at(host, 0);
    EXPECT_DOUBLE_EQ(first->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(second->opacity(), 0.0);
    at(host, 100);
    // Both are on screen at once, one fading out while the other fades in.
    EXPECT_TRUE(first->isVisible());
    EXPECT_GT(first->opacity(), 0.0);
    EXPECT_LT(first->opacity(), 1.0);
    EXPECT_GT(second->opacity(), 0.0);
    EXPECT_LT(second->opacity(), 1.0);
    EXPECT_NEAR(first->opacity() + second->opacity(), 1.0, 1e-9);
    // The leaving toast takes no pointer: hovering it does not hold the new one.
    EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
    at(host, 200);
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host.leavingToast(), nullptr);
    EXPECT_DOUBLE_EQ(second->opacity(), 1.0);
}

TEST_F(ToastMotionTest, AThirdToastDropsTheOneStillLeaving) {
    ToastHost host(&window);
    showToast(&window, "One");
    at(host, 200);
    QPointer<Toast> first = host.toast();
    showToast(&window, "Two");
    at(host, 100);
    QPointer<Toast> second = host.toast();
    showToast(&window, "Three");
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host.leavingToast(), second);
    at(host, 200);
    EXPECT_EQ(host.current()->message, "Three");
    EXPECT_DOUBLE_EQ(host.toast()->opacity(), 1.0);
}

// A tap that throws: the kit's press dispatch shows the failure and lets nothing
// out of the event handler; the engine's error keeps its own message.
TEST_F(ToastTest, AFailingTapBecomesTheErrorToast) {
    ToastHost host(&window);
    const struct {
        const char* name;
        std::function<void()> tap;
        QString shown;
    } cases[] = {
        {"engine error", [] { throw quill::engine::SeqError("No periods.", "sequence"); },
         QStringLiteral("No periods.")},
        {"anything else", [] { throw std::runtime_error("disk"); },
         quill::l10n::current()->commonSomethingWrong()},
    };
    for (const auto& c : cases) {
        auto* button = new PrimaryButton(QStringLiteral("Go"), c.tap, std::nullopt, &window);
        EXPECT_NO_THROW(button->activate()) << c.name;
        ASSERT_TRUE(host.current().has_value()) << c.name;
        EXPECT_EQ(host.current()->message, c.shown) << c.name;
        EXPECT_TRUE(host.current()->error) << c.name;
        delete button;
    }
}

namespace {

// Whether the topmost widget under the middle of the toast that `host` shows is
// part of that toast.
bool toastOnTop(QWidget* window, ToastHost& host) {
    Toast* toast = host.toast();
    if (!toast || !toast->isVisible()) return false;
    const QPoint middle = toast->mapTo(window, toast->rect().center());
    QWidget* hit = window->childAt(middle);
    return hit == toast || (hit && toast->isAncestorOf(hit));
}

}  // namespace

// Toasts are above sheets, whether the toast comes while the sheet is open or the
// sheet opens over a toast on screen; the page's own toasts stay on the page.
TEST_F(ToastTest, ToastsAreAboveSheets) {
    auto* page = new QWidget(&window);
    page->setGeometry(0, 40, 500, 760);
    page->show();
    ToastHost host(page);
    auto sheet = [&] {
        return showFocusSheetAny(
            page, [](const SheetHandle&) { return new QLabel("A sheet with a field"); },
            [](std::any) {}, 1.0);
    };
    showToast(page, "No sheet yet");
    EXPECT_TRUE(toastOnTop(&window, host));
    EXPECT_EQ(host.parentWidget(), page);

    QWidget* first = sheet();
    ASSERT_TRUE(first->isVisible());
    EXPECT_TRUE(toastOnTop(&window, host)) << "a sheet opened over a toast";
    showToast(page, "No handles, please");
    EXPECT_TRUE(toastOnTop(&window, host)) << "a toast shown over a sheet";
    sheet();
    EXPECT_TRUE(toastOnTop(&window, host)) << "a second sheet";
    // Still placed over the page.
    EXPECT_EQ(host.toast()->mapTo(&window, QPoint()).y(), 40 + 12);
}

#include "toast_test.moc"
