#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

// The one tap target of the kit: pressed and disabled feedback by opacity (1.0,
// 0.7 while pressed, 0.45 disabled, over 100 ms), the hand cursor when enabled,
// one accessibility node and an optional tooltip. No ripple. Subclasses paint
// their look; screens may also put their own children inside (set a layout).
namespace quill::ui {

class Pressable : public QWidget {
    Q_OBJECT
public:
    explicit Pressable(QWidget* parent = nullptr);

    // What a completed tap does; none disables the target.
    void setOnTap(std::function<void()> onTap);
    bool isTapEnabled() const { return static_cast<bool>(m_onTap); }
    // The accessibility label.
    void setSemanticLabel(const QString& label);
    // Whether assistive technology is told this is a button (only while enabled).
    void setButtonFlag(bool button);
    bool buttonFlag() const { return m_button; }
    // Text shown after 500 ms of hovering; empty shows none. Always plain text.
    void setTooltipText(const QString& text);
    QString tooltipText() const { return m_tooltip; }

    // Whether a target without a tap is drawn at 45 % (true by default; rows
    // without an action stay at full opacity).
    void setDimWhenDisabled(bool dim);
    // Whether Tab stops here while the target is enabled (true by default). A
    // part of a larger control that holds the keyboard for it (the knob of a
    // switch row) is no stop of its own; a click on it still taps it.
    void setFocusStop(bool stop);

    bool isPressed() const { return m_pressed; }
    // The opacity the target is at or animating to.
    double targetOpacity() const;

    // Runs the tap as a completed press and release would (keyboard activation:
    // Enter, Return and Space while the target has the keyboard focus).
    void activate();

    // The corner radius of the keyboard focus ring; a negative radius follows the
    // shape of a stadium or circle (half the shorter side). 12 by default.
    void setFocusRingRadius(double radius);
    double focusRingRadius() const;
    // Whether the focus ring shows now: the keyboard moved the focus here.
    bool showsFocusRing() const;

    // Rich text for a tooltip that shows `text` exactly as typed.
    static QString plainTooltip(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setPressed(bool pressed);
    void refreshState();
    void applyOpacity(double opacity);

    std::function<void()> m_onTap;
    bool m_button = true;
    bool m_dimDisabled = true;
    bool m_focusStop = true;
    bool m_pressed = false;
    QString m_tooltip;
    QTimer m_tooltipTimer;
    QPointer<QVariantAnimation> m_animation;
    double m_opacity = 1.0;
    double m_ringRadius = 12;
    bool m_keyboardFocus = false;
    QPointer<QWidget> m_ring;
};

}  // namespace quill::ui
