/*
 * Paints a group's tile and single glyphs, reading the palette at each paint so that a repaint
 * uses the current theme.
 */
#include "features/groups/group_tile.h"

#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/focus_icons.h"
#include "ui/kit_paint.h"

#include <QPainter>

namespace quill::features::groups {

GroupTile::GroupTile(double side, double glyph, QWidget* parent)
    : QWidget(parent), m_side(side), m_glyph(glyph) {
    // Fractions are cut off: a side of 44.5 gives a 44 pixel widget.
    setFixedSize(static_cast<int>(side), static_cast<int>(side));
}

void GroupTile::paintEvent(QPaintEvent*) {
    const theme::Palette& c = theme::FocusContext::c(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintBox(painter, rect(), 12, c.sunken);
    // Centres the glyph: a side of 44 with a glyph of 20 starts at 12.
    const double at = (m_side - m_glyph) / 2;
    ui::paintIcon(painter, ui::FocusIcons::people, QPointF(at, at), m_glyph, c.ink);
}

Glyph::Glyph(ui::FocusIcons icon, double size, ui::ColorRole color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(color) {
    setFixedSize(static_cast<int>(size), static_cast<int>(size));
    ui::hideFromAccessibility(this);
}

void Glyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // m_color is a pointer to a palette member, resolved against the current palette here and not
    // stored as a colour.
    ui::paintIcon(painter, m_icon, QPointF(0, 0), m_size, theme::FocusContext::c(this).*m_color);
}

}  // namespace quill::features::groups
