#include "features/common/foreground.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace quill::features::common {

namespace {

// Whether the application has been active in this process, as far as the watches
// have seen it.
bool g_activeBefore = false;

}  // namespace

void onForeground(QObject* context, std::function<void()> handler) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) g_activeBefore = true;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, context,
                     [returns = ForegroundReturns(g_activeBefore),
                      handler = std::move(handler)](Qt::ApplicationState state) mutable {
                         if (state == Qt::ApplicationActive) g_activeBefore = true;
                         if (returns.changed(state)) handler();
                     });
}

}  // namespace quill::features::common
