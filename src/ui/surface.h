#pragma once

#include "theme/tokens.h"
#include "ui/kit_paint.h"

#include <QPointer>
#include <QWidget>

// Rounded surfaces (list groups and cards) and their theme rule: daylight draws two
// soft shadows and no border (unless a border is forced), sunlight a 2-wide ink
// border, lamplight a 1-wide line border.
namespace quill::ui {

struct SurfaceLook {
    bool shadows = false;
    double borderWidth = 0;
    ColorRole border = nullptr;
    bool operator==(const SurfaceLook&) const = default;
};

// The look of a surface in a theme. Pure.
SurfaceLook surfaceLook(theme::FocusTheme theme, bool forceBorder);

// A rounded box filled with a palette colour, bordered and shadowed by the surface
// rule. The shadows are painted by a sibling placed under the surface (a widget
// cannot paint outside itself) from a cached image.
class Surface : public QWidget {
    Q_OBJECT
public:
    explicit Surface(double radius, QWidget* parent = nullptr);
    ~Surface() override;

    void setForceBorder(bool force);
    SurfaceLook look() const;
    // Whether the shadow layer is shown now (for tests).
    bool showsShadow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

    double radius() const { return m_radius; }

private:
    void syncShadow();

    double m_radius;
    bool m_forceBorder = false;
    QPointer<QWidget> m_shadow;
};

}  // namespace quill::ui
