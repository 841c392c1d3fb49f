#pragma once

#include "ui/kit_paint.h"

#include <QPainterPath>
#include <QWidget>

#include <vector>

// The product's drawn identity: the dial mark, the wordmark, the two side by side,
// and the maker's logo. Each follows the current theme.
namespace quill::ui {

// The mark's four colours; the dark set is used in lamplight, the light set in the
// two light themes (not the sunlight palette).
struct DialColors {
    QColor focus, ink, long_, short_;
    bool operator==(const DialColors&) const = default;
};
DialColors dialColors(theme::FocusTheme theme);

// The dial mark in a square of `size`; announced as an image labelled "Quillmere".
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(double size, QWidget* parent = nullptr);
    DialColors colors() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
};

// The product's name set in Sora: "Quill" at weight 400, "mere" at 600, at font
// size `size`; not scaled with the user's text size.
class Wordmark : public QWidget {
    Q_OBJECT
public:
    explicit Wordmark(double size, ColorRole color = nullptr, QWidget* parent = nullptr);
    double fontSize() const { return m_size; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    ColorRole m_color;
};

// The sizes of a lockup for a mark of `size`: the gap is 16 x size / 56 and the
// wordmark max(12, 32 x size / 56). Pure.
struct LockupMetrics {
    double mark, gap, wordmark;
    bool operator==(const LockupMetrics&) const = default;
};
LockupMetrics lockupMetrics(double size);

// Mark and wordmark side by side, as narrow as their content; one accessibility node.
class BrandLockup : public QWidget {
    Q_OBJECT
public:
    explicit BrandLockup(double size, QWidget* parent = nullptr);
    BrandMark* mark() const { return m_mark; }
    Wordmark* wordmark() const { return m_wordmark; }

private:
    BrandMark* m_mark;
    Wordmark* m_wordmark;
};

// The maker's logo: three closed shapes (even-odd), the first in a fixed gold and
// the others in ink, `height` high and as wide as their bounds allow.
class HarrowdeneLogo : public QWidget {
    Q_OBJECT
public:
    explicit HarrowdeneLogo(double height = 36, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The three parsed shapes and their joint bounds, read once per process.
    static const std::vector<QPainterPath>& shapes();
    static QRectF bounds();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_height;
};

}  // namespace quill::ui
