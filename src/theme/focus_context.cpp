#include "theme/focus_context.h"

#include "theme/fonts.h"

#include <QApplication>
#include <QVariantAnimation>
#include <QWidget>

namespace quill::theme {

namespace {
constexpr const char* kScopeProperty = "quillFocusTheme";
}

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
                QApplication::setPalette(blendPalettes(fromColors, toColors, t));
            });
    connect(animation, &QVariantAnimation::finished, this, [this, to, toColors] {
        if (m_colors.theme != to.theme) apply(to.theme);
        QApplication::setPalette(toColors);
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FocusContext::apply(FocusTheme theme) {
    m_colors = FocusColors{theme, paletteOf(theme)};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const FocusThemeData data = buildTheme(theme);
        QApplication::setPalette(data.qtPalette());
        app->setStyleSheet(data.styleSheet());
        for (QWidget* w : QApplication::allWidgets()) w->update();
    }
    emit themeChanged(theme);
}

static const QWidget* scopeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (w->property(kScopeProperty).isValid()) return w;
    return nullptr;
}

FocusTheme FocusContext::focusTheme(const QWidget* widget) {
    if (const QWidget* scope = scopeOf(widget))
        return static_cast<FocusTheme>(scope->property(kScopeProperty).toInt());
    return instance().theme();
}

const Palette& FocusContext::c(const QWidget* widget) {
    return paletteOf(focusTheme(widget));
}

void FocusContext::setScope(QWidget* widget, FocusTheme theme) {
    ensureFonts();
    widget->setProperty(kScopeProperty, static_cast<int>(theme));
    const FocusThemeData data = buildTheme(theme);
    widget->setPalette(data.qtPalette());
    widget->setStyleSheet(data.styleSheet());
    widget->update();
}

}  // namespace quill::theme
