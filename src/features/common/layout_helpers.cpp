#include "features/common/layout_helpers.h"

#include "theme/tokens.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/label.h"

#include <QBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

namespace quill::features {

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

QWidget* pillWrap(const QList<ui::Pill*>& pills) {
    auto* wrap = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, wrap);
    for (ui::Pill* pill : pills) flow->addWidget(pill);
    return wrap;
}

QWidget* hostIn(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* host = new QWidget();
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    return host;
}

void replaceFrame(QBoxLayout* root, QPointer<QWidget>& frame, QWidget* next) {
    if (frame) {
        root->removeWidget(frame);
        frame->hide();
        frame->setParent(nullptr);
        frame->deleteLater();
    }
    frame = next;
    if (next) root->addWidget(next);
}

QWidget* labelledField(const QString& label, QWidget* content) {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        new ui::KitLabel(label, theme::FocusType::label(), &theme::Palette::inkSoft));
    column->addWidget(content);
    return box;
}

}  // namespace quill::features
