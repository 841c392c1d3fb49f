#include "features/common/page_column.h"

#include "ui/layout_builder.h"

namespace quill::features::common {

QWidget* pageColumn(const QList<QWidget*>& children, int spacing) {
    return ui::column(children, {.spacing = spacing, .margins = QMargins(20, 8, 20, 24)});
}

}  // namespace quill::features::common
