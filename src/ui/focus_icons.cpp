/*
 * Looks up glyph and logo path data, parses it into cached QPainterPaths and fills those paths,
 * either through a caller's painter or from small fixed-size widgets. A glyph's enumeration value
 * indexes the name table, the data table and the path cache alike, so all three must keep one
 * order and length. Cached paths are not replaced once parsed, which is why a FocusIcon can hold a
 * bare pointer to one. Colours stay out of the caches: the widgets work them out at each paint, so
 * a repaint is enough to follow a theme change.
 */
#include "ui/focus_icons.h"

#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/path_data.h"

#include <QPainter>

#include <array>
#include <map>
#include <memory>

namespace quill::ui {

// The generated glyph data (focus_icons.g.cpp).
namespace icon_data {
// Indexed by the enumeration value without a range check: with 59 glyphs the last one, `search`,
// is 58. A glyph added to the enumeration needs its entry at the same place in both tables, and a
// new kFocusIconCount.
extern const std::string_view kNames[kFocusIconCount];
extern const std::string_view kPaths[kFocusIconCount];
extern const std::string_view kGoogle[4];
}  // namespace icon_data

std::string_view iconName(FocusIcons icon) {
    return icon_data::kNames[static_cast<int>(icon)];
}

std::string_view iconPathData(FocusIcons icon) {
    return icon_data::kPaths[static_cast<int>(icon)];
}

// Both logoPaths() and BrandLogo::colors() walk this list, so its order is the drawing order and
// pairs each path with its colour.
const std::vector<LogoPart>& logoParts(BrandLogos logo) {
    static const std::vector<LogoPart> google = {{0xFF4285F4, icon_data::kGoogle[0]},
                                                 {0xFF34A853, icon_data::kGoogle[1]},
                                                 {0xFFFBBC05, icon_data::kGoogle[2]},
                                                 {0xFFEA4335, icon_data::kGoogle[3]}};
    switch (logo) {
        case BrandLogos::google:
            return google;
    }
    // Reached only by a value outside the enumeration; it gives every route a return.
    return google;
}

namespace {

// An empty slot means that the glyph has not been parsed yet.
std::array<std::unique_ptr<QPainterPath>, kFocusIconCount>& pathCache() {
    static std::array<std::unique_ptr<QPainterPath>, kFocusIconCount> cache;
    return cache;
}

QPainterPath parseOrEmpty(std::string_view data) {
    PathDataResult r = parsePathData(data, Qt::WindingFill);
    Q_ASSERT_X(r.ok, "iconPath", "glyph path data does not parse");
    return r.path;
}

}  // namespace

const QPainterPath& iconPath(FocusIcons icon) {
    auto& slot = pathCache()[static_cast<size_t>(icon)];
    if (!slot) slot = std::make_unique<QPainterPath>(parseOrEmpty(iconPathData(icon)));
    return *slot;
}

const std::vector<QPainterPath>& logoPaths(BrandLogos logo) {
    // Map nodes stay where they are when another logo is added, so references handed out earlier
    // remain valid.
    static std::map<BrandLogos, std::vector<QPainterPath>> cache;
    auto found = cache.find(logo);
    if (found == cache.end()) {
        std::vector<QPainterPath> paths;
        for (const LogoPart& part : logoParts(logo)) paths.push_back(parseOrEmpty(part.pathData));
        found = cache.emplace(logo, std::move(paths)).first;
    }
    return found->second;
}

// Translating before scaling keeps `topLeft` in the caller's units. At size 48 the scale is 2, so
// the glyph's point (12, 12) lands 24 units right of and below `topLeft`.
void paintIcon(QPainter& painter, FocusIcons icon, QPointF topLeft, double size,
               const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(topLeft);
    painter.scale(size / 24.0, size / 24.0);
    painter.fillPath(iconPath(icon), color);
    painter.restore();
}

FocusIcon::FocusIcon(FocusIcons icon, double size, std::optional<QColor> color,
                     std::optional<QString> semanticLabel, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(color), m_path(&iconPath(icon)) {
    setFixedSize(QSize(qRound(size), qRound(size)));
    // Clicks pass through to the widget underneath, such as a button that holds the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (semanticLabel) {
        setAccessibleName(*semanticLabel);
        setAccessibleRole(this, QAccessible::Graphic);
    } else {
        hideFromAccessibility(this);
    }
}

void FocusIcon::setIcon(FocusIcons icon) {
    if (icon == m_icon) return;
    m_icon = icon;
    m_path = &iconPath(icon);
    update();
}

// While a colour role is set, the new colour is stored but does not show.
void FocusIcon::setColor(std::optional<QColor> color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void FocusIcon::setColorRole(ColorRole role) {
    m_role = role;
    update();
}

// The order is role, then own colour, then ink. The role is a pointer to a palette member, so it
// picks its colour from whichever palette is in force at the call.
QColor FocusIcon::effectiveColor() const {
    if (m_role) return theme::FocusContext::c(this).*m_role;
    return m_color ? *m_color : theme::FocusContext::c(this).ink;
}

QSize FocusIcon::sizeHint() const {
    return QSize(qRound(m_size), qRound(m_size));
}

void FocusIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Scaled by the width alone: the kit always gives a square.
    p.scale(width() / 24.0, width() / 24.0);
    p.fillPath(*m_path, effectiveColor());
}

BrandLogo::BrandLogo(BrandLogos logo, double size, QWidget* parent)
    : QWidget(parent), m_logo(logo), m_size(size) {
    setFixedSize(QSize(qRound(size), qRound(size)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAccessibility(this);
}

QSize BrandLogo::sizeHint() const {
    return QSize(qRound(m_size), qRound(m_size));
}

std::vector<QColor> BrandLogo::colors() const {
    std::vector<QColor> out;
    for (const LogoPart& part : logoParts(m_logo))
        out.push_back(part.color ? QColor::fromRgba(*part.color)
                                 : theme::FocusContext::c(this).ink);
    return out;
}

void BrandLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(width() / 24.0, width() / 24.0);
    // Paths and colours both have one entry per logo part, so one index serves both.
    const std::vector<QPainterPath>& paths = logoPaths(m_logo);
    const std::vector<QColor> cols = colors();
    for (size_t i = 0; i < paths.size(); ++i) p.fillPath(paths[i], cols[i]);
}

}  // namespace quill::ui
