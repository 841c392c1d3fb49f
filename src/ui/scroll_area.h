#pragma once

#include <QScrollArea>

class QScrollBar;

// A page's vertical scroll area whose scroll bar floats over the content's right
// edge instead of taking its width: a page that starts to scroll keeps its layout
// and stays centred. No frame, no horizontal scrolling, the content follows the
// area's width. UI thread.
namespace quill::ui {

class ScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollArea(QWidget* parent = nullptr);

    // The scroll bar drawn over the content (for tests).
    QScrollBar* overlayBar() const { return m_bar; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes the range, steps and value of the area's own bar.
    void follow();
    void placeBar();

    QScrollBar* m_bar;
};

}  // namespace quill::ui
