/*
 * Places items from left to right at their size hints and starts a new line when the next one
 * would pass the width. Measuring and placing share place(), so the height promised for a width
 * matches the lines later laid out; only setGeometry moves items.
 */
#include "ui/flow_layout.h"

#include <QWidget>

namespace quill::ui {

FlowLayout::FlowLayout(int hSpacing, int vSpacing, bool spread, QWidget* parent)
    : QLayout(parent), m_h(hSpacing), m_v(vSpacing), m_spread(spread) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

// The widest and the tallest item set the minimum, since lines can shrink to one item each.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    return size;
}

QSize FlowLayout::sizeHint() const {
    int w = 0, h = 0;
    for (QLayoutItem* item : m_items) {
        w += item->sizeHint().width() + (w > 0 ? m_h : 0);
        h = std::max(h, item->sizeHint().height());
    }
    return QSize(w, h);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect& rect, bool apply) const {
    int y = rect.y();
    int i = 0;
    const int n = static_cast<int>(m_items.size());
    while (i < n) {
        // Gather one line.
        int used = 0, lineHeight = 0, j = i;
        while (j < n) {
            const QSize s = m_items[j]->sizeHint();
            const int next = used + (j > i ? m_h : 0) + s.width();
            // A line's first item is taken even if it is too wide, so each round advances and the
            // loop ends. With width 100, gap 8 and items of 40, the third would reach 136 and
            // wraps.
            if (j > i && next > rect.width()) break;
            used = next;
            lineHeight = std::max(lineHeight, s.height());
            ++j;
        }
        if (apply) {
            const int count = j - i;
            double gap = m_h;
            // Spare width is shared between the gaps: 100 wide with 88 used by two items gives 8 +
            // 12 = 20, so the last item ends at the right edge. A lone item stays at the left.
            if (m_spread && count > 1) gap = m_h + double(rect.width() - used) / (count - 1);
            double x = rect.x();
            for (int k = i; k < j; ++k) {
                const QSize s = m_items[k]->sizeHint();
                m_items[k]->setGeometry(
                    QRect(QPoint(qRound(x), y + (lineHeight - s.height()) / 2), s));
                x += s.width() + gap;
            }
        }
        y += lineHeight;
        i = j;
        if (i < n) y += m_v;
    }
    return y - rect.y();
}

}  // namespace quill::ui
