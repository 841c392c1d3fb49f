#pragma once

#include "ui/focus_icons.h"
#include "ui/kit_paint.h"

#include <QWidget>

// The rounded square with the people glyph that stands for a group on its cards.
// UI thread only.
namespace quill::features::groups {

class GroupTile : public QWidget {
    Q_OBJECT
public:
    // A `side` by `side` tile (corner radius 12) with a glyph of `glyph` across.
    GroupTile(double side, double glyph, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_side;
    double m_glyph;
};

// One glyph of `size` in a palette colour, left out of the accessibility tree.
class Glyph : public QWidget {
    Q_OBJECT
public:
    Glyph(ui::FocusIcons icon, double size, ui::ColorRole color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::FocusIcons m_icon;
    double m_size;
    ui::ColorRole m_color;
};

}  // namespace quill::features::groups
