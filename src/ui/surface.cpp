#include "ui/surface.h"

#include "theme/disabled_look.h"
#include "theme/focus_context.h"
#include "ui/accessibility.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quill::ui {

using theme::FocusContext;
using theme::FocusTheme;

SurfaceLook surfaceLook(FocusTheme theme, bool forceBorder) {
    switch (theme) {
        case FocusTheme::daylight:
            if (forceBorder) return {false, 1, &theme::Palette::line};
            return {true, 0, nullptr};
        case FocusTheme::sunlight:
            return {false, 2, &theme::Palette::ink};
        case FocusTheme::lamplight:
            return {false, 1, &theme::Palette::line};
    }
    return {};
}

namespace {

// Paints the cached double shadow of the surface it follows.
class ShadowLayer : public QWidget {
public:
    ShadowLayer(QWidget* parent, Surface* surface, double radius)
        : QWidget(parent), m_surface(surface), m_radius(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!m_surface || !parentWidget()) return;
        const QPoint surfaceAt = m_surface->mapTo(parentWidget(), QPoint(0, 0)) - pos();
        // A repaint that lies wholly under the surface's fill (a figure changing inside
        // a card) is painted over by the surface in the same pass: no shadow pixel
        // there would show.
        const QRegion cover = m_surface->opaqueCover(parentWidget()).translated(surfaceAt);
        if (event->region().subtracted(cover).isEmpty()) return;
        QPainter p(this);
        paintSurfaceShadow(p, surfaceAt, m_surface->size(), m_radius, devicePixelRatioF());
    }

private:
    QPointer<Surface> m_surface;
    double m_radius;
};

}  // namespace

Surface::Surface(double radius, QWidget* parent) : QWidget(parent), m_radius(radius) {
    connect(&FocusContext::instance(), &FocusContext::themeChanged, this, [this] { syncShadow(); });
}

Surface::~Surface() {
    for (const QPointer<QWidget>& w : m_watched)
        if (w) w->removeEventFilter(this);
    delete m_shadow;
}

void Surface::setForceBorder(bool force) {
    m_forceBorder = force;
    syncShadow();
    update();
}

SurfaceLook Surface::look() const {
    return surfaceLook(FocusContext::focusTheme(this), m_forceBorder);
}

bool Surface::showsShadow() const {
    return m_shadow && !m_shadow->isHidden();
}

QWidget* Surface::shadowHost() const {
    return m_shadow ? m_shadow->parentWidget() : nullptr;
}

namespace {

// A container that draws nothing itself: a shadow may pass through it.
bool paintsNothing(const QWidget* w) {
    return w->metaObject() == &QWidget::staticMetaObject && !w->autoFillBackground() &&
           !w->isWindow();
}

// The content widget of a scroll area: shadows go no further up than it.
bool isScrollContent(const QWidget* w) {
    const QWidget* viewport = w->parentWidget();
    auto* area =
        viewport ? qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport;
}

}  // namespace

QRegion Surface::opaqueCover(const QWidget* under) const {
    if (!isVisible() || FocusContext::c(this).surface.alpha() != 255) return {};
    for (const QWidget* w = this; w && w != under; w = w->parentWidget()) {
        if (w->graphicsEffect()) return {};
    }
    // A pixel clear of the border and a whole pixel in from the edge is filled
    // whole; so is every pixel past the corners' curves.
    const int edge = static_cast<int>(std::ceil(look().borderWidth)) + 1;
    const int corner = std::max(edge, static_cast<int>(std::ceil(m_radius)) + 1);
    QRegion cover(QRect(QPoint(edge, corner), QPoint(width() - 1 - edge, height() - 1 - corner)));
    cover += QRect(QPoint(corner, edge), QPoint(width() - 1 - corner, height() - 1 - edge));
    return cover;
}

QWidget* Surface::hostFor(const QRectF& area) const {
    QWidget* host = parentWidget();
    if (!host) return nullptr;
    const QPoint at = pos();
    QRectF placed = area.translated(at);
    // The host paints under all it holds, so it may paint itself; only the
    // containers the shadow passes over must paint nothing.
    while (!QRectF(host->rect()).contains(placed) && !isScrollContent(host) &&
           paintsNothing(host)) {
        QWidget* up = host->parentWidget();
        if (!up) break;
        placed.translate(host->pos());
        host = up;
    }
    return host;
}

bool Surface::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            syncShadow();
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

bool Surface::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            syncShadow();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, e);
}

void Surface::syncShadow() {
    QWidget* parent = parentWidget();
    const bool shadows = parent && look().shadows;
    const QRectF area =
        shadows ? surfaceShadowArea(size(), m_radius, devicePixelRatioF()) : QRectF();
    QWidget* host = shadows ? hostFor(area) : nullptr;
    // Follow the containers between the surface and the host.
    QList<QPointer<QWidget>> chain;
    if (host)
        for (QWidget* w = parent; w && w != host; w = w->parentWidget()) chain.push_back(w);
    for (const QPointer<QWidget>& w : m_watched)
        if (w && !chain.contains(w)) w->removeEventFilter(this);
    for (const QPointer<QWidget>& w : chain)
        if (!m_watched.contains(w)) w->installEventFilter(this);
    m_watched = chain;
    if (!host || !isVisibleTo(host)) {
        if (m_shadow) m_shadow->hide();
        return;
    }
    if (!m_shadow || m_shadow->parentWidget() != host) {
        delete m_shadow;
        m_shadow = new ShadowLayer(host, this, m_radius);
    }
    m_shadow->setGeometry(area.translated(mapTo(host, QPoint(0, 0))).toAlignedRect());
    // Under the surface; in a higher container, under everything it holds.
    if (host == parent)
        m_shadow->stackUnder(this);
    else
        m_shadow->lower();
    m_shadow->show();
    m_shadow->update();
}

void Surface::paintEvent(QPaintEvent* event) {
    const theme::Palette& c = FocusContext::c(this);
    const SurfaceLook l = look();
    QColor border = l.border ? c.*(l.border) : QColor();
    // Disabled, an outline drawn in ink turns to the outline of a disabled control.
    if (l.border == &theme::Palette::ink && theme::paintsDisabled(this)) border = c.lineStrong;
    QPainter p(this);
    // Within the cover the rounded box is its fill colour alone: filling the repaint
    // with it gives the same pixels without laying out the box's outline.
    if (event->region().subtracted(opaqueCover(this)).isEmpty()) {
        for (const QRect& r : event->region()) p.fillRect(r, c.surface);
        return;
    }
    paintBox(p, rect(), m_radius, c.surface, border, l.borderWidth);
}

}  // namespace quill::ui
