/*
 * Turns exceptions from coroutines and from plain handlers into one failure display, so that
 * callers in slots need no try blocks of their own.
 */
#include "features/common/screen_actions.h"

#include "ui/failure.h"

namespace quill::features::common {
namespace {

QCoro::Task<> guardedTask(QPointer<QWidget> context, QCoro::Task<> task,
                          std::function<void()> done) {
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // The widget may have been destroyed during the await, so this check precedes every use of it.
    // A null context ends here too: the task has run, but its error and `done` are dropped.
    if (!context) co_return;
    if (error) showFailure(context, error);
    if (done) {
        try {
            done();
        } catch (...) {
            // `done` can itself destroy the context, hence the second check.
            if (context) showFailure(context, std::current_exception());
        }
    }
}

}  // namespace

void showFailure(QWidget* context, std::exception_ptr error) {
    ui::showFailure(context, std::move(error));
}

void launch(QWidget* context, QCoro::Task<> task, std::function<void()> done) {
    // The wrapper owns the task; it is freed when the wrapper finishes.
    guardedTask(QPointer<QWidget>(context), std::move(task), std::move(done));
}

void guarded(QWidget* context, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        showFailure(context, std::current_exception());
    }
}

}  // namespace quill::features::common
