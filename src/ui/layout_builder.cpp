/*
 * Assembles plain widgets and Qt layouts from lists of children. column and row share box, which
 * reads the mark that fill leaves on a widget, so fill has to run before the widget is handed
 * over. columnLayout and rowLayout instead install an empty layout on a widget the caller already
 * has.
 */
#include "ui/layout_builder.h"

#include "ui/flow_layout.h"
#include "ui/scroll_area.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

namespace quill::ui {

namespace {

constexpr const char* kFill = "quillFill";

QWidget* box(QBoxLayout::Direction direction, const QList<QWidget*>& children,
             const BoxOptions& options) {
    auto* w = new QWidget();
    // The concrete column and row types, so callers may cast the layout to them.
    QBoxLayout* layout = direction == QBoxLayout::TopToBottom
                             ? static_cast<QBoxLayout*>(new QVBoxLayout(w))
                             : static_cast<QBoxLayout*>(new QHBoxLayout(w));
    layout->setContentsMargins(options.margins);
    layout->setSpacing(options.spacing);
    // A marked child gets stretch 1, others 0. A widget without the property yields an invalid
    // QVariant, which reads as false.
    for (QWidget* child : children)
        layout->addWidget(child, child->property(kFill).toBool() ? 1 : 0);
    // This stretch has the same factor as a filled child, so using both divides the spare space
    // between them.
    if (options.stretchAtEnd) layout->addStretch(1);
    return w;
}

}  // namespace

QWidget* column(const QList<QWidget*>& children, BoxOptions options) {
    return box(QBoxLayout::TopToBottom, children, options);
}

QWidget* row(const QList<QWidget*>& children, BoxOptions options) {
    return box(QBoxLayout::LeftToRight, children, options);
}

QWidget* flow(const QList<QWidget*>& children, int spacing) {
    auto* w = new QWidget();
    auto* layout = new FlowLayout(spacing, spacing, false, w);
    for (QWidget* child : children) layout->addWidget(child);
    return w;
}

// Returns its argument so that calls nest, as in column({header, fill(list)}).
QWidget* fill(QWidget* widget) {
    widget->setProperty(kFill, true);
    return widget;
}

QScrollArea* scrollPage(QWidget* content) {
    auto* scroll = new ScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QVBoxLayout* columnLayout(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* rowLayout(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace quill::ui
