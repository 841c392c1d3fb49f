#pragma once

#include "ui/focus_icons.h"

#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

// Controls that report a situation: the error banner, the empty-state art with its
// two layouts, and the large icon tile heading a screen.
namespace quill::ui {

class QuietButton;
class KitLabel;

// Whether a banner's action fits beside its message: the width offered inside the
// insets minus (action label width + 40) is at least 160 times the text scale. Pure.
bool alertActionBeside(double offered, double actionWidth, double textScale = 1.0);

// An error-coloured notice with an optional action; announced when shown.
class AlertBanner : public QWidget {
    Q_OBJECT
public:
    AlertBanner(const QString& message, FocusIcons icon, std::optional<QString> actionLabel = {},
                std::function<void()> onAction = {}, QWidget* parent = nullptr);
    // True when the action sits beside the message (at the current width).
    bool actionBeside() const { return m_beside; }
    QuietButton* action() const { return m_action; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Layout {
        bool beside = false;
        QRectF icon, message, action;
        double height = 0;
    };
    Layout layoutFor(double width) const;

    FocusIcons m_icon;
    KitLabel* m_message;
    QuietButton* m_action = nullptr;
    bool m_beside = false;
};

// The empty-state illustration: a fixed composition on a 160 by 128 design box,
// an open box without an icon or a card with the icon (and its badge).
class EmptyArt : public QWidget {
    Q_OBJECT
public:
    EmptyArt(std::optional<FocusIcons> icon, std::optional<FocusIcons> badge, double scale = 1.0,
             QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // Number of distinct shape path strings parsed so far (for tests).
    static int parsedShapeCount();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<FocusIcons> m_icon, m_badge;
    double m_scale;
};

// A small illustration with one line, inside a card or list.
class EmptyNote : public QWidget {
    Q_OBJECT
public:
    EmptyNote(FocusIcons icon, std::optional<FocusIcons> badge = std::nullopt,
              std::optional<QString> text = std::nullopt, QWidget* parent = nullptr);
};

// The illustration, title, explanation and actions that fill a screen with nothing
// to show. With `scrollable` (a screen of bounded height) it is centred in a
// vertical scroll view; without (inside another scroll view) it is placed directly.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(FocusIcons icon, std::optional<FocusIcons> badge, std::optional<QString> title,
               std::optional<QString> body, const QList<QWidget*>& actions = {},
               bool scrollable = true, QWidget* parent = nullptr);
    QWidget* art() const { return m_art; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QWidget* m_art;
    QScrollArea* m_scroll = nullptr;
};

// A 56 by 56 tile with a large icon, aligned to the left.
class HeroIcon : public QWidget {
    Q_OBJECT
public:
    explicit HeroIcon(FocusIcons icon, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FocusIcons m_icon;
};

}  // namespace quill::ui
