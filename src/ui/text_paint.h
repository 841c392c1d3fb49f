#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

// Measuring and drawing the kit's texts in a text style. Texts are always plain:
// nothing here interprets markup. Fira Sans goes through QPainter, Sora through
// the variable-weight renderer. UI thread.
namespace quill::ui {

// The one-line width of `text` in `style`.
double textWidth(const theme::TextStyle& style, const QString& text);

// Where a line of `after` first draws differently from one of `before`, both drawn
// from the same left end: the pen position of the first word (Fira Sans) or glyph
// (Sora) that differs. Everything left of it is the same glyphs in the same places.
// 0 when that cannot be told; none when the texts are equal.
std::optional<double> firstDifference(const theme::TextStyle& style, const QString& before,
                                      const QString& after);

// `text` cut with "…" to fit `maxWidth` (unchanged when it fits or maxWidth < 0).
QString elideText(const theme::TextStyle& style, const QString& text, double maxWidth);

// Draws one line with its line box's top-left at `topLeft`. A repaint of a part
// (`within`, in the painter's space; empty: all of it) may leave out glyphs that lie
// wholly outside it.
void drawTextLine(QPainter& painter, const theme::TextStyle& style, const QString& text,
                  QPointF topLeft, const QColor& color, const QRect& within = {});

// How a block of wrapped text lays out: its size and whether it was cut.
struct WrappedText {
    QSizeF size;
    int lines = 0;
    bool cut = false;
};

// Lays `text` out wrapped to `width`, at most `maxLines` lines (0: no limit), the
// last kept line cut with "…" when more would follow.
WrappedText measureWrapped(const theme::TextStyle& style, const QString& text, double width,
                           int maxLines = 0);

// Draws the same layout inside `rect`, each line aligned by `align` (Qt::AlignLeft,
// Qt::AlignHCenter or Qt::AlignRight).
void drawWrapped(QPainter& painter, const theme::TextStyle& style, const QString& text,
                 const QRectF& rect, const QColor& color, int maxLines = 0,
                 Qt::Alignment align = Qt::AlignLeft);

}  // namespace quill::ui
