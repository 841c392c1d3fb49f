#include "features/common/foreground.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace quill::features::common {

void onForeground(QObject* context, std::function<void()> handler) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, context,
                     [handler = std::move(handler)](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) handler();
                     });
}

}  // namespace quill::features::common
