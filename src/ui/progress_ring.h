#pragma once

#include <QTimer>
#include <QWidget>

// A small turning ring that says something is loading; it turns only while shown
// and stands still when motion is reduced. Announced by its label. UI thread only.
namespace quill::ui {

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(double size = 24, double lineWidth = 2, QWidget* parent = nullptr);
    void setSemanticLabel(const QString& label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double m_size;
    double m_lineWidth;
    int m_angle = 0;
    QTimer m_turn;
};

}  // namespace quill::ui
