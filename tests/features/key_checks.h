#pragma once

#include "screen_checks.h"
#include "window_click.h"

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

// A click as the window system delivers it.
inline void click(QWidget* w) {
    quill::testsupport::clickThroughWindow(w);
}

// Presses and lets go of `key` at once; false when no window is active.
inline bool tapKey(int key) {
    if (!pressKey(key)) return false;
    QWidget* focus = keyTarget();
    if (!focus) return false;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, keyText(key));
    QApplication::sendEvent(focus, &release);
    return true;
}

}  // namespace featuretest
