#include "features/common/page_column.h"

#include <QVBoxLayout>

namespace quill::features {

QWidget* pageColumn(const QList<QWidget*>& children, int spacing) {
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 8, 20, 24);
    layout->setSpacing(spacing);
    for (QWidget* child : children) layout->addWidget(child);
    return column;
}

}  // namespace quill::features
