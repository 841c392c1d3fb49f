#include "ui/surface.h"

#include "theme/focus_context.h"
#include "ui/accessibility.h"

#include <QEvent>
#include <QPainter>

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
    void paintEvent(QPaintEvent*) override {
        if (!m_surface) return;
        QPainter p(this);
        const QPointF surfaceAt = m_surface->pos() - pos();
        paintSurfaceShadow(p, surfaceAt, m_surface->size(), m_radius, devicePixelRatioF());
    }

private:
    QPointer<Surface> m_surface;
    double m_radius;
};

}  // namespace

Surface::Surface(double radius, QWidget* parent)
    : QWidget(parent), m_radius(radius) {
    connect(&FocusContext::instance(), &FocusContext::themeChanged, this, [this] { syncShadow(); });
}

Surface::~Surface() {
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

void Surface::syncShadow() {
    QWidget* parent = parentWidget();
    const bool wanted = parent && look().shadows && isVisibleTo(parent);
    if (!wanted) {
        if (m_shadow) m_shadow->hide();
        return;
    }
    if (!m_shadow || m_shadow->parentWidget() != parent) {
        delete m_shadow;
        m_shadow = new ShadowLayer(parent, this, m_radius);
    }
    const QRectF area =
        surfaceShadowArea(size(), m_radius, devicePixelRatioF()).translated(pos());
    m_shadow->setGeometry(area.toAlignedRect());
    m_shadow->stackUnder(this);
    m_shadow->show();
    m_shadow->update();
}

void Surface::paintEvent(QPaintEvent*) {
    const theme::Palette& c = FocusContext::c(this);
    const SurfaceLook l = look();
    QPainter p(this);
    paintBox(p, rect(), m_radius, c.surface, l.border ? c.*(l.border) : QColor(), l.borderWidth);
}

}  // namespace quill::ui
