/*
 * Sets up a fixed square arrow button and paints its chevron, flipped for the backward direction,
 * in the current theme's ink.
 */
#include "features/common/month_arrow.h"

#include "theme/focus_context.h"
#include "ui/focus_icons.h"

#include <QPainter>

namespace quill::features::common {

MonthArrow::MonthArrow(bool back, const QString& label, std::function<void()> onTap,
                       QWidget* parent)
    : ui::Pressable(parent), m_back(back) {
    setFixedSize(48, 48);
    setFocusRingRadius(-1);
    setSemanticLabel(label);
    setTooltipText(label);
    setOnTap(std::move(onTap));
}

void MonthArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The flip sends x to width - x: at 48 wide, 12 and 36 swap, so the icon keeps its place.
    if (m_back) {
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    ui::paintIcon(p, ui::FocusIcons::chevron, QPointF(12, 12), 24,
                  theme::FocusContext::c(this).ink);
}

}  // namespace quill::features::common
