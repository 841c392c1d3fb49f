/*
 * Shows the host window; a null host is refused with 1.
 */
#include "main.h"

#include <QWidget>

namespace quill {

int appMain(QWidget* host, const std::vector<std::string>& args) {
    (void)args;
    if (host == nullptr) return 1;
    host->show();
    return 0;
}

}  // namespace quill
