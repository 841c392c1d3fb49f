#pragma once

#include "ui/pressable.h"

#include <functional>

namespace quill::features::common {

// The arrow beside a month's name that moves to the previous or next month: the
// chevron, mirrored for the previous one, 48 by 48, labelled and tooltipped.
class MonthArrow : public ui::Pressable {
    Q_OBJECT
public:
    MonthArrow(bool back, const QString& label, std::function<void()> onTap,
               QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_back;
};

}  // namespace quill::features::common
