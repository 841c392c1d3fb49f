#pragma once

#include "ui/kit_paint.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <optional>
#include <string_view>
#include <vector>

// The glyph set of the interface and the brand logos, as SVG path data on a
// 24-unit box, with the process-wide caches of their parsed paths, and the two
// controls that draw them.
namespace quill::ui {

enum class FocusIcons {
    play,
    pause,
    skip,
    stop,
    add,
    remove,
    check,
    close,
    edit,
    dnd,
    music,
    repeat,
    schedule,
    keyboard,
    water,
    timer,
    calendar,
    history,
    back,
    chevron,
    more,
    share,
    battery,
    bell,
    boxOn,
    boxOff,
    checkCircle,
    ambient,
    eye,
    vibrate,
    lock,
    info,
    people,
    account,
    flag,
    moon,
    web,
    headphones,
    bars,
    radio,
    pip,
    expand,
    rain,
    stream,
    ocean,
    forest,
    piano,
    myMusic,
    soundOff,
    retry,
    download,
    phone,
    computer,
    extension,
    signOut,
    heart,
    heartOn,
    copy,
    search
};
inline constexpr int kFocusIconCount = 59;

enum class BrandLogos { google };

// The glyph's name as written in the enumeration ("checkCircle").
std::string_view iconName(FocusIcons icon);
// The glyph's path data (filled with the nonzero rule).
std::string_view iconPathData(FocusIcons icon);

// One coloured part of a brand logo; no colour means the palette's ink.
struct LogoPart {
    std::optional<QRgb> color;
    std::string_view pathData;
};
const std::vector<LogoPart>& logoParts(BrandLogos logo);

// The parsed path of a glyph, parsed on first request and shared afterwards (the
// same object every time). UI thread only.
const QPainterPath& iconPath(FocusIcons icon);
// The parsed paths of a logo's parts, in part order; shared the same way.
const std::vector<QPainterPath>& logoPaths(BrandLogos logo);

// Fills a glyph's path scaled to `size` (by the width alone) at `topLeft`.
void paintIcon(QPainter& painter, FocusIcons icon, QPointF topLeft, double size,
               const QColor& color);

// A square control drawing one glyph. Without a colour it follows the theme's ink;
// without a semantic label it is left out of the accessibility tree.
class FocusIcon : public QWidget {
    Q_OBJECT
public:
    FocusIcon(FocusIcons icon, double size, std::optional<QColor> color = std::nullopt,
              std::optional<QString> semanticLabel = std::nullopt, QWidget* parent = nullptr);

    void setIcon(FocusIcons icon);
    void setColor(std::optional<QColor> color);
    // A palette role to paint with (re-read on every paint); wins over a colour.
    void setColorRole(ColorRole role);
    FocusIcons icon() const { return m_icon; }
    // The colour it paints with now.
    QColor effectiveColor() const;
    const QPainterPath& path() const { return *m_path; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FocusIcons m_icon;
    double m_size;
    std::optional<QColor> m_color;
    ColorRole m_role = nullptr;
    const QPainterPath* m_path;
};

// A square control drawing a brand logo; decoration, left out of accessibility.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    BrandLogo(BrandLogos logo, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The colours of the parts in drawing order, as painted now.
    std::vector<QColor> colors() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BrandLogos m_logo;
    double m_size;
};

}  // namespace quill::ui
