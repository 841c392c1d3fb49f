/*
 * Draws a three-quarter arc whose start angle a timer moves on while the widget is shown. The show
 * and hide events start and stop the timer, so a hidden ring costs no ticks.
 */
#include "ui/progress_ring.h"

#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/motion.h"

#include <QPainter>

#include <cmath>

namespace quill::ui {

ProgressRing::ProgressRing(double size, double lineWidth, QWidget* parent)
    : QWidget(parent), m_size(size), m_lineWidth(lineWidth) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::ProgressBar);
    m_turn.setInterval(50);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms is a full turn in 600 ms; the remainder keeps the angle between 0
        // and 330.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ProgressRing::setSemanticLabel(const QString& label) {
    setAccessibleName(label);
}

QSize ProgressRing::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void ProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reduced motion is read only here, so a change of that setting takes effect the next time the
    // ring is shown.
    if (!reducedMotion()) m_turn.start();
}

void ProgressRing::hideEvent(QHideEvent* event) {
    m_turn.stop();
    QWidget::hideEvent(event);
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(theme::FocusContext::c(this).lamp, m_lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the pen lies outside the arc's path, so the box is drawn in by that and one pixel more:
    // size 24 with a line of 2 gives a box of 20.
    const double inset = m_lineWidth / 2 + 1;
    const QRectF box(inset, inset, m_size - 2 * inset, m_size - 2 * inset);
    // Three quarters of a circle, turned by the current angle (Qt counts 1/16 degrees).
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

}  // namespace quill::ui
