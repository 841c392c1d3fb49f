#pragma once

#include "engine/run.h"
#include "run/active_run.h"
#include "ui/focus_icons.h"
#include "ui/pressable.h"

#include "l10n/app_localizations.h"
#include "theme/tokens.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

// The small round timer of mini mode: the period's clock inside a progress ring,
// the period's name or condition below it, and the room line. Hovering shows
// pause/resume and back-to-the-window buttons; a drag moves the window, a double
// click opens the full window, a right click pops up the tray menu. UI thread.
namespace quill::desktop {

// What the ring painter draws; a frame is repainted only when one differs.
struct BubblePaint {
    QColor face, outline, track, ring;
    double progress = 0;
    double glow = 0;
    double stroke = 4;
    bool operator==(const BubblePaint&) const = default;
};

// The glow is drawn from a blurred ring made once per ring colour, stroke and size.
class BubbleGlow {
public:
    // The blurred ring at full strength for these values; made on the first call
    // and kept until one of them changes.
    const QImage& image(double side, double stroke, const QColor& ring, qreal dpr);
    int builds() const { return m_builds; }

private:
    QImage m_image;
    double m_side = -1, m_stroke = -1;
    qreal m_dpr = 0;
    QColor m_ring;
    int m_builds = 0;
};

// The face with its track, the part of the ring that stays while a session runs,
// drawn once into an image and kept until the size, stroke or a colour changes;
// the thin outline is drawn over it each time.
class BubbleFace {
public:
    // Draws the kept face and (with `outline`) the outline at the painter's origin and
    // returns true when whole pixels of the painter are whole pixels of its device (no
    // scale, no device pixel ratio, a whole-pixel move) and the face is opaque;
    // otherwise draws nothing and returns false.
    bool draw(QPainter& painter, double side, const BubblePaint& paint, bool outline = true);
    int builds() const { return m_builds; }

private:
    QImage m_image;
    double m_side = -1, m_stroke = -1;
    QColor m_face, m_track;
    int m_builds = 0;
};

// Paints face, outline, track, glow and progress arc in a square of side `side`; the
// face and track from `face` when given and the painter allows (see BubbleFace). When
// only the pixels in `area` (in the square's coordinates) are wanted and it lies
// inside the ring, clear of the outline and the arc, those two are left out: they
// have no pixel there.
void paintBubble(QPainter& painter, double side, const BubblePaint& paint, BubbleGlow& glow,
                 BubbleFace* face = nullptr, const QRectF& area = {});

// The box (in the square's coordinates) of every pixel the progress arc covers in one
// of the two values and not in the other, in a square of side `side`.
QRectF arcChange(double side, double stroke, double from, double to);

class Bubble : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> pauseResume, open, drag, menu;
    };
    // Its words come from `texts` until setTexts gives another catalogue.
    Bubble(Actions actions, std::shared_ptr<const l10n::AppLocalizations> texts,
           QWidget* parent = nullptr);
    ~Bubble() override;

    // The words of another language, shown at once.
    void setTexts(std::shared_ptr<const l10n::AppLocalizations> texts);

    // New values on every tick; repaints only what changed. The arc follows the
    // clock: while the clock shows the same second, a tick repaints nothing, and the
    // next second repaints the clock's line and the piece of the ring the arc moved
    // over.
    void setValues(std::shared_ptr<const run::ActiveRun> run, const engine::RunState& state,
                   std::optional<QString> roomBadge);

    // The diameter the layout works with: the shorter side, 140 when out of range.
    double diameter() const;
    bool hovering() const { return m_hover; }
    bool pulsing() const;
    const QString& clockText() const { return m_clock; }
    const QString& secondLine() const { return m_second; }
    const BubblePaint& paintInputs() const { return m_paint; }
    double clockSize() const;
    int paints() const { return m_paints; }
    // The repaints the values asked for since the bubble was made, and the region
    // (in the bubble's coordinates) the latest one asked for.
    int repaints() const { return m_repaints; }
    const QRegion& lastRepaint() const { return m_lastRepaint; }
    int glowBuilds() const { return m_glow.builds(); }
    int faceBuilds() const { return m_face.builds(); }

    // Hover on or off, as the pointer entering or leaving does.
    void setHovering(bool hover);
    ui::Pressable* primaryButton() const { return m_primary; }
    ui::Pressable* openButton() const { return m_openFull; }
    // The icons and colour the two buttons draw with now.
    ui::FocusIcons primaryIcon() const;
    ui::FocusIcons openIcon() const;
    QColor buttonColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Where the column's lines go in the bubble's square for `clock` and the
    // current hover, sizes and badge.
    struct Column {
        theme::TextStyle clockStyle, secondStyle, badgeStyle;
        QRectF clock;     // the clock line's box: its text's width, its line height
        QRectF clockRow;  // what a new clock text can cover: the inner width, the line and a margin
        double secondTop = 0, badgeTop = 0;
        bool showSecond = false, showBadge = false;
    };
    Column column(const QString& clock) const;
    QPointF origin() const;
    void recompute();
    void syncPulse();
    void placeButtons();
    void call(const std::function<void()>& action);

    Actions m_actions;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::shared_ptr<const run::ActiveRun> m_run;
    std::optional<engine::RunState> m_state;
    std::optional<QString> m_badge;
    QString m_clock, m_second;
    QColor m_inkColor, m_lineColor;
    bool m_paused = false, m_waiting = false, m_warning = false;
    bool m_hover = false;
    BubblePaint m_paint;
    BubbleGlow m_glow;
    BubbleFace m_face;

    QVariantAnimation* m_pulse = nullptr;
    double m_pulseValue = 0;
    ui::Pressable* m_primary = nullptr;
    ui::Pressable* m_openFull = nullptr;
    std::optional<QPoint> m_pressAt;
    int m_paints = 0;
    int m_repaints = 0;
    QRegion m_lastRepaint;
};

}  // namespace quill::desktop
