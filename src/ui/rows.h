#pragma once

#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/pressable.h"
#include "ui/surface.h"

#include <QMargins>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

// Rows, groups, bars and cards: the building blocks of list-like screens. Texts
// are plain; colours come from the theme.
namespace quill::ui {

// A rounded surface of rows with a 1-high `line` divider between neighbours.
class ListGroup : public Surface {
    Q_OBJECT
public:
    explicit ListGroup(const QList<QWidget*>& children = {}, bool forceBorder = false,
                       QWidget* parent = nullptr);
    void addRow(QWidget* row);
    int dividerCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
};

// The basic row: children side by side, vertically centred, 12 apart, inside the
// insets (16 by 12 by default). Without an action it is at least 48 high and inert;
// with one it is a tappable button.
class ListRow : public Pressable {
    Q_OBJECT
public:
    explicit ListRow(const QList<QWidget*>& children = {}, std::function<void()> onTap = {},
                     std::optional<QMargins> insets = std::nullopt,
                     std::optional<QString> semanticLabel = std::nullopt,
                     QWidget* parent = nullptr);
    void setRowTap(std::function<void()> onTap);
    QBoxLayout* row() const { return m_row; }

private:
    QBoxLayout* m_row;
};

// A title over an optional caption.
class TextCol : public QWidget {
    Q_OBJECT
public:
    TextCol(const QString& title, std::optional<QString> subtitle = std::nullopt,
            QWidget* parent = nullptr);
};

// A row that leads somewhere or shows a value; a chevron only with an action.
class NavRow : public ListRow {
    Q_OBJECT
public:
    NavRow(std::optional<FocusIcons> icon, const QString& title,
           std::optional<QString> subtitle = std::nullopt,
           std::optional<QString> value = std::nullopt, std::function<void()> onTap = {},
           QWidget* parent = nullptr);
    bool hasChevron() const { return m_chevron; }

private:
    bool m_chevron = false;
};

// A small heading above a group.
class SectionLabel : public KitLabel {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);
};

// A padded card: children in a column `gap` apart, `inset` on every side.
class FocusCard : public Surface {
    Q_OBJECT
public:
    explicit FocusCard(const QList<QWidget*>& children = {}, double gap = 10, double inset = 16,
                       QWidget* parent = nullptr);
    void addChild(QWidget* child);

private:
    QVBoxLayout* m_column;
};

// A caption over a number; one accessibility node.
class Fact : public QWidget {
    Q_OBJECT
public:
    Fact(const QString& label, const QString& value, QWidget* parent = nullptr);
};

// A small outlined tag.
class TagChip : public QWidget {
    Q_OBJECT
public:
    explicit TagChip(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// A count in a pill ("99+" from 100); assistive technology hears only the label.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    CountBadge(int count, const QString& semanticLabel, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

    // The digits shown for a count. Pure.
    static QString countText(int count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The bar at the top of a pushed screen: back action, title, actions. The back
// action calls `onBack` (the router's "leave if allowed"); without it, nothing.
class TopBar : public QWidget {
    Q_OBJECT
public:
    TopBar(std::optional<QString> title, const QList<QWidget*>& actions = {},
           std::function<void()> onBack = {}, QWidget* parent = nullptr);
};

// The large title of a tab screen with an optional trailing control.
class ScreenHeader : public QWidget {
    Q_OBJECT
public:
    ScreenHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
};

// The bottom action area of a screen.
class Footer : public QWidget {
    Q_OBJECT
public:
    explicit Footer(const QList<QWidget*>& children = {}, QWidget* parent = nullptr);
};

}  // namespace quill::ui
