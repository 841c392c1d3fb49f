#pragma once

#include "ui/strip_layout.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

// The rhythm strip control: a strip model drawn across the offered width in one of
// three sizes, with the elapsed part veiled and a now marker while a session runs.
namespace quill::ui {

class RhythmStrip : public QWidget {
    Q_OBJECT
public:
    explicit RhythmStrip(QWidget* parent = nullptr);

    // The model is shared and immutable; a new object means a new strip.
    void setModel(std::shared_ptr<const StripModel> model);
    const StripModel& model() const { return *m_model; }
    void setOptions(const StripOptions& options);
    const StripOptions& options() const { return m_options; }
    // Moves the now marker (the per-tick call); repaints only when it changed, and
    // within a block only the band the marker and the veil's edge moved across,
    // once they have moved half a pixel.
    void setNow(std::optional<double> now);
    // The colour behind the strip (veils, cue dots, label patches); none: `bg`.
    void setBackground(std::optional<QColor> background);
    // Taps on blocks (reported on release); none: no taps and no hand cursor.
    void setOnTap(std::function<void(int)> onTap);
    // The accessibility label; none: the count and length of the model.
    void setSemanticLabel(std::optional<QString> label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The geometry at the current width (for tests).
    StripGeometry geometry() const;
    // What the last call of setNow asked to repaint, empty when it held (for tests).
    QRect lastNowRepaint() const { return m_lastNowRepaint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshAccessibleName();
    QColor background() const;
    // Moving the marker to `next`, when that is all it changes: the band it repaints,
    // and how far, in pixels, the marker and the veil's edge move from what is drawn.
    struct NowMove {
        QRect band;
        double shift = 0;
    };
    std::optional<NowMove> nowMove(const StripGeometry& next) const;

    std::shared_ptr<const StripModel> m_model;
    StripOptions m_options;
    std::optional<QColor> m_background;
    std::function<void(int)> m_onTap;
    std::optional<QString> m_semanticLabel;
    bool m_pressed = false;

    // The layer that does not move per tick, and what it was drawn for.
    struct Cache {
        QImage image;
        const StripModel* model = nullptr;
        int width = 0;
        qreal dpr = 0;
        int pastCount = -1;
        std::optional<int> selected;
        bool showTarget = false, ruler = false;
        StripSize size = StripSize::run;
        double span = 0;
        QRgb background = 0;
        int theme = -1;
    } m_cache;
    StripGeometry m_geometry;
    bool m_geometryValid = false;
    QRect m_lastNowRepaint;
};

}  // namespace quill::ui
