#include "ui/label.h"

#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/text_paint.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quill::ui {

KitLabel::KitLabel(const QString& text, const theme::TextStyle& style, ColorRole color,
                   QWidget* parent)
    : QWidget(parent), m_text(text), m_style(style), m_color(color) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(text);
}

void KitLabel::setText(const QString& text) {
    if (text == m_text) return;
    const QRect changed = changedBox(text);
    m_text = text;
    m_measured = {};
    setAccessibleName(text);
    updateGeometry();
    update(changed);
}

QRect KitLabel::changedBox(const QString& text) const {
    // A one-line text from the left edge that fits before and after (a caption that
    // counts down): what lies left of its first changed word stays as it is.
    const bool oneLine = m_maxLines == 1 || m_style.isSora();
    if (!oneLine || (m_align & (Qt::AlignHCenter | Qt::AlignRight)) || !isVisible() ||
        textWidth(m_style, m_text) > width() || textWidth(m_style, text) > width())
        return rect();
    const std::optional<double> from = firstDifference(m_style, m_text, text);
    if (!from) return {};
    // A glyph's ink may reach left of its place by a little; a quarter of the size
    // covers it.
    const int left = std::clamp(static_cast<int>(std::floor(*from - m_style.size / 4)), 0, width());
    return QRect(left, 0, width() - left, height());
}

void KitLabel::setColorRole(ColorRole color) {
    m_color = color;
    update();
}

void KitLabel::setMaxLines(int lines) {
    m_maxLines = lines;
    m_measured = {};
    updateGeometry();
    update();
}

void KitLabel::setAlignment(Qt::Alignment align) {
    m_align = align;
    update();
}

QColor KitLabel::color() const {
    return theme::FocusContext::c(this).*m_color;
}

QSize KitLabel::sizeHint() const {
    if (!m_measured.hint) {
        const double w = textWidth(m_style, m_text);
        m_measured.hint = QSize(static_cast<int>(std::ceil(w)) + 1,
                                static_cast<int>(std::ceil(m_style.lineHeight)));
    }
    return *m_measured.hint;
}

QSize KitLabel::minimumSizeHint() const {
    if (m_maxLines == 1) return QSize(16, static_cast<int>(std::ceil(m_style.lineHeight)));
    if (!m_measured.minimum) {
        // A wrapping text can shrink to its longest word.
        double longest = 0;
        for (const QString& word : m_text.split(' ', Qt::SkipEmptyParts))
            longest = std::max(longest, textWidth(m_style, word));
        m_measured.minimum = QSize(std::min(static_cast<int>(std::ceil(longest)) + 1, 120),
                                   static_cast<int>(std::ceil(m_style.lineHeight)));
    }
    return *m_measured.minimum;
}

int KitLabel::heightForWidth(int width) const {
    if (m_maxLines == 1) return static_cast<int>(std::ceil(m_style.lineHeight));
    // Layouts ask again for the same few widths (the offered one and the least) on
    // every pass; shaping the text is the expensive part, so recent answers are kept.
    for (const auto& [w, h] : m_measured.heights)
        if (w == width) return h;
    const int height = static_cast<int>(
        std::ceil(measureWrapped(m_style, m_text, width, m_maxLines).size.height()));
    m_measured.heights[m_measured.next] = {width, height};
    m_measured.next = (m_measured.next + 1) % m_measured.heights.size();
    return height;
}

void KitLabel::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QColor col = color();
    if (m_maxLines == 1 || m_style.isSora()) {
        const QString shown = elideText(m_style, m_text, width());
        double x = 0;
        const double w = textWidth(m_style, shown);
        if (m_align & Qt::AlignHCenter) x = (width() - w) / 2;
        if (m_align & Qt::AlignRight) x = width() - w;
        drawTextLine(p, m_style, shown, QPointF(x, (height() - m_style.lineHeight) / 2), col,
                     event->rect());
        return;
    }
    drawWrapped(p, m_style, m_text, QRectF(rect()), col, m_maxLines, m_align);
}

}  // namespace quill::ui
