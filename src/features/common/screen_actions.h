#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <exception>
#include <functional>

// What the feature screens share for navigating and for running their actions
// safely. UI thread only.
namespace quill::features::common {

// The navigation verbs a screen uses, bound by whoever shows it (the route table
// binds the router; tests bind recorders). An empty verb does nothing.
struct Navigation {
    // Makes a location current (switches tab or replaces the pages above the shell).
    std::function<void(const QString&)> go;
    // Opens a location on top of the current page.
    std::function<void(const QString&)> push;
    // Replaces the current page with a location (going back skips the old page).
    std::function<void(const QString&)> replace;
    // The same, taking off with the current page the pages right below it that show
    // its route too (a page opened again over itself, as a link can do). Empty: as
    // replace.
    std::function<void(const QString&)> replaceRepeated;
    // Whether the screen that holds this navigation is the page the user sees
    // (nothing pushed above it). Empty: treated as true.
    std::function<bool()> onTop;
    // Opens a location that takes an extra value (an editor's draft) on top.
    std::function<void(const QString&, std::any)> pushExtra;
    // The same, completing with the value the opened page closes with (empty when
    // it closes without one). Empty: the page is opened and nothing comes back.
    std::function<QCoro::Task<std::any>(QString, std::any)> pushForResult;
    // Takes the top page off (going back).
    std::function<void()> pop;
    // Whether there is a page to go back to.
    std::function<bool()> canPop;

    void goTo(const QString& location) const {
        if (go) go(location);
    }
    void pushTo(const QString& location) const {
        if (push) push(location);
    }
    void replaceWith(const QString& location) const {
        if (replace) replace(location);
    }
    void replaceRepeatedWith(const QString& location) const {
        if (replaceRepeated) {
            replaceRepeated(location);
        } else {
            replaceWith(location);
        }
    }
    bool isOnTop() const { return !onTop || onTop(); }
    void pushWith(const QString& location, std::any extra) const {
        if (pushExtra) pushExtra(location, std::move(extra));
    }
    void back() const {
        if (pop) pop();
    }
    bool canGoBack() const { return canPop && canPop(); }
};

// Shows the failure of a screen's action: the engine's SeqError with its own
// message, anything else with the catalogue's generic error text, as an error toast
// over `context`. Nothing when `context` is gone.
void showFailure(QWidget* context, std::exception_ptr error);

// Runs an action that a screen started (a tap, a slot) and lets nothing escape:
// a failure shows as showFailure over `context` when that still exists. The task
// runs on by itself; the caller does not wait for it. `done` (optional) runs when
// the task has ended, successfully or not, and only while `context` exists.
void launch(QWidget* context, QCoro::Task<> task, std::function<void()> done = {});

// Runs a synchronous handler with the same guard: what it throws is shown, never
// let out of the slot that called it.
void guarded(QWidget* context, const std::function<void()>& handler);

}  // namespace quill::features::common
