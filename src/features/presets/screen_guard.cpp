/*
 * Turns exceptions from screen actions into error toasts: guarded covers a plain call, launch a
 * coroutine, and both end in showFailure, which takes its words from failureText.
 */
#include "features/presets/screen_guard.h"

#include "engine/types.h"
#include "l10n/l10n.h"
#include "ui/toast.h"

namespace quill::features {

namespace {

// Both parameters live by value in the coroutine frame, so they outlast launch; the QPointer turns
// null if the screen is destroyed during the wait.
QCoro::Task<> watchTask(QPointer<QWidget> screen, QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        if (screen) showFailure(screen, std::current_exception());
    }
}

}  // namespace

QString genericErrorText() { return l10n::current()->cloudSomethingWrong(0); }

QString failureText(std::exception_ptr error) {
    try {
        // A null error skips the rethrow and gets the generic text, as does an exception that is
        // not a SeqError.
        if (error) std::rethrow_exception(error);
    } catch (const engine::SeqError& e) {
        return QString::fromStdString(e.message());
    } catch (...) {
    }
    return genericErrorText();
}

void showFailure(QWidget* screen, std::exception_ptr error) noexcept {
    if (screen == nullptr) return;
    try {
        ui::showErrorToast(screen, failureText(error), std::nullopt, ui::FocusIcons::close);
    } catch (...) {
        // Nothing more can be said when even the toast fails.
    }
}

void guarded(QWidget* screen, const std::function<void()>& action) noexcept {
    try {
        action();
    } catch (...) {
        showFailure(screen, std::current_exception());
    }
}

void launch(QWidget* screen, QCoro::Task<> task) {
    watchTask(QPointer<QWidget>(screen), std::move(task));
}

}  // namespace quill::features
