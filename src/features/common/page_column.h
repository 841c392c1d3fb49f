#pragma once

#include <QList>
#include <QWidget>

// The padded column that holds a full screen's content inside ScreenWithFooter:
// 20 px at the sides, 8 px above, 24 px below, `spacing` between the children.
// Takes ownership of the children. UI thread only.
namespace quill::features::common {

QWidget* pageColumn(const QList<QWidget*>& children, int spacing = 12);

}  // namespace quill::features::common
