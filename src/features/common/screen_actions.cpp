#include "features/common/screen_actions.h"

#include "engine/types.h"
#include "l10n/l10n.h"
#include "ui/toast.h"

namespace quill::features {
namespace {

QCoro::Task<> guardedTask(QPointer<QWidget> context, QCoro::Task<> task,
                          std::function<void()> done) {
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (!context) co_return;
    if (error) showFailure(context, error);
    if (done) {
        try {
            done();
        } catch (...) {
            if (context) showFailure(context, std::current_exception());
        }
    }
}

}  // namespace

void showFailure(QWidget* context, std::exception_ptr error) {
    if (!context || !error) return;
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const engine::SeqError& e) {
        message = QString::fromStdString(e.message());
    } catch (...) {
        message = l10n::current()->commonSomethingWrong();
    }
    if (message.isEmpty()) message = l10n::current()->commonSomethingWrong();
    ui::showErrorToast(context, message);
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

}  // namespace quill::features
