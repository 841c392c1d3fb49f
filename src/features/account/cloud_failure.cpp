#include "features/account/cloud_failure.h"

#include "cloud/api_errors.h"
#include "ui/toast.h"

namespace quill::features::account {

void showCloudFailure(QWidget* context, std::exception_ptr error, const QString& unreachable) {
    if (!context) return;
    QString message = unreachable;
    try {
        std::rethrow_exception(error);
    } catch (const cloud::ApiException& failure) {
        message = failure.detail();
    } catch (...) {
    }
    ui::showErrorToast(context, message);
}

}  // namespace quill::features::account
