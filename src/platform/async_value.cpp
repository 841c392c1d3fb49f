/*
 * Rethrows a stored exception to read its text, since an exception_ptr cannot be inspected
 * directly; a null one gives an empty string.
 */
#include "platform/async_value.h"

#include <stdexcept>

namespace quill::platform {

QString describeError(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

}  // namespace quill::platform
