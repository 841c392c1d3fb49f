#pragma once

#include "screen_checks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <QWindow>

// Keys as a person presses them, on the control that has the keyboard focus.
namespace featuretest {

// Types `text`, one key press and release per character.
inline void typeText(const QString& text) {
    for (const QChar ch : text) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(focus, &release);
    }
}

// A click as the window system delivers it: through the window, so the widget
// under the pointer also takes the focus as its focus policy says.
inline void click(QWidget* w) {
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

// Presses and lets go of `key` at once; false when no window is active.
inline bool tapKey(int key) {
    if (!pressKey(key)) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = QApplication::activeWindow();
    if (!focus) return false;
    const QString text = key == Qt::Key_Space    ? QStringLiteral(" ")
                         : key == Qt::Key_Return ? QStringLiteral("\r")
                                                 : QString();
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(focus, &release);
    return true;
}

}  // namespace featuretest
