#include "theme/focus_context.h"

#include "theme/disabled_look.h"
#include "theme/focus_style.h"
#include "theme/fonts.h"

#include <QApplication>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWidget>

#include <unordered_map>

namespace quill::theme {

namespace {
constexpr const char* kScopeProperty = "quillFocusTheme";

// The widgets that carry a scope, with their theme. Every kit control asks for its
// palette on each paint: looked up here, the common case (no scope at all, or a few
// previews) costs a walk up the parents without reading any property.
// The stock widgets' palette. Qt hands a new application palette to the windows only
// while its event loop runs; they are told here too, so a change made before (at
// start-up, in tests) reaches them as well. A window whose palette is already the
// new one ignores the second notice.
void setStockPalette(const QPalette& palette) {
    QApplication::setPalette(palette);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent changed(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(window, &changed);
    }
}

std::unordered_map<const QWidget*, FocusTheme>& scopes() {
    static std::unordered_map<const QWidget*, FocusTheme> map;
    return map;
}
}  // namespace

FocusContext::FocusContext() : m_colors{FocusTheme::lamplight, paletteOf(FocusTheme::lamplight)} {}

FocusContext& FocusContext::instance() {
    static FocusContext* context = new FocusContext();  // lives as long as the process
    return *context;
}

void FocusContext::setTheme(FocusTheme theme, bool animate) {
    ensureFonts();
    if (m_animation) m_animation->stop();
    if (!animate) {
        apply(theme);
        return;
    }
    const FocusColors from = m_colors;
    const FocusColors to{theme, paletteOf(theme)};
    const QPalette fromColors = buildTheme(from.theme).qtPalette();
    const QPalette toColors = buildTheme(theme).qtPalette();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(200);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The kit's palette switches at the midpoint; the stock widgets' colours blend.
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, from, to, fromColors, toColors](const QVariant& value) {
                const double t = value.toDouble();
                const FocusColors& now = FocusColors::lerp(from, &to, t);
                if (now.theme != m_colors.theme) apply(now.theme);
                setStockPalette(blendPalettes(fromColors, toColors, t));
            });
    connect(animation, &QVariantAnimation::finished, this, [this, to, toColors] {
        if (m_colors.theme != to.theme) apply(to.theme);
        setStockPalette(toColors);
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FocusContext::apply(FocusTheme theme) {
    m_colors = FocusColors{theme, paletteOf(theme)};
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No style sheet: one on the application would put every widget under the
        // style sheet machinery. The style draws the stock widgets from the palette.
        FocusStyle::install();
        const FocusThemeData data = buildTheme(theme);
        setStockPalette(data.qtPalette());
        QToolTip::setPalette(data.qtPalette());
        // That also recolours a tooltip on screen, which keeps the theme of its widget.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->inherits("QTipLabel"))
                window->setPalette(buildTheme(focusTheme(window)).qtPalette());
        }
        for (QWidget* w : QApplication::allWidgets()) w->update();
    }
    emit themeChanged(theme);
}

FocusTheme FocusContext::focusTheme(const QWidget* widget) {
    const auto& scoped = scopes();
    if (!scoped.empty()) {
        for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            auto found = scoped.find(w);
            if (found != scoped.end()) return found->second;
        }
    }
    return instance().theme();
}

const Palette& FocusContext::c(const QWidget* widget) {
    // A disabled control and its children paint from the disabled palette.
    const FocusTheme theme = focusTheme(widget);
    return paintsDisabled(widget) ? disabledPaletteOf(theme) : paletteOf(theme);
}

void FocusContext::setScope(QWidget* widget, FocusTheme theme) {
    ensureFonts();
    widget->setProperty(kScopeProperty, static_cast<int>(theme));
    const bool known = scopes().count(widget) > 0;
    scopes()[widget] = theme;
    // The entry goes with the widget, before its address can be reused.
    if (!known) QObject::connect(widget, &QObject::destroyed, [widget] { scopes().erase(widget); });
    const FocusThemeData data = buildTheme(theme);
    widget->setPalette(data.qtPalette());
    widget->update();
}

}  // namespace quill::theme
