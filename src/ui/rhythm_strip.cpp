/*
 * Paints a strip model in two layers: a cached image of the parts that stay the same between
 * ticks, and the moving parts drawn over it at each paint. The geometry is kept between paints and
 * marked invalid when the model, the options or the size change, and the next paint lays it out
 * again. A new time takes a shorter path: while the strip is visible and its geometry valid, the
 * new layout is compared with the drawn one, and only the band the marker crossed is repainted, or
 * nothing when it hardly moved.
 */
#include "ui/rhythm_strip.h"

#include "theme/focus_context.h"
#include "ui/kit_texts.h"
#include "ui/strip_painter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quill::ui {

using theme::FocusContext;

// Starts with an empty model, and `setModel` replaces null by one, so `m_model` can be
// dereferenced everywhere without a check.
RhythmStrip::RhythmStrip(QWidget* parent)
    : QWidget(parent), m_model(std::make_shared<const StripModel>()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The cached image is transparent where nothing is drawn, so Qt must still paint what lies
    // behind the strip.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    refreshAccessibleName();
}

void RhythmStrip::setModel(std::shared_ptr<const StripModel> model) {
    if (!model) model = std::make_shared<const StripModel>();
    // Models are compared by pointer: passing the same object again does nothing, so changed
    // content must come as a new model.
    if (model == m_model) return;
    m_model = std::move(model);
    m_geometryValid = false;
    refreshAccessibleName();
    update();
}

// Replaces the whole set of options, the current time included. Only the size and the ruler affect
// the height, so other changes leave the parent's layout alone.
void RhythmStrip::setOptions(const StripOptions& options) {
    const bool resize = options.size != m_options.size || options.ruler != m_options.ruler;
    m_options = options;
    m_geometryValid = false;
    if (resize) updateGeometry();
    refreshAccessibleName();
    update();
}

// Moves the marker to `now`, or removes it when there is none. Starting and stopping take the full
// path, as they also change the spoken label; so does a strip that is hidden or has no valid
// geometry.
void RhythmStrip::setNow(std::optional<double> now) {
    if (now == m_options.now) return;
    const bool running = now.has_value() != m_options.now.has_value();
    // A strip off screen is laid out again when it next paints, not on every tick.
    std::optional<QRect> band;
    if (m_geometryValid && !running && isVisible()) {
        StripOptions moved = m_options;
        moved.now = now;
        StripGeometry next = layoutStrip(*m_model, moved, width());
        const std::optional<NowMove> move = nowMove(next);
        // Within a block the marker moves on by half a pixel at least: a tick that
        // moves it less since it was drawn leaves the strip as it is, at the time it
        // shows, until the moves add up. (The run screen moves its strip in steps of
        // a whole pixel already; each of those shows, whatever the rounding.)
        if (move && move->shift < 0.5) {
            // Neither the time nor the geometry is stored here, so the next tick is measured
            // against what was last drawn. At 0.2 px a tick, the moves of 0.2 and 0.4 are skipped
            // and the one of 0.6 is drawn.
            m_lastNowRepaint = QRect();
            return;
        }
        if (move) band = move->band;
        // The new geometry is kept even when no band could be found; the whole strip is then
        // repainted from it.
        m_geometry = std::move(next);
    } else {
        m_geometryValid = false;
    }
    m_options.now = now;
    // The label depends on whether there is a time, not on which, so ordinary ticks leave it
    // alone.
    if (running) refreshAccessibleName();
    m_lastNowRepaint = band ? *band : rect();
    update(m_lastNowRepaint);
}

// Gives the area to repaint and the distance moved between the drawn geometry and `next`, or
// nothing when the whole strip must be repainted. It reads `m_geometry`, so it must run before
// `next` is moved into it.
std::optional<RhythmStrip::NowMove> RhythmStrip::nowMove(const StripGeometry& next) const {
    const StripGeometry& was = m_geometry;
    // A block begun or ended, or the marker shown or gone, changes more than a band.
    if (!was.now || !next.now || was.current != next.current || was.pastCount != next.pastCount ||
        was.span != next.span || was.blocks.size() != next.blocks.size())
        return std::nullopt;
    // The bar together with the square around the round head.
    auto marker = [](const StripNowShape& n) {
        const double r = n.headRadius;
        return n.bar.united(QRectF(n.head.x() - r, n.head.y() - r, 2 * r, 2 * r));
    };
    // Old and new place together, so that the old marker is erased as well as the new one drawn.
    QRectF moved = marker(*was.now).united(marker(*next.now));
    double shift = std::max(std::abs(next.now->bar.center().x() - was.now->bar.center().x()),
                            std::abs(next.now->head.x() - was.now->head.x()));
    // The veil of the block under way ends where the marker is.
    if (next.current >= 0) {
        const auto i = static_cast<size_t>(next.current);
        const std::optional<QRectF>& a = was.blocks[i].veil;
        const std::optional<QRectF>& b = next.blocks[i].veil;
        if (a.has_value() != b.has_value()) return std::nullopt;
        if (a) {
            // Only the strip between the old and new right edges changes: a veil that grew from
            // 100 to 103 adds those 3 px to the band and counts as a shift of 3.
            const double left = std::min(a->right(), b->right());
            const double right = std::max(a->right(), b->right());
            moved |= QRectF(QPointF(left, std::min(a->top(), b->top())),
                            QPointF(right, std::max(a->bottom(), b->bottom())));
            shift = std::max(shift, right - left);
        }
    }
    // Anti-aliasing reaches a pixel past each edge.
    return NowMove{moved.adjusted(-2, -2, 2, 2).toAlignedRect().intersected(rect()), shift};
}

// The cached image is keyed on this colour, so the next paint redraws it without a new layout.
void RhythmStrip::setBackground(std::optional<QColor> background) {
    m_background = background;
    update();
}

void RhythmStrip::setOnTap(std::function<void(int)> onTap) {
    m_onTap = std::move(onTap);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

// No label brings back the generated one; an empty string counts as a label and is used as it is.
void RhythmStrip::setSemanticLabel(std::optional<QString> label) {
    m_semanticLabel = std::move(label);
    refreshAccessibleName();
}

void RhythmStrip::refreshAccessibleName() {
    if (m_semanticLabel) {
        setAccessibleName(*m_semanticLabel);
        return;
    }
    const int n = static_cast<int>(m_model->blocks.size());
    const QString total = fmtDuration(m_model->total());
    setAccessibleName(m_options.now ? kit_text::stripLabelRunning(n, total)
                                    : kit_text::stripLabel(n, total));
}

QColor RhythmStrip::background() const {
    return m_background ? *m_background : FocusContext::c(this).bg;
}

QSize RhythmStrip::sizeHint() const {
    // Rounded up, so that a fractional height is not cut off at the bottom.
    return QSize(320, static_cast<int>(std::ceil(stripHeight(m_options.size, m_options.ruler))));
}

QSize RhythmStrip::minimumSizeHint() const {
    return QSize(40, sizeHint().height());
}

// Lays out anew instead of returning the kept geometry, so the result is right even before the
// first paint or after a change not yet painted.
StripGeometry RhythmStrip::geometry() const {
    return layoutStrip(*m_model, m_options, width());
}

void RhythmStrip::resizeEvent(QResizeEvent* event) {
    m_geometryValid = false;
    QWidget::resizeEvent(event);
}

void RhythmStrip::paintEvent(QPaintEvent*) {
    if (!m_geometryValid) {
        m_geometry = layoutStrip(*m_model, m_options, width());
        m_geometryValid = true;
    }
    // Written as a negation so that a span that is not a number stops here too, as do zero and
    // negative ones.
    if (!(m_geometry.span > 0)) return;
    const theme::Palette& palette = FocusContext::c(this);
    const QColor bg = background();
    const StripPaintContext context{*m_model, m_geometry, palette, bg};
    const qreal dpr = devicePixelRatioF();
    const int theme = static_cast<int>(FocusContext::focusTheme(this));
    Cache& c = m_cache;
    // Everything the static layer is drawn from must be compared here and stored below, or the
    // strip would show an old image. The time is left out on purpose: within a block ticks reuse
    // the image, and a change of `pastCount` redraws it.
    if (c.image.isNull() || c.model != m_model.get() || c.width != width() || c.dpr != dpr ||
        c.pastCount != m_geometry.pastCount || c.selected != m_options.selected ||
        c.showTarget != m_options.showTarget || c.ruler != m_options.ruler ||
        c.size != m_options.size || c.span != m_geometry.span || c.background != bg.rgba() ||
        c.theme != theme || c.image.height() != qRound(height() * dpr)) {
        // Sized in device pixels, so it stays sharp on scaled screens: a strip 320 wide at a ratio
        // of 1.5 gets 480 pixels. The ratio set on the image lets the painting go on in widget
        // coordinates.
        c.image = QImage(QSize(qRound(width() * dpr), qRound(height() * dpr)),
                         QImage::Format_ARGB32_Premultiplied);
        c.image.setDevicePixelRatio(dpr);
        c.image.fill(Qt::transparent);
        QPainter ip(&c.image);
        paintStripStatic(ip, context);
        ip.end();
        c.model = m_model.get();
        c.width = width();
        c.dpr = dpr;
        c.pastCount = m_geometry.pastCount;
        c.selected = m_options.selected;
        c.showTarget = m_options.showTarget;
        c.ruler = m_options.ruler;
        c.size = m_options.size;
        c.span = m_geometry.span;
        c.background = bg.rgba();
        c.theme = theme;
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), c.image);
    paintStripMoving(p, context);
}

void RhythmStrip::mousePressEvent(QMouseEvent* event) {
    m_pressed = m_onTap && event->button() == Qt::LeftButton;
    event->accept();
}

// A tap needs a left press that began on the strip, a release within its bounds and an action
// still set at that moment.
void RhythmStrip::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = m_pressed && QRectF(rect()).contains(event->position());
    m_pressed = false;
    if (!tap || !m_onTap) return;
    // The span is computed from the model and options, not taken from the kept geometry, which may
    // be out of date between a change and the next paint.
    const auto index =
        stripTapIndex(*m_model, stripSpan(*m_model, m_options), event->position().x(), width());
    if (index) m_onTap(*index);
}

}  // namespace quill::ui
