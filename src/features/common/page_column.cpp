/*
 * Builds the padded content column and the width-limited body of a screen. The body sits in no
 * layout: an event filter owned by the screen sets its geometry again on each resize and fills the
 * background before the screen's own painting.
 */
#include "features/common/page_column.h"

#include "theme/focus_context.h"
#include "ui/layout_builder.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace quill::features::common {

namespace {

// Places the body on each resize of the screen, and paints the screen's background
// where the body does not reach.
class BodyPlacer : public QObject {
public:
    BodyPlacer(QWidget* screen, QWidget* body) : QObject(screen), m_screen(screen), m_body(body) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_screen) return false;
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::Paint) {
            QPainter p(m_screen);
            p.fillRect(m_screen->rect(), theme::FocusContext::c(m_screen).bg);
        }
        return false;
    }

    void place() {
        // A screen 1000 wide gives a body 720 wide at x 140; one 600 wide is filled from x 0.
        const int width = std::min(m_screen->width(), kPageWidth);
        m_body->setGeometry((m_screen->width() - width) / 2, 0, width, m_screen->height());
    }

private:
    QWidget* m_screen;
    QWidget* m_body;
};

}  // namespace

QWidget* pageColumn(const QList<QWidget*>& children, int spacing) {
    return ui::column(children, {.spacing = spacing, .margins = QMargins(20, 8, 20, 24)});
}

QWidget* boundedBody(QWidget* screen) {
    auto* body = new QWidget(screen);
    auto* placer = new BodyPlacer(screen, body);
    screen->installEventFilter(placer);
    // The filter sees only later resizes, so the present size is applied here.
    placer->place();
    return body;
}

}  // namespace quill::features::common
