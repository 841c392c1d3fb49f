#pragma once

#include <QWidget>

// A key drawn as a small cap with its label in "Noto Sans Mono"; hidden from
// screen readers (the row beside it says what it does).
namespace quill::desktop {

class KeyCap : public QWidget {
public:
    explicit KeyCap(const QString& label, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    QString m_label;
};

}  // namespace quill::desktop
