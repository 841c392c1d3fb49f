#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLayout;
class QString;

namespace quill::ui {
class Pill;
}

// Small layout chores that screens share. UI thread only.
namespace quill::features::common {

// Empties `layout`, inner layouts included: each widget is hidden at once and
// deleted later (a handler of the widget may still be running), each item deleted.
void clearLayout(QLayout* layout);

// The pills in a wrapping row, 8 px apart both ways. Takes ownership of the pills.
QWidget* pillWrap(const QList<ui::Pill*>& pills);

// A host widget filling `owner` (through a column without margins), itself with an
// empty column without margins for the content a screen rebuilds. Owned by `owner`.
QWidget* hostIn(QWidget* owner);

// `content` under its label (the label style, soft ink), 8 px apart.
QWidget* labelledField(const QString& label, QWidget* content);

// `child` centred across the width, at its own size.
QWidget* centred(QWidget* child);

// Puts `next` (which may be null) in `frame`'s place at the end of `root`: the old
// frame leaves the layout and the widget tree at once and is deleted later.
void replaceFrame(QBoxLayout* root, QPointer<QWidget>& frame, QWidget* next);

}  // namespace quill::features::common
