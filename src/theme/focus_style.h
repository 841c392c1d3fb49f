#pragma once

#include <QProxyStyle>

// The application's style: the desktop style with the few stock widgets the kit
// uses (text fields, scroll bars, tooltips) drawn in the theme's look. Colours come
// from the palette of the widget drawn, so a subtree in another theme draws in its
// own; no style sheet is involved.
namespace quill::theme {

class FocusStyle : public QProxyStyle {
    Q_OBJECT
public:
    FocusStyle();

    // Puts a FocusStyle on the application and the stock widgets' fonts on their
    // classes, once. UI thread.
    static void install();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

    // The scroll bar's breadth and its handle's inset and shortest length.
    static constexpr int kScrollBarExtent = 10;
    static constexpr int kHandleInset = 2;
    static constexpr int kHandleMinLength = 32;
};

}  // namespace quill::theme
