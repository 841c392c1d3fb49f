/*
 * Opens sheets over a plain window, works them by taps and key presses, and checks what reaches
 * the caller. A sheet's content is built by a function that receives a handle; closing through the
 * handle delivers a value, while leaving by the dimmed area or Escape delivers an empty optional,
 * or false from a confirm sheet. Opening returns at once, so each test acts first, then calls
 * settle() before it reads the result or looks for widgets that should be gone.
 */
#include "ui/sheet.h"
#include "kit_test_util.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/input.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace quill::ui;
using namespace kit_test;

namespace {

// The window is 1000 pixels high so that short sheets leave room above them for taps outside, and
// so that height factors give round numbers. Members are destroyed in reverse order: the window
// and whatever it still holds go before instant.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 1000);
        window.show();
    }
    InstantKit instant;
    QWidget window;
};

// Searches all descendants of root, not just direct children, and returns the first whose
// accessible name matches exactly, or null. Passing the window finds buttons in a sheet whose
// pointer the test does not have.
template <class T>
T* findChild(QWidget* root, const QString& accessibleName) {
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == accessibleName) return w;
    return nullptr;
}

}  // namespace

TEST_F(SheetTest, ConfirmResolvesTrueOnlyForConfirm) {
    const struct {
        const char* name;
        std::function<void(QWidget* sheet)> act;
        std::optional<bool> result;
    } cases[] = {
        {"confirm", [](QWidget* s) { tap(findChild<PrimaryButton>(s, "Delete")); }, true},
        {"cancel", [](QWidget* s) { tap(findChild<QuietButton>(s, "Keep")); }, false},
        {"tap outside", [this](QWidget* s) { tap(s->parentWidget(), QPointF(200, 5)); }, false},
    };
    // A fresh sheet is opened for each case, and result starts empty, so an answer from an earlier
    // case cannot satisfy a later one. The outside tap goes to the sheet's parent near its top
    // edge, clear of the sheet itself.
    for (const auto& c : cases) {
        std::optional<bool> result;
        QWidget* sheet = confirmSheet(&window, "Delete", "Keep", "Delete this preset?",
                                      [&](bool v) { result = v; });
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(result.has_value());  // nothing waits: the call returned at once
        c.act(sheet);
        settle();
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_TRUE(window.findChildren<PrimaryButton*>().isEmpty()) << c.name;  // gone
    }
}

TEST_F(SheetTest, ConfirmLooks) {
    // The callback is empty here, so the tap on Stay below also covers closing a sheet that has
    // nobody to tell.
    QWidget* sheet = confirmSheet(&window, "Go", "Stay", "Leave?", {}, std::nullopt, false);
    auto* go = findChild<PrimaryButton>(sheet, "Go");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->fillColor(), quill::theme::FocusContext::c(go).focus);
    SheetHandle(nullptr).dismiss();  // a handle without a sheet does nothing
    tap(findChild<QuietButton>(sheet, "Stay"));
    settle();
}

TEST_F(SheetTest, HeightFactorCapsTheSheet) {
    QWidget* sheet = showFocusSheet<int>(
        &window,
        [](const SheetHandle&) {
            auto* tall = new QWidget();
            tall->setMinimumHeight(3000);
            return tall;
        },
        {}, 0.85);
    // The content asks for 3000 pixels, but 0.85 of the 1000 pixel window is 850. The 150 pixels
    // left over are where the next tap lands to close the sheet.
    EXPECT_EQ(sheet->height(), 850);
    tap(sheet->parentWidget(), QPointF(10, 10));
    settle();
}

TEST_F(SheetTest, TypedResultsAndGap) {
    std::optional<int> got;
    bool called = false;
    // The button's action copies the handle, because the tap comes after the builder has returned
    // and its reference parameter is gone.
    QWidget* sheet = showFocusSheet<int>(
        &window,
        [](const SheetHandle& s) { return new PrimaryButton("Pick", [s] { s.close(7); }); },
        [&](std::optional<int> v) {
            got = v;
            called = true;
        });
    tap(findChild<PrimaryButton>(sheet, "Pick"));
    settle();
    EXPECT_TRUE(called);
    EXPECT_EQ(got, 7);

    auto box = [] {
        auto* w = new QWidget();
        w->setFixedHeight(10);
        return w;
    };
    // Spacing goes between children only: one child stays at 10 pixels, three take 30 plus two
    // gaps of 12, which is 54.
    Gap one({box()}, 12);
    Gap three({box(), box(), box()}, 12);
    EXPECT_EQ(one.sizeHint().height(), 10);
    EXPECT_EQ(three.sizeHint().height(), 3 * 10 + 2 * 12);
}

TEST_F(SheetTest, InfoButtonSpeaksAboutItsTitle) {
    InfoButton info("Rounds", "How rounds work.", &window);
    EXPECT_EQ(info.target()->accessibleName(), "About Rounds");
    EXPECT_EQ(info.target()->tooltipText(), "About Rounds");
    tap(info.target());
    auto* gotIt = findChild<QuietButton>(&window, "Got it");
    ASSERT_NE(gotIt, nullptr);
    tap(gotIt);
    settle();
    EXPECT_EQ(findChild<QuietButton>(&window, "Got it"), nullptr);
}

TEST_F(SheetTest, AwaitableFormsResumeWhenTheSheetCloses) {
    std::optional<bool> confirmed;
    awaitConfirmSheet(&window, "Delete", "Keep", "Delete?").then([&](bool v) { confirmed = v; });
    EXPECT_FALSE(confirmed.has_value());
    tap(findChild<PrimaryButton>(&window, "Delete"));
    settle();
    EXPECT_EQ(confirmed, true);

    // An empty picked alone could mean that the continuation never ran; resumed tells that apart
    // from a sheet closed without a value.
    bool resumed = false;
    std::optional<int> picked;
    awaitFocusSheet<int>(&window, [](const SheetHandle& s) {
        return new PrimaryButton("Three", [s] { s.close(3); });
    }).then([&](std::optional<int> v) {
        resumed = true;
        picked = v;
    });
    // The search finds the button, and the loop climbs from it to the direct child of the window,
    // which is the overlay that takes outside taps. The null check must come first, since the loop
    // follows parents from there.
    QWidget* overlay = findChild<PrimaryButton>(&window, "Three");
    ASSERT_NE(overlay, nullptr);
    while (overlay->parentWidget() != &window) overlay = overlay->parentWidget();
    tap(overlay, QPointF(200, 5));  // the dimmed area
    settle();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(picked, std::nullopt);
}

// Enter in a one-line field does the sheet's main action when there is exactly one;
// with two, or in a field of several lines, it does nothing of the kind.
TEST_F(SheetTest, EnterInAOneLineFieldRunsTheSheetsOneMainAction) {
    // With one main button Enter must deliver 1; with two the choice is ambiguous, so the field
    // has no action and the sheet stays open.
    for (int mains : {1, 2}) {
        std::optional<int> got;
        FocusInput* field = nullptr;
        showFocusSheet<int>(
            &window,
            [&field, mains](const SheetHandle& handle) {
                field = new FocusInput({});
                QList<QWidget*> children{field,
                                         new PrimaryButton("Add", [handle] { handle.close(1); })};
                if (mains == 2)
                    children << new PrimaryButton("Add and start", [handle] { handle.close(2); });
                return new Gap(children);
            },
            [&got](std::optional<int> v) { got = v; });
        settle();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->sheetAction() != nullptr, mains == 1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // The key goes to the inner editor, the widget that would hold the focus when a user
        // types, not to the field around it.
        QApplication::sendEvent(field->editor(), &enter);
        settle();
        if (mains == 1) {
            EXPECT_EQ(got, 1);
        } else {
            EXPECT_FALSE(got.has_value());
            // Enter left this sheet open, so Escape closes it before the test ends.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            for (auto* overlay : window.findChildren<QWidget*>(QStringLiteral("quillSheetOverlay")))
                QApplication::sendEvent(overlay, &escape);
            settle();
        }
    }
    // A field that is in no sheet has no action to run.
    FocusInput outside({});
    EXPECT_EQ(outside.sheetAction(), nullptr);
}

TEST_F(SheetTest, AFieldThatAsksForTheKeyboardHasItWhenTheSheetOpens) {
    // Qt gives keyboard focus only to widgets of the active window, so hasEditorFocus() and
    // hasFocus() below depend on this.
    QApplication::setActiveWindow(&window);
    FocusInput* field = nullptr;
    // The outer optional tells whether the callback ran, the inner one what it received: Join
    // would give 1, while Escape gives a filled outer around an empty inner.
    std::optional<std::optional<int>> got;
    showFocusSheet<int>(
        &window,
        [&field](const SheetHandle& handle) {
            field = new FocusInput({.autofocus = true});
            return new Gap({field, new PrimaryButton("Join", [handle] { handle.close(1); })});
        },
        [&got](std::optional<int> v) { got = v; });
    settle();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasEditorFocus());
    // Escape from the field still closes the sheet.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field->editor(), &escape);
    settle();
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());

    // A sheet without such a field takes the keyboard itself.
    showFocusSheet<int>(
        &window,
        [](const SheetHandle& handle) {
            return new Gap({new PrimaryButton("Join", [handle] { handle.close(1); })});
        },
        [](std::optional<int>) {});
    settle();
    QWidget* overlay = nullptr;
    // Only a visible overlay counts, so one left from the first sheet and hidden would not be
    // mistaken for the new one.
    for (auto* w : window.findChildren<QWidget*>(QStringLiteral("quillSheetOverlay")))
        if (w->isVisible()) overlay = w;
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->hasFocus());
}
