#include "features/common/layout_helpers.h"

#include "theme/tokens.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/layout_builder.h"

#include <QBoxLayout>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace quill::features::common {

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
    return ui::flow(QList<QWidget*>(pills.begin(), pills.end()), 8);
}

QWidget* hostIn(QWidget* owner) {
    auto* host = new QWidget();
    ui::columnLayout(host);
    ui::columnLayout(owner)->addWidget(host);
    return host;
}

void replaceFrame(QBoxLayout* root, QPointer<QWidget>& frame, QWidget* next) {
    // Where the old frame's scroll views stood, to put the new frame's there again
    // (a frame built from the same data has the same views in the same order), so a
    // screen that builds its frame again on a change keeps the user's place.
    std::vector<int> positions;
    if (frame) {
        for (const QScrollArea* scroll : frame->findChildren<QScrollArea*>())
            positions.push_back(scroll->verticalScrollBar()->value());
        root->removeWidget(frame);
        frame->hide();
        frame->setParent(nullptr);
        frame->deleteLater();
    }
    frame = next;
    if (!next) return;
    root->addWidget(next);
    if (positions.empty()) return;
    // Lay the new frame out now, so its scroll ranges are known before the first paint.
    root->activate();
    const QList<QScrollArea*> scrolls = next->findChildren<QScrollArea*>();
    for (qsizetype i = 0; i < scrolls.size() && i < static_cast<qsizetype>(positions.size()); ++i) {
        QScrollBar* bar = scrolls[i]->verticalScrollBar();
        const int position = positions[static_cast<size_t>(i)];
        bar->setValue(position);
        // A frame that is not laid out yet (a hidden tab) learns its range later.
        if (bar->value() != position) {
            QTimer::singleShot(0, bar, [bar, position] { bar->setValue(position); });
        }
    }
}

QWidget* centred(QWidget* child) {
    auto* box = new QWidget();
    auto* row = ui::rowLayout(box);
    row->addStretch();
    row->addWidget(child);
    row->addStretch();
    return box;
}

QWidget* labelledField(const QString& label, QWidget* content) {
    return ui::column(
        {new ui::KitLabel(label, theme::FocusType::label(), &theme::Palette::inkSoft), content},
        {.spacing = 8});
}

}  // namespace quill::features::common
