#pragma once

#include "engine/run.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"
#include "platform/timer_service.h"
#include "run/active_run.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/pressable.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVariantAnimation;

namespace quill::ui {
class Pill;
class PrimaryButton;
class QuietButton;
class SecondaryButton;
}  // namespace quill::ui

// The parts the run screen is built from. Each takes plain values and draws them;
// the per-tick setters change only what differs and repaint in place. Only the
// hold-to-end control keeps state of its own. Texts come from the current catalogue;
// outside text (labels) is plain. UI thread only.
namespace quill::features::run::parts {

// The curve of the glow's colour change and the countdown's weight glide.
QEasingCurve glideCurve();

// ---- Glow

// A radial glow behind the whole screen, centred a quarter of the half-height below
// the bottom edge, on the theme's stage colour; cross-fades to a new colour over
// 1200 ms. Opaque: it paints the screen's ground. Ignores the mouse.
class Glow : public QWidget {
    Q_OBJECT
public:
    explicit Glow(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return m_to; }
    // Paints what the glow shows under `region` of `part`, a widget laid over it with
    // nothing else painted between the two, into `part`'s painter: such a part can be
    // opaque, and a repaint of it alone then paints nothing under it.
    void paintUnder(const QWidget* part, QPainter& painter, const QRegion& region);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintArea(QPainter& painter, const QRegion& region);

    QColor m_from, m_to;
    double m_t = 1;
    QVariantAnimation* m_animation;
    QImage m_cache;
    QColor m_cacheColor;
    QColor m_cacheGround;
    QRect m_cacheRect;  // the part of the widget the cache holds
};

// ---- Countdown

// The numeral size of a countdown value: the 64 px style from 3600 s on, else 88 px.
inline bool longClock(double value) {
    return value >= 3600;
}
// The font weight a countdown glides to: 300 for break-like periods, else 500.
inline double countdownWeight(bool breakLike) {
    return breakLike ? 300 : 500;
}

class Countdown : public QWidget {
    Q_OBJECT
public:
    explicit Countdown(QWidget* parent = nullptr);
    // The per-tick call. The weight glides over 2400 ms when `breakLike` changes (the
    // first call starts at its target); opacity 0.35 while dimmed, over 200 ms.
    void set(double value, bool longClockFlag, bool breakLike, bool dimmed,
             const QString& spokenLabel);
    QString text() const { return m_text; }
    // What a change of the shown text to `text` repaints: the part of the digits' box
    // from the first figure that changes (the whole box when the text does not fit).
    QRect changedBox(const QString& text) const;
    double pixelSize() const;
    double weight() const { return m_weight; }
    double targetOpacity() const { return m_dimmed ? 0.35 : 1.0; }
    // The glow the countdown lies on (see Glow::paintUnder); it then paints its whole
    // box itself, so a new second repaints the countdown alone.
    void setGround(Glow* glow);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<Glow> m_ground;
    QString m_text;
    bool m_long = false;
    bool m_breakLike = false;
    bool m_dimmed = false;
    bool m_first = true;
    double m_weight = 500;
    double m_opacity = 1;
    QVariantAnimation* m_weightAnimation;
    QVariantAnimation* m_opacityAnimation;
};

// ---- Open bar

// Where an open period's bar draws everything, `width` wide. Pure.
struct OpenBarGeometry {
    double scale = 0;     // seconds the width stands for
    double plannedX = 0;  // x of the planned length
    QRectF track, progress, marker;
    double plannedLabelLeft = 0;  // left edge of the 80 px "Planned" box
    std::optional<QString> breakDue;
};
OpenBarGeometry layoutOpenBar(const l10n::AppLocalizations& texts, const engine::Period& period,
                              double elapsed, double width);
// The seconds an open period's bar stands for: its maximum, else twice its length.
double openBarScale(const engine::Period& period);

class OpenBar : public QWidget {
    Q_OBJECT
public:
    explicit OpenBar(std::shared_ptr<const l10n::AppLocalizations> texts,
                     QWidget* parent = nullptr);
    // Draws its words in `texts` from now on.
    void setTexts(std::shared_ptr<const l10n::AppLocalizations> texts);
    void setPeriod(const engine::Period& period);
    void setElapsed(double elapsed);
    OpenBarGeometry geometryNow() const;
    QSize sizeHint() const override { return {320, 58}; }
    QSize minimumSizeHint() const override { return {80, 58}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    engine::Period m_period;
    double m_elapsed = 0;
};

// ---- Cue card

// "5:00" rather than "05:00": fmtClock with one leading zero removed.
QString shortClock(double seconds);

class CueCard : public QWidget {
    Q_OBJECT
public:
    explicit CueCard(QWidget* parent = nullptr);
    void set(const l10n::AppLocalizations& texts, const engine::ActiveCue& cue,
             const engine::Period& period);
    QString title() const;
    QString caption() const;
    QString time() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Pin* m_pin;
    ui::KitLabel* m_title;
    ui::KitLabel* m_caption;
    ui::KitLabel* m_time;
};

// ---- Paused card

// The pause a paused card shows: the time and reason of the log's last pause event,
// or a pause at `now` without a reason when the log has none. Pure.
struct ShownPause {
    double at = 0;
    std::optional<std::string> reason;
};
ShownPause shownPause(const engine::Session& session, double now);

class PausedCard : public QWidget {
    Q_OBJECT
public:
    // `onReason` gets a reason code, or none to clear the reason.
    PausedCard(const l10n::AppLocalizations& texts,
               std::function<void(std::optional<std::string>)> onReason, QWidget* parent = nullptr);
    // Sets the card's words in `texts`; the chosen reason stays.
    void setTexts(const l10n::AppLocalizations& texts);
    void set(const quill::run::ActiveRun& run, double now);
    QString since() const;
    // The code of the selected pill, or none.
    std::optional<std::string> selected() const;
    QList<ui::Pill*> pills() const { return m_pills; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(std::optional<std::string>)> m_onReason;
    ui::KitLabel* m_pausedFor;
    ui::KitLabel* m_whatStopped;
    ui::KitLabel* m_since;
    QList<ui::Pill*> m_pills;
    std::vector<std::string> m_codes;
    std::optional<std::string> m_reason;
};

// ---- Waiting view and its actions

class WaitingView : public QWidget {
    Q_OBJECT
public:
    explicit WaitingView(QWidget* parent = nullptr);
    void set(const l10n::AppLocalizations& texts, const engine::Period& period,
             const engine::Period* next, const engine::RunState& state);
    QString kindText() const;
    QString heading() const;
    QString line() const;
    // The automatic start's progress (0..1), or none without a grace countdown.
    std::optional<double> progress() const { return m_progress; }

private:
    ui::KitLabel* m_kind;
    ui::KitLabel* m_heading;
    class GraceBar* m_bar;
    ui::KitLabel* m_line;
    std::optional<double> m_progress;
};

// The label and look of a button that leads into the next period: filled with that
// period's kind and colour; the default look without one.
void styleForNext(ui::PrimaryButton* button, const engine::Period* next);

class WaitingActions : public QWidget {
    Q_OBJECT
public:
    WaitingActions(const l10n::AppLocalizations& texts, std::function<void()> onAdvance,
                   std::function<void()> onEnd, QWidget* parent = nullptr);
    // The labels in `texts`, the primary one leading into `next`.
    void setNext(const l10n::AppLocalizations& texts, const engine::Period* next);
    ui::PrimaryButton* primary() const { return m_primary; }
    ui::QuietButton* end() const { return m_end; }

private:
    ui::PrimaryButton* m_primary;
    ui::QuietButton* m_end;
};

// ---- Time row

// A label of the time row: on a glow (setGround), it paints the glow under itself, as
// the countdown does.
class GroundLabel : public ui::KitLabel {
    Q_OBJECT
public:
    using ui::KitLabel::KitLabel;
    void setGround(Glow* glow);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<Glow> m_ground;
};

// The session's time left on the left and its end time on the right, one line each.
// The time left changes every second: the row's own box layout places the two labels,
// but it is switched off for the window, so a new text moves the labels inside the row
// and never sets the layouts of the whole screen running again. The row's height never
// changes with its texts, and the screen's column is placed by hand, so nothing around
// the row depends on its texts' widths.
class TimeRow : public QWidget {
    Q_OBJECT
public:
    explicit TimeRow(QWidget* parent = nullptr);
    void set(const QString& left, const QString& right);
    ui::KitLabel* left() const { return m_left; }
    ui::KitLabel* right() const { return m_right; }
    // The glow the row lies on: its labels paint it under themselves.
    void setGround(Glow* glow);

protected:
    bool event(QEvent* event) override;

private:
    void place();

    QHBoxLayout* m_layout;
    GroundLabel* m_left;
    GroundLabel* m_right;
};

// ---- Keep going

class Snooze : public QWidget {
    Q_OBJECT
public:
    Snooze(const l10n::AppLocalizations& texts, std::function<void()> onSnooze,
           QWidget* parent = nullptr);
    // The button and the caption in `texts`.
    void setLeft(const l10n::AppLocalizations& texts, int snoozesLeft);
    QString caption() const;
    ui::SecondaryButton* button() const { return m_button; }

private:
    ui::SecondaryButton* m_button;
    ui::KitLabel* m_caption;
    QString m_locale;  // of the button's words
};

// ---- Skip

// The skip label for the current period: the period's name while a pause cue holds,
// "Skip break" for break-like periods, else "Skip".
QString skipLabel(const l10n::AppLocalizations& texts, const engine::Period& period,
                  const engine::RunState& state);

class SkipControl : public ui::Pressable {
    Q_OBJECT
public:
    explicit SkipControl(std::function<void()> onSkip, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    QSize sizeHint() const override { return {96, 72}; }
    QSize minimumSizeHint() const override { return {72, 72}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
};

// ---- Hold to end

// Press and hold for 1200 ms to end; releasing earlier runs the hold back towards 0.
// The keyboard holds the same way: Space, Return or Enter held down holds, its
// release (or the focus leaving) runs the hold back; a single key press never ends.
// Time comes from `timers` and `clock` (fake in tests). For assistive technology it
// is a plain button ("End session", hint "Press and hold") whose activation ends at
// once.
class HoldToEnd : public ui::Pressable {
    Q_OBJECT
public:
    HoldToEnd(std::shared_ptr<const l10n::AppLocalizations> texts, platform::TimerService& timers,
              std::function<double()> clock, std::function<void()> onEnd,
              QWidget* parent = nullptr);
    // Names and draws itself in `texts` from now on.
    void setTexts(std::shared_ptr<const l10n::AppLocalizations> texts);
    double value() const { return m_value; }
    bool completed() const { return m_completed; }
    QSize sizeHint() const override { return {96, 72}; }
    QSize minimumSizeHint() const override { return {72, 72}; }

    static constexpr double kHoldSeconds = 1.2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void begin(int direction);
    void step();
    void finish();

    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    platform::TimerService& m_timers;
    std::function<double()> m_clock;
    std::function<void()> m_onEnd;
    platform::Timer m_frame;
    double m_value = 0;
    double m_from = 0;
    double m_since = 0;
    int m_direction = 0;
    bool m_completed = false;
};

}  // namespace quill::features::run::parts
