#pragma once

#include "theme/focus_context.h"

#include <QPainter>
#include <QWidget>

namespace quill::testsupport {

// A widget filled with its theme's page background, as a window is: screens and
// parts under test are shown on it.
class ThemedPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), theme::FocusContext::c(this).bg);
    }
};

}  // namespace quill::testsupport
