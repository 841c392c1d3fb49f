#pragma once

#include "ui/focus_icons.h"
#include "ui/kit_paint.h"
#include "ui/pressable.h"

#include <optional>

// The kit's buttons, each a Pressable that paints its own look from the theme.
// Labels are plain text.
namespace quill::ui {

// The one main action of a screen or sheet: a stadium, full width, at least 56
// high; the label in labelStrong, at most two lines.
class PrimaryButton : public Pressable {
    Q_OBJECT
public:
    PrimaryButton(const QString& label, std::function<void()> onTap = {},
                  std::optional<FocusIcons> icon = std::nullopt, QWidget* parent = nullptr);
    // Fill and content colours by palette role (default focus and onLamp).
    void setColors(ColorRole fill, ColorRole content);
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    std::optional<FocusIcons> m_icon;
    ColorRole m_fill;
    ColorRole m_content;
};

// An outlined button, hugging its content unless expanded; with a brand logo it is
// the sign-in button.
class SecondaryButton : public Pressable {
    Q_OBJECT
public:
    SecondaryButton(const QString& label, std::function<void()> onTap = {},
                    std::optional<FocusIcons> icon = std::nullopt, QWidget* parent = nullptr);
    void setBrandLogo(std::optional<BrandLogos> logo);
    void setExpand(bool expand);
    void setLabel(const QString& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double leadWidth() const;
    QString m_label;
    std::optional<FocusIcons> m_icon;
    std::optional<BrandLogos> m_logo;
    double m_inset = 20;
    bool m_expand = false;
};

// A text-only button whose label wraps onto as many lines as it needs.
class QuietButton : public Pressable {
    Q_OBJECT
public:
    QuietButton(const QString& label, std::function<void()> onTap = {}, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    void setContentColor(ColorRole role);
    void setIcon(std::optional<FocusIcons> icon);
    void setExpand(bool expand);
    QColor contentColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double leadWidth() const { return m_icon ? 28 : 0; }
    QString m_label;
    std::optional<FocusIcons> m_icon;
    ColorRole m_content;
    bool m_expand = false;
};

// The run screen's large round play or pause button (72 by 72).
class StartButton : public Pressable {
    Q_OBJECT
public:
    StartButton(FocusIcons icon, const QString& semanticLabel, std::function<void()> onTap = {},
                bool quiet = false, std::optional<QString> tooltip = std::nullopt,
                QWidget* parent = nullptr);
    void setIcon(FocusIcons icon);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FocusIcons m_icon;
    bool m_quiet;
};

// The small round start button of preset and feed rows (48 by 48).
class PlayButton : public Pressable {
    Q_OBJECT
public:
    PlayButton(const QString& label, std::function<void()> onTap = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An icon-only button (48 by 48) labelled and tooltipped with its label.
class IconAction : public Pressable {
    Q_OBJECT
public:
    IconAction(FocusIcons icon, const QString& label, std::function<void()> onTap = {},
               QWidget* parent = nullptr);
    void setColor(ColorRole role);
    ColorRole color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FocusIcons m_icon;
    ColorRole m_color;
};

}  // namespace quill::ui
