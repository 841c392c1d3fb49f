/*
 * Turns a period, the elapsed time and the length into rectangles, cue marks and text positions
 * with a pure layout, then draws them. Each paint lays everything out afresh from the stored
 * values, so the setters only store and ask for a repaint. The widget's preferred height repeats
 * the layout's own sum, so the two must change together.
 */
#include "ui/period_bar.h"

#include "theme/focus_context.h"
#include "ui/kit_texts.h"
#include "ui/text_paint.h"

#include <QPainter>

namespace quill::ui {

using theme::withAlpha;

// `elapsed`, `length` and each cue's `at` must share one unit. A length of zero or less puts the
// progress and every cue at the left edge instead of dividing by it.
PeriodBarGeometry layoutPeriodBar(const engine::Period& period, double elapsed, double length,
                                  double width,
                                  const std::function<double(const QString&)>& measure) {
    PeriodBarGeometry g;
    const bool hasCues = !period.cues.empty();
    const double a = hasCues ? 30 : 0;
    // 30 for the cue row when there is one, 10 for the track and 22 for the figures below: 62 with
    // cues, 32 without.
    g.height = 10 + a + 22;
    g.track = QRectF(0, a, width, 10);
    const double fraction = length > 0 ? elapsed / length : 0;
    g.progress = QRectF(0, a, std::clamp(fraction * width, 0.0, width), 10);
    for (const engine::Cue& cue : period.cues) {
        PeriodBarCue c;
        // A cue at 300 of 1500 on a bar 320 wide lands at 64. Unlike the progress this is not
        // clamped, so a cue past the length lies beyond the right edge.
        c.x = length > 0 ? static_cast<double>(cue.at) / length * width : 0;
        c.alpha = static_cast<double>(cue.at) > elapsed ? 1.0 : 0.35;
        c.filled = cue.mode == engine::CueMode::pause;
        c.label = cue.label ? QString::fromStdString(*cue.label) : kit_text::cue();
        if (cue.duration > 0)
            c.label += QStringLiteral(" · ") + fmtDuration(static_cast<double>(cue.duration));
        const double w = measure(c.label);
        // The label moves to the left of its dot when it would reach the right edge: at x 250 with
        // a label 60 wide on a bar of 320, 322 is too far, so it starts at 179.
        c.labelTopLeft = c.x + 12 + w >= width ? QPointF(c.x - 11 - w, 0) : QPointF(c.x + 11, 0);
        g.cues.push_back(std::move(c));
    }
    g.zero = StripText{QStringLiteral("0"), QPointF(0, a + 16), TextAlign::left, -1};
    // The x here is the right end of the text; the painter subtracts the text's width before it
    // draws.
    g.length = StripText{fmtShort(length), QPointF(width, a + 16), TextAlign::right, -1};
    return g;
}

PeriodBar::PeriodBar(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Decoration: the run screen's texts speak for it.
    setAccessibleName(QString());
}

void PeriodBar::setPeriod(const engine::Period& period) {
    // Only having cues or not changes the height, so other period changes need no new layout of
    // the parent.
    const bool resize = period.cues.empty() != m_period.cues.empty();
    m_period = period;
    if (resize) updateGeometry();
    update();
}

void PeriodBar::setProgress(double elapsed, double length) {
    if (elapsed == m_elapsed && length == m_length) return;
    m_elapsed = elapsed;
    m_length = length;
    update();
}

void PeriodBar::setBackground(const QColor& background) {
    m_background = background;
    update();
}

QSize PeriodBar::sizeHint() const {
    return QSize(320, m_period.cues.empty() ? 32 : 62);
}

void PeriodBar::paintEvent(QPaintEvent*) {
    const theme::Palette& c = theme::FocusContext::c(this);
    const QColor bg = m_background.value_or(c.bg);
    const theme::TextStyle& note = theme::FocusType::stripNote();
    const PeriodBarGeometry g =
        layoutPeriodBar(m_period, m_elapsed, m_length, width(),
                        [&](const QString& text) { return textWidth(note, text); });
    const theme::KindStyle style = theme::PaletteKinds::period(c, m_period.kind, m_period.color);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(style.fill, 0.28));
    p.drawRoundedRect(g.track, 3, 3);
    if (g.progress.width() > 0) {
        p.setBrush(style.fill);
        p.drawRoundedRect(g.progress, 3, 3);
    }
    const double top = g.track.top();
    for (const PeriodBarCue& cue : g.cues) {
        const QColor mark = withAlpha(c.mark, cue.alpha);
        p.setPen(QPen(mark, 1.5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(cue.x, top), QPointF(cue.x, 9));
        if (cue.filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
        } else {
            p.setPen(QPen(mark, 1.5));
            p.setBrush(bg);
        }
        // Drawn after the stem, so that the dot covers the stem's upper end; the background fill
        // keeps the stem from showing through a hollow dot.
        p.drawEllipse(QPointF(cue.x, 8), 5, 5);
        drawTextLine(p, note, cue.label, cue.labelTopLeft, withAlpha(c.ink, cue.alpha));
    }
    const theme::TextStyle& small = theme::FocusType::stripSmall();
    drawTextLine(p, small, g.zero.text, g.zero.topLeft, c.inkSoft);
    drawTextLine(
        p, small, g.length.text,
        QPointF(g.length.topLeft.x() - textWidth(small, g.length.text), g.length.topLeft.y()),
        c.inkSoft);
}

}  // namespace quill::ui
