/*
 * Paints the product's mark, its two-weight name and the maker's logo as vectors, so each can be
 * drawn at whatever size the caller gives. Outlines are parsed once into function-level statics,
 * and the painters scale them from design units to widget size. Theme colours are looked up in
 * each paint, so a repaint is enough to follow a theme change. BrandLockup joins mark and name
 * through sizes from lockupMetrics.
 */
#include "ui/brand.h"

#include "theme/focus_context.h"
#include "theme/sora_text.h"
#include "ui/accessibility.h"
#include "ui/layout_builder.h"
#include "ui/path_data.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quill::ui {

using theme::FocusContext;
using theme::FocusTheme;

DialColors dialColors(FocusTheme theme) {
    if (theme == FocusTheme::lamplight)
        return {QColor::fromRgba(0xFFE8B84A), QColor::fromRgba(0xFFE8E6E1),
                QColor::fromRgba(0xFF5D69D6), QColor::fromRgba(0xFF34AB9D)};
    return {QColor::fromRgba(0xFFB18400), QColor::fromRgba(0xFF1B1F23),
            QColor::fromRgba(0xFF4350C2), QColor::fromRgba(0xFF16806F)};
}

namespace {

struct DialArc {
    const char* path;  // the shorter clockwise arc between the two points
    double width;
    QColor DialColors::*color;
};

// All four arcs are centred on (50, 50). The wide ones span radii 26 to 38 (32 plus or minus 6)
// and the narrow ones 32 to 38 (35 plus or minus 3), so their outer edges line up. About 5 degrees
// stay open between neighbours. The member pointer lets one table serve both colour sets.
const DialArc kArcs[] = {
    {"M51.4 18.03A32 32 0 0 1 76.99 67.19", 12, &DialColors::focus},
    {"M77.77 71.31A35 35 0 0 1 57.57 84.17", 6, &DialColors::short_},
    {"M54.18 81.73A32 32 0 0 1 20.44 37.75", 12, &DialColors::focus},
    {"M18.96 33.84A35 35 0 0 1 48.47 15.03", 6, &DialColors::long_},
};

// Entries keep the order of kArcs, because paintEvent pairs path, width and colour by index.
const std::vector<QPainterPath>& arcPaths() {
    static const std::vector<QPainterPath> paths = [] {
        std::vector<QPainterPath> out;
        for (const DialArc& a : kArcs) out.push_back(parsePathData(a.path).path);
        return out;
    }();
    return paths;
}

// Everything scales with the size: 32 gives a line height of 40, the same 1.25 factor that
// Wordmark::sizeHint uses for its height.
theme::TextStyle wordStyle(double size, double weight) {
    theme::TextStyle s = theme::FocusType::sora(size, 1.25 * size, weight, -0.02 * size);
    s.tabularFigures = false;
    return s;
}

}  // namespace

BrandMark::BrandMark(double size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(QSize(qRound(size), qRound(size)));
    setAccessibleRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Quillmere"));
}

DialColors BrandMark::colors() const {
    return dialColors(FocusContext::focusTheme(this));
}

void BrandMark::paintEvent(QPaintEvent*) {
    const DialColors colors = this->colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(m_size / 100.0, m_size / 100.0);
    p.setBrush(Qt::NoBrush);
    // Flat caps keep the gaps open; round ones would lengthen each arc by half its width, 6 or 3,
    // and close them.
    for (size_t i = 0; i < std::size(kArcs); ++i) {
        p.setPen(QPen(colors.*(kArcs[i].color), kArcs[i].width, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(arcPaths()[i]);
    }
    p.setPen(QPen(colors.ink, 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 50), QPointF(62.86, 34.68));
    // The pen must be off for the hub, or the 4.5 stroke would widen its radius from 6.5 to 8.75.
    p.setPen(Qt::NoPen);
    p.setBrush(colors.ink);
    p.drawEllipse(QPointF(50, 50), 6.5, 6.5);
}

Wordmark::Wordmark(double size, ColorRole color, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(color ? color : &theme::Palette::ink) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(QStringLiteral("Quillmere"));
}

QSize Wordmark::sizeHint() const {
    // The halves are measured apart because their weights differ. paintEvent starts the second
    // half at the width of the first, so both methods must use the same styles.
    theme::SoraText& sora = theme::SoraText::instance();
    const double w = sora.width(QStringLiteral("Quill"), wordStyle(m_size, 400)) +
                     sora.width(QStringLiteral("mere"), wordStyle(m_size, 600));
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(1.25 * m_size)));
}

void Wordmark::paintEvent(QPaintEvent*) {
    const QColor color = FocusContext::c(this).*m_color;
    theme::SoraText& sora = theme::SoraText::instance();
    QPainter p(this);
    const theme::TextStyle light = wordStyle(m_size, 400), strong = wordStyle(m_size, 600);
    sora.draw(p, QPointF(0, 0), QStringLiteral("Quill"), light, color);
    sora.draw(p, QPointF(sora.width(QStringLiteral("Quill"), light), 0), QStringLiteral("mere"),
              strong, color);
}

// A size of 56 gives a gap of 16 and a wordmark of 32. Below 21 the wordmark stays at 12 while the
// gap goes on shrinking.
LockupMetrics lockupMetrics(double size) {
    return {size, 16 * size / 56, std::max(12.0, 32 * size / 56)};
}

BrandLockup::BrandLockup(double size, QWidget* parent) : QWidget(parent) {
    const LockupMetrics m = lockupMetrics(size);
    auto* row = ui::rowLayout(this);
    m_mark = new BrandMark(m.mark);
    hideFromAccessibility(m_mark);
    m_wordmark = new Wordmark(m.wordmark);
    hideFromAccessibility(m_wordmark);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    row->addSpacing(qRound(m.gap));
    row->addWidget(m_wordmark, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(QStringLiteral("Quillmere"));
}

// The maker's logo: a ringed sun over two hills.
const std::vector<QPainterPath>& HarrowdeneLogo::shapes() {
    // Even-odd filling matters here: the second circle in the first string becomes a hole of
    // radius 5 in the sun, and the last subpath cuts a thin strip out of the front hill.
    static const std::vector<QPainterPath> paths = [] {
        const char* data[] = {
            "M9 14a9 9 0 1 0 18 0a9 9 0 1 0 -18 0Z M13 14a5 5 0 1 0 10 0a5 5 0 1 0 -10 0Z",
            "M2 34C10 22 20 18 30 20C38 22 44 28 50 34Z",
            "M26 34C34 27 42 25 50 27C56 29 60 31 64 34Z M40 30.5C44 29.3 49 29.5 53 31L52.5 "
            "32C48.8 "
            "30.7 44.3 30.6 40.4 31.6Z",
        };
        std::vector<QPainterPath> out;
        for (const char* d : data) out.push_back(parsePathData(d, Qt::OddEvenFill).path);
        return out;
    }();
    return paths;
}

QRectF HarrowdeneLogo::bounds() {
    QRectF b;
    for (const QPainterPath& p : shapes()) b = b.united(p.boundingRect());
    return b;
}

HarrowdeneLogo::HarrowdeneLogo(double height, QWidget* parent) : QWidget(parent), m_height(height) {
    // sizeHint reads m_height, which the initialiser list has already set.
    setFixedSize(sizeHint());
    setAccessibleRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Harrowdene"));
}

QSize HarrowdeneLogo::sizeHint() const {
    // The joint bounds are about 62 by 29, so a height of 36 gives a width of 77.
    const QRectF b = bounds();
    return QSize(qRound(b.width() * m_height / b.height()), qRound(m_height));
}

void HarrowdeneLogo::paintEvent(QPaintEvent*) {
    const QRectF b = bounds();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The translation comes after the scaling and so is in design units; it moves the top left of
    // the bounds to the widget's origin.
    p.scale(m_height / b.height(), m_height / b.height());
    p.translate(-b.topLeft());
    const QColor ink = FocusContext::c(this).ink;
    p.fillPath(shapes()[0], QColor::fromRgba(0xFFD59C10));
    p.fillPath(shapes()[1], ink);
    p.fillPath(shapes()[2], ink);
}

}  // namespace quill::ui
