#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <QWindow>

namespace quill::testsupport {

// A click in the middle of `w` as the window system delivers it: through the
// window, so the widget under the pointer also takes the focus as its focus policy
// says.
inline void clickThroughWindow(QWidget* w) {
    QWidget* top = w->window();
    QWindow* handle = top->windowHandle();
    const QPointF at = w->mapTo(top, QRectF(w->rect()).center());
    const QPointF global = top->mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(handle, &up);
}

}  // namespace quill::testsupport
