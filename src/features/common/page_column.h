#pragma once

#include <QList>
#include <QWidget>

// The padded column that holds a full screen's content inside ScreenWithFooter:
// 20 px at the sides, 8 px above, 24 px below, `spacing` between the children.
// Takes ownership of the children. UI thread only.
namespace quill::features::common {

// The widest a page of rows stands, as beside the desktop's sidebar: wider than
// this, rows and fields stretched over the whole window are hard to read.
inline constexpr int kPageWidth = 720;

QWidget* pageColumn(const QList<QWidget*>& children, int spacing = 12);

// The body of a screen whose page (top bar, list and footer) should stand at most
// kPageWidth wide: a child of `screen` that the screen's width places centred at
// that width, over the screen's background. The screen lays its page out in the
// body (and has no layout of its own). Owned by `screen`.
QWidget* boundedBody(QWidget* screen);

}  // namespace quill::features::common
