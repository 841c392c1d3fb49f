/*
 * Draws a key's label in a rounded box that is as wide as the text needs, and repaints it when the
 * theme changes.
 */
#include "desktop/key_cap.h"

#include "theme/focus_context.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quill::desktop {

KeyCap::KeyCap(const QString& label, QWidget* parent) : QWidget(parent), m_label(label) {
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&theme::FocusContext::instance(), &theme::FocusContext::themeChanged, this,
            [this] { update(); });
}

// The width depends on the label, so the layout must ask for sizeHint again; a repaint alone would
// keep the old width.
void KeyCap::setLabel(const QString& label) {
    m_label = label;
    updateGeometry();
    update();
}

QFont KeyCap::font() const {
    QFont f(QStringLiteral("Noto Sans Mono"));
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}

QSize KeyCap::sizeHint() const {
    const QFontMetricsF m(font());
    // A label 7.2 pixels wide needs 8 + 12 = 20 and gets the least width, 22; one of 30.4 gets 43.
    return QSize(std::max(22, static_cast<int>(std::ceil(m.horizontalAdvance(m_label))) + 12), 22);
}

void KeyCap::paintEvent(QPaintEvent*) {
    const theme::Palette& c = theme::FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixels put the one-pixel outline on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    p.setPen(QPen(c.lineStrong, 1));
    p.setBrush(c.raised);
    p.drawRoundedRect(box, 5, 5);
    p.setPen(c.ink);
    p.setFont(font());
    p.drawText(box, Qt::AlignCenter, m_label);
}

}  // namespace quill::desktop
