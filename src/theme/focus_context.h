#pragma once

#include "theme/theme.h"

#include <QObject>
#include <QPointer>

class QVariantAnimation;
class QWidget;

// The theme context every kit control paints from: the application-wide theme,
// optionally overridden for a subtree (a preview or a gallery in another theme).
namespace quill::theme {

// Holds the current theme and applies it to the application's stock widgets.
// One instance per process, created on first use; UI thread only.
class FocusContext : public QObject {
    Q_OBJECT
public:
    static FocusContext& instance();

    // The theme in force for the application (after a running animation's midpoint).
    FocusTheme theme() const { return m_colors.theme; }

    // Switches the application's theme. Animated: the palette switches at the
    // midpoint of 200 ms. Applies the stock widgets' palette and style and
    // repaints every widget. Also registers the application fonts.
    void setTheme(FocusTheme theme, bool animate = false);

    // The palette of the nearest theme: a scope set on `widget` or an ancestor,
    // else the application's. `widget` may be null.
    static const Palette& c(const QWidget* widget);
    // The FocusTheme of the nearest theme, found the same way.
    static FocusTheme focusTheme(const QWidget* widget);
    // Puts `widget` and its children in a fixed theme, whatever the application's.
    static void setScope(QWidget* widget, FocusTheme theme);

signals:
    // The application's theme changed (at the midpoint when animated).
    void themeChanged(quill::theme::FocusTheme theme);

private:
    FocusContext();
    void apply(FocusTheme theme);

    FocusColors m_colors;
    QPointer<QVariantAnimation> m_animation;
};

}  // namespace quill::theme
