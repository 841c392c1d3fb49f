#include "ui/scroll_area.h"

#include <QEvent>
#include <QScrollBar>

#include <functional>

namespace quill::ui {

namespace {

// The area's own bar, telling each change of its range or steps. A resized
// viewport sets the range first and the page step after it, and a page step has
// no signal of its own: a bar that followed only the range would keep the page
// step of the size before.
class StepsBar : public QScrollBar {
public:
    explicit StepsBar(std::function<void()> changed)
        : QScrollBar(Qt::Vertical), m_changed(std::move(changed)) {}

protected:
    void sliderChange(SliderChange change) override {
        QScrollBar::sliderChange(change);
        if (change == SliderRangeChange || change == SliderStepsChange) m_changed();
    }

private:
    std::function<void()> m_changed;
};

}  // namespace

ScrollArea::ScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar keeps the range and takes the wheel, but never takes
    // room; the one shown lies over the viewport and follows it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // No Tab stop of its own (it would show no ring): Tab goes to the controls in
    // it, and the area scrolls each one into view as it takes the focus.
    setFocusPolicy(Qt::NoFocus);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->hide();
    setVerticalScrollBar(new StepsBar([this] { follow(); }));
    follow();
    QScrollBar* inner = verticalScrollBar();
    connect(inner, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
    connect(m_bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
}

QSize ScrollArea::sizeHint() const {
    // What the content asks for, and the frame around it: the bars never take room
    // and the content follows the area's size. The toolkit's own hint also caps that
    // at 36 by 24 times the line height of the area's font, which loads the default
    // font for that height alone: no page of ours draws in that font, and the pages
    // give their areas room by stretch, not by this hint.
    const int frame = 2 * frameWidth();
    const QWidget* content = widget();
    return (content ? content->sizeHint() : QSize(0, 0)) + QSize(frame, frame);
}

void ScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeBar();
}

void ScrollArea::follow() {
    const QScrollBar* inner = verticalScrollBar();
    if (!inner || !m_bar) return;
    m_bar->setRange(inner->minimum(), inner->maximum());
    m_bar->setPageStep(inner->pageStep());
    m_bar->setSingleStep(inner->singleStep());
    m_bar->setValue(inner->value());
    const bool shown = inner->maximum() > inner->minimum();
    if (shown != !m_bar->isHidden()) m_bar->setVisible(shown);
    placeBar();
}

bool ScrollArea::event(QEvent* event) {
    // Without a frame, and without two bars that leave a corner between them, the
    // area itself draws nothing: a repaint of its content skips it.
    if (event->type() == QEvent::Paint && frameShape() == QFrame::NoFrame &&
        !(horizontalScrollBar()->isVisible() && verticalScrollBar()->isVisible()))
        return true;
    return QScrollArea::event(event);
}

bool ScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The area fills its content's background when given it; the page behind shows
    // through instead.
    if (event->type() == QEvent::Show && watched == widget())
        widget()->setAutoFillBackground(false);
    return QScrollArea::eventFilter(watched, event);
}

void ScrollArea::placeBar() {
    const int w = m_bar->sizeHint().width();
    m_bar->setGeometry(width() - w, 0, w, height());
    m_bar->raise();
}

}  // namespace quill::ui
