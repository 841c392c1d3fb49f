#include "features/common/texts_follow.h"

#include "l10n/texts_entry.h"
#include "platform/consumer.h"

#include <QLayout>
#include <QList>
#include <QSet>

namespace quill::features::common {

namespace {

void tabStopsIn(QWidget* widget, QList<QWidget*>& out);

void tabStopsInLayout(QLayout* layout, QSet<QWidget*>& placed, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget()) {
            placed.insert(child);
            if (!child->isWindow()) tabStopsIn(child, out);
        } else if (QLayout* inner = item->layout()) {
            tabStopsInLayout(inner, placed, out);
        }
    }
}

// The deepest widget `widget`'s focus goes to.
QWidget* focusTarget(QWidget* widget) {
    QWidget* target = widget;
    while (QWidget* proxy = target->focusProxy()) target = proxy;
    return target;
}

// The widgets under `widget` (itself first) that Tab stops at, in reading order. A
// widget whose focus goes to a child (a text field in its frame) is one stop with
// it; one whose focus goes elsewhere (a scroll area's viewport) is none.
void tabStopsIn(QWidget* widget, QList<QWidget*>& out) {
    if (widget->focusProxy()) {
        QWidget* target = focusTarget(widget);
        if (widget->isAncestorOf(target) && (target->focusPolicy() & Qt::TabFocus)) {
            out << widget << target;
            return;
        }
    } else if (widget->focusPolicy() & Qt::TabFocus) {
        out << widget;
    }
    QSet<QWidget*> placed;
    if (QLayout* layout = widget->layout()) tabStopsInLayout(layout, placed, out);
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !placed.contains(child)) tabStopsIn(child, out);
    }
}

}  // namespace

void followTexts(QObject* owner, platform::ProviderContainer& container,
                 std::function<void(const l10n::AppLocalizations&)> apply) {
    platform::Consumer::attach(container, owner, [apply = std::move(apply)](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        apply(*texts);
    });
}

void swapWidget(QPointer<QWidget>& slot, QWidget* next) {
    QWidget* old = slot;
    slot = next;
    if (!old) return;
    QWidget* parent = old->parentWidget();
    QLayout* layout = parent ? parent->layout() : nullptr;
    const bool hidden = old->isHidden();
    if (layout && next) {
        delete layout->replaceWidget(old, next);
        next->setVisible(!hidden);
    }
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

void keepTabOrder(QWidget* root) {
    if (!root) return;
    QList<QWidget*> stops;
    tabStopsIn(root, stops);
    // Qt finds the next stop by its frame where a frame hands its focus to its field,
    // so the frame goes just before its field. Qt moves a widget only as a plain one
    // that takes focus: a frame is that while it is ordered.
    struct Frame {
        QWidget* widget;
        QWidget* proxy;
        Qt::FocusPolicy policy;
    };
    QList<Frame> frames;
    for (QWidget* stop : stops) {
        QWidget* proxy = stop->focusProxy();
        if (!proxy) continue;
        frames << Frame{stop, proxy, stop->focusPolicy()};
        stop->setFocusProxy(nullptr);
        stop->setFocusPolicy(Qt::TabFocus);
    }
    // The stops follow `root` itself, where the window's chain has it.
    const Qt::FocusPolicy rootPolicy = root->focusPolicy();
    if (rootPolicy == Qt::NoFocus && !root->focusProxy()) {
        root->setFocusPolicy(Qt::TabFocus);
        stops.prepend(root);
    }
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (stops[i - 1]->window() == stops[i]->window())
            QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
    root->setFocusPolicy(rootPolicy);
    for (const Frame& frame : frames) {
        frame.widget->setFocusPolicy(frame.policy);
        frame.widget->setFocusProxy(frame.proxy);
    }
}

}  // namespace quill::features::common
