/*
 * Restyles text fields, scroll areas, scroll bars and tooltips and passes the rest to the proxied
 * style. A few predicates pick the widgets concerned, and the metrics, the content rectangles and
 * the drawing all rely on them: a widget that draws no frame must also reserve no room for one.
 * polish prepares fonts and backgrounds, the size and rectangle overrides set the geometry, and
 * the draw overrides paint with the colours of the option's palette. Scroll bars take both their
 * layout and their painted handle from subControlRect.
 */
#include "theme/focus_style.h"

#include "theme/focus_context.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyleOption>
#include <QTextEdit>

#include <algorithm>
#include <climits>

namespace quill::theme {

namespace {

// Text fields framed by the kit's own controls: no stock frame or fill. A spin box's
// or combo box's own line edit belongs to its box and keeps the box's look.
bool isField(const QWidget* w) {
    if (!w) return false;
    if (qobject_cast<const QLineEdit*>(w)) {
        const QWidget* box = w->parentWidget();
        return !qobject_cast<const QAbstractSpinBox*>(box) && !qobject_cast<const QComboBox*>(box);
    }
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// The tooltip's class is private to Qt, so it can only be recognised by name.
bool isTip(const QWidget* w) {
    return w && w->inherits("QTipLabel");
}

// Frameless and see-through: text fields and scroll areas.
bool isBare(const QWidget* w) {
    return isField(w) || qobject_cast<const QScrollArea*>(w);
}

// The widget shown by a scroll area: `w`, when it sits in one's viewport.
bool isScrolledContent(const QWidget* w) {
    // `w` must not be null. Other children of the viewport do not match: only the widget set on
    // the area does.
    const QWidget* viewport = w->parentWidget();
    const auto* area =
        viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport && area->widget() == w;
}

// Sets the family and pixel size, keeping the rest of the widget's font; a widget
// that chose its own font keeps it.
void setFace(QWidget* w, int pixelSize) {
    // setFont() below sets this attribute as well, so a widget polished again is left as it is.
    if (w->testAttribute(Qt::WA_SetFont)) return;
    QFont font = w->font();
    font.setFamily(QStringLiteral("Fira Sans"));
    font.setPixelSize(pixelSize);
    w->setFont(font);
}

// Read for the tooltip's insets and corner radius only. Its colours come from the option's
// palette, so the fixed theme here does not tint a tooltip shown in another one.
const FocusThemeData& tipData() {
    static const FocusThemeData data = buildTheme(FocusTheme::lamplight);
    return data;
}

// A tooltip's padding inside its 1 px border.
QMargins tipPadding() {
    // The cast drops any fraction: an inset of 7.5 gives 1 + 7 = 8.
    const int h = 1 + static_cast<int>(tipData().tooltipInsetH);
    const int v = 1 + static_cast<int>(tipData().tooltipInsetV);
    return {h, v, h, v};
}

}  // namespace

FocusStyle::FocusStyle() = default;

void FocusStyle::install() {
    // FocusContext::apply() calls this on every theme change; the check keeps the style already in
    // place instead of replacing it each time.
    if (qobject_cast<FocusStyle*>(QApplication::style())) return;
    QApplication::setStyle(new FocusStyle());
}

void FocusStyle::polish(QWidget* widget) {
    // The proxied style goes first, so the settings below have the last word.
    QProxyStyle::polish(widget);
    // The cast leaves out line edits, which have no viewport. Other scrolling widgets, such as
    // item views, are not bare and keep their fill.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget); area && isBare(widget))
        area->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this fill on, which would cover whatever shows through the
    // area.
    if (isScrolledContent(widget)) widget->setAutoFillBackground(false);
    if (isField(widget)) setFace(widget, 16);
    if (isTip(widget)) {
        // A tooltip is a window of its own: it takes the theme of the widget it
        // describes, which may lie in a subtree of another theme.
        setFace(widget, 13);
        widget->setPalette(buildTheme(FocusContext::focusTheme(widget)).qtPalette());
    }
}

int FocusStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    switch (metric) {
        case PM_ScrollBarExtent:
            return kScrollBarExtent;
        case PM_ScrollBarSliderMin:
            // The handle is painted with the inset taken off both ends, so 32 + 2 * 2 = 36 px are
            // needed for 32 to be visible.
            return kHandleMinLength + 2 * kHandleInset;
        case PM_ToolTipLabelFrameWidth:
            // The metric is a single number, so it carries the horizontal padding; subElementRect
            // applies both directions.
            return tipPadding().left();
        case PM_DefaultFrameWidth:
            // Matches drawPrimitive, which paints no frame for these widgets.
            if (isBare(widget)) return 0;
            break;
        default:
            break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int FocusStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;  // a bullet
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize FocusStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    // The size passed in already has the breadth from pixelMetric; the proxied style could add to
    // it.
    if (type == CT_ScrollBar) return size;
    // With no frame to make room for, the field is as large as its contents. A spin box's own
    // editor still goes to the proxied style.
    if (type == CT_LineEdit && isField(widget)) return size;
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect FocusStyle::subElementRect(SubElement element, const QStyleOption* option,
                                 const QWidget* widget) const {
    switch (element) {
        case SE_FrameContents:
        case SE_ShapedFrameContents:
            // Text must stay clear of the border and padding painted for a tooltip, while a bare
            // widget has neither and gives its whole rectangle to the contents.
            if (isTip(widget)) return option->rect.marginsRemoved(tipPadding());
            if (isBare(widget)) return option->rect;
            break;
        case SE_LineEditContents:
            if (isField(widget)) return option->rect;
            break;
        default:
            break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

// Lays out the scroll bar along one axis, then turns the result into rectangles. Both mouse hits
// and the painted handle use this geometry.
QRect FocusStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                 SubControl sub, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
    // No arrow buttons: the handle runs the whole length.
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // With nothing to scroll, the handle fills the track.
    int handle = length;
    if (bar->maximum != bar->minimum) {
        // In 64 bits, since the difference can overflow an int: from -2000000000 to 2000000000 it
        // is 4000000000.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        // The handle's share of the track is the page's share of the whole: length 200, range 300
        // and page 100 give 100 * 200 / 400 = 50. With a range of 3000 the result is 6, which is
        // raised to the minimum of 36; on a track of 30 that is cut back to 30, so the handle
        // never outgrows the bar.
        handle = static_cast<int>(qint64(bar->pageStep) * length / (range + bar->pageStep));
        const int shortest = pixelMetric(PM_ScrollBarSliderMin, bar, widget);
        if (handle < shortest || range > INT_MAX / 2) handle = shortest;
        handle = std::min(handle, length);
    }
    // The handle's start can travel only over the length it leaves free. With length 200 and
    // handle 50, position 150 of 0 to 300 lands at 75; `upsideDown` counts from the other end.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - handle, bar->upsideDown);
    // Covers `from` up to but not including `to`, over the full breadth. In the example the parts
    // are 0 to 75, 75 to 125 and 125 to 200, so they meet without overlapping.
    auto span = [&](int from, int to) {
        return horizontal ? QRect(r.x() + from, r.y(), to - from, r.height())
                          : QRect(r.x(), r.y() + from, r.width(), to - from);
    };
    QRect out;
    switch (sub) {
        case SC_ScrollBarSlider:
            out = span(start, start + handle);
            break;
        case SC_ScrollBarSubPage:
            out = span(0, start);
            break;
        case SC_ScrollBarAddPage:
            out = span(start + handle, length);
            break;
        case SC_ScrollBarGroove:
            out = r;
            break;
        default:
            // The arrow and end buttons get an empty rectangle, so they take up no space and
            // cannot be hit.
            return {};
    }
    // Mirrors a horizontal bar in right-to-left layouts. A vertical bar's parts span the full
    // width, so mirroring leaves them in place.
    return visualRect(bar->direction, r, out);
}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    switch (element) {
        case PE_PanelLineEdit:
        case PE_FrameLineEdit:
        case PE_Frame:
            if (isBare(widget)) return;
            break;
        case PE_PanelTipLabel: {
            const FocusThemeData& d = tipData();
            const QRectF r = option->rect;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath fill;
            fill.addRoundedRect(r, d.tooltipRadius, d.tooltipRadius);
            painter->fillPath(fill, option->palette.brush(QPalette::ToolTipBase));
            QPainterPath border;
            // A 1 px pen is centred on its path, so moving the path in by half a pixel keeps the
            // line inside the rectangle and on whole pixels. The radius shrinks by the same half
            // to stay parallel to the fill's corner.
            border.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), d.tooltipRadius - 0.5,
                                  d.tooltipRadius - 0.5);
            painter->strokePath(border, QPen(option->palette.color(QPalette::Dark), 1));
            painter->restore();
            return;
        }
        default:
            break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    switch (element) {
        case CE_ShapedFrame:
            // A tooltip's border is already part of PE_PanelTipLabel, so a frame here would be a
            // second one.
            if (isBare(widget) || isTip(widget)) return;
            break;
        case CE_ScrollBarSlider: {
            // A rounded bar inset from the track, the stronger line colour under the pointer.
            const QRectF r =
                QRectF(option->rect)
                    .adjusted(kHandleInset, kHandleInset, -kHandleInset, -kHandleInset);
            if (r.isEmpty()) return;
            // For a handle drawn through drawComplexControl, the hover state is set only while the
            // handle itself is the active part.
            const QPalette::ColorRole role =
                option->state & State_MouseOver ? QPalette::Dark : QPalette::Mid;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // A bar 10 px broad less 2 on either side leaves 6, so a radius of 3 gives fully round
            // ends. A change to kScrollBarExtent or kHandleInset needs a matching radius.
            path.addRoundedRect(r, 3, 3);
            painter->fillPath(path, option->palette.brush(role));
            painter->restore();
            return;
        }
        case CE_ScrollBarAddLine:
        case CE_ScrollBarSubLine:
        case CE_ScrollBarAddPage:
        case CE_ScrollBarSubPage:
        case CE_ScrollBarFirst:
        case CE_ScrollBarLast:
            return;  // a bare track
        default:
            break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void FocusStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The handle is the only part painted, so without it there is nothing to do.
    if (!(bar->subControls & SC_ScrollBarSlider)) return;
    QStyleOptionSlider handle = *bar;
    // The same rectangle that answers mouse hits, so the handle is grabbed where it is seen.
    handle.rect = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    // The state describes the whole bar. Without clearing these flags the handle would light up
    // while the pointer is over the empty track.
    if (!(bar->activeSubControls & SC_ScrollBarSlider))
        handle.state &= ~(State_Sunken | State_MouseOver);
    if (handle.rect.isValid()) drawControl(CE_ScrollBarSlider, &handle, painter, widget);
}

}  // namespace quill::theme
