#pragma once

#include <QLayout>
#include <QList>

// A layout that places its items left to right and flows onto further lines when
// the width runs out. With `spread`, each line's items share the free width as
// equal space between them.
namespace quill::ui {

class FlowLayout : public QLayout {
public:
    FlowLayout(int hSpacing, int vSpacing, bool spread = false, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_h, m_v;
    bool m_spread;
};

}  // namespace quill::ui
