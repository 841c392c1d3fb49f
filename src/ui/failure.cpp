/*
 * Rethrows the stored exception to learn its type, which an exception_ptr does not reveal by
 * itself, and picks the toast's text from it.
 */
#include "ui/failure.h"

#include "engine/types.h"
#include "l10n/l10n.h"
#include "ui/toast.h"

namespace quill::ui {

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
    // A SeqError with an empty message would otherwise show a blank toast.
    if (message.isEmpty()) message = l10n::current()->commonSomethingWrong();
    showErrorToast(context, message);
}

}  // namespace quill::ui
