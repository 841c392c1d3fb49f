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
// rule. The shadows are painted from a cached image by a layer placed under the
// surface (a widget cannot paint outside itself). The layer lives in the nearest
// ancestor that has room for the whole shadow, under everything that ancestor
// holds; it passes only over containers that paint nothing of their own and stops
// at a scroll area's content, so that no container's edge cuts the shadow off.
class Surface : public QWidget {
    Q_OBJECT
public:
    explicit Surface(double radius, QWidget* parent = nullptr);
    ~Surface() override;

    void setForceBorder(bool force);
    SurfaceLook look() const;
    // Whether the shadow layer is shown now (for tests).
    bool showsShadow() const;
    // The widget that holds the shadow layer, or null (for tests).
    QWidget* shadowHost() const;
    // Where the surface's paint leaves its fill colour alone, whatever lies under it,
    // in its own coordinates: clear of the rounded corners, the border and the
    // anti-aliased edge. Empty when the fill lets what is under it show through: a
    // colour with alpha, or an effect (an opacity, say) on the surface or on a
    // container between it and `under`, the widget that paints beneath it.
    QRegion opaqueCover(const QWidget* under) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    double radius() const { return m_radius; }

private:
    void syncShadow();
    QWidget* hostFor(const QRectF& area) const;

    double m_radius;
    bool m_forceBorder = false;
    QPointer<QWidget> m_shadow;
    // The containers between the surface and the shadow's host, whose moves move
    // the shadow.
    QList<QPointer<QWidget>> m_watched;
};

}  // namespace quill::ui
