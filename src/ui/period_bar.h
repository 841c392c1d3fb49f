#pragma once

#include "engine/types.h"
#include "ui/strip_layout.h"

#include <QColor>
#include <QWidget>

#include <functional>

// The progress bar of the current period on the run screen, its cues marked above.
namespace quill::ui {

struct PeriodBarCue {
    double x = 0;
    double alpha = 1;  // 0.35 once the cue lies behind `elapsed`
    bool filled = false;
    QString label;
    QPointF labelTopLeft;
};

struct PeriodBarGeometry {
    double height = 0;
    QRectF track;
    QRectF progress;
    std::vector<PeriodBarCue> cues;
    StripText zero, length;
};

// Lays out a period bar `width` wide. `measure` gives a cue label's width in the
// cue label style. Pure.
PeriodBarGeometry layoutPeriodBar(const engine::Period& period, double elapsed, double length,
                                  double width,
                                  const std::function<double(const QString&)>& measure);

class PeriodBar : public QWidget {
    Q_OBJECT
public:
    explicit PeriodBar(QWidget* parent = nullptr);

    void setPeriod(const engine::Period& period);
    // The per-tick call: seconds into the period and its current length.
    void setProgress(double elapsed, double length);
    // The colour behind the bar (the along cues' dots are filled with it).
    void setBackground(const QColor& background);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    engine::Period m_period;
    double m_elapsed = 0;
    double m_length = 1;
    std::optional<QColor> m_background;
};

}  // namespace quill::ui
