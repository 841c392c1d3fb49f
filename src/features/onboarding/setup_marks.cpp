/*
 * Paints the two rings and lays out the icon band that set-up screens use as marks. The rings have
 * a fixed size and take their colours from the palette at each paint.
 */
#include "features/onboarding/setup_marks.h"

#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/banners.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quill::features::onboarding {

NumberRing::NumberRing(int number, QWidget* parent)
    : QWidget(parent), m_text(QString::number(number)) {
    setFixedSize(28, 28);
    ui::hideFromAccessibility(this);
}

void NumberRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = theme::FocusContext::c(this);
    p.setPen(QPen(c.lineStrong, 1.5));
    p.setBrush(Qt::NoBrush);
    // Inset by half of the 1.5 px pen so the stroke isn't cut off: 0.75 + 26.5 + 0.75 makes
    // exactly 28.
    p.drawEllipse(QRectF(0.75, 0.75, 26.5, 26.5));
    p.setPen(c.ink);
    p.setFont(theme::FocusType::labelStrong().font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

EmptyRing::EmptyRing(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    ui::hideFromAccessibility(this);
}

void EmptyRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::FocusContext::c(this).inkSoft, 2));
    p.setBrush(Qt::NoBrush);
    // The ring of a check-circle glyph: radius 8 of a 24 unit box.
    const double unit = width() / 24.0;
    // The radius grows with the widget, 8 at size 24 and 16 at size 48, while the pen stays 2 px
    // wide.
    p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), 8 * unit, 8 * unit);
}

QWidget* iconTileBand(ui::FocusIcons icon, int topSpace) {
    auto* band = new QWidget();
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(0, topSpace, 0, 0);
    row->addWidget(new ui::HeroIcon(icon));
    // The stretch takes the rest of the row and keeps the tile at the start.
    row->addStretch(1);
    return band;
}

}  // namespace quill::features::onboarding
