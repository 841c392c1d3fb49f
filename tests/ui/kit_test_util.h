#pragma once

#include "theme/focus_context.h"
#include "ui/motion.h"
#include "window_click.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// Helpers of the widget tests: synthetic taps and an instant kit.
namespace kit_test {

inline void press(QWidget* w, QPointF at) {
    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void move(QWidget* w, QPointF at) {
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void release(QWidget* w, QPointF at) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void tap(QWidget* w, QPointF at) {
    press(w, at);
    release(w, at);
}

inline void tap(QWidget* w) {
    tap(w, QRectF(w->rect()).center());
}

// A click as the window system delivers it.
inline void click(QWidget* w) {
    quill::testsupport::clickThroughWindow(w);
}

// Runs posted events and deferred deletions.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Kit transitions end at once during widget tests.
struct InstantKit {
    InstantKit() { quill::ui::setReducedMotion(true); }
    ~InstantKit() { quill::ui::setReducedMotion(false); }
};

}  // namespace kit_test
