#pragma once

#include "ui/strip_model.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// The geometry of a rhythm strip: every rectangle, mark and text position that the
// strip paints, computed from the model, the size and the width. Pure; the painter
// only draws what this returns. Colours stay out: blocks name their kind and swatch.
namespace quill::ui {

enum class StripSize { micro, run, editor };

// The constants of one strip size.
struct StripMetrics {
    double barHeight, top, bottom, gap, cueRadius, cueStroke, radius;
    bool texts;
};
const StripMetrics& stripMetrics(StripSize size);

// What the strip shows besides its model.
struct StripOptions {
    StripSize size = StripSize::run;
    std::optional<double> now;  // seconds on the model's axis
    std::optional<int> selected;
    bool showTarget = false;
    bool ruler = false;
    std::optional<double> span;
};

// The strip's height: top + barHeight + bottom, plus 20 with a ruler.
double stripHeight(StripSize size, bool ruler);
// The effective span S: `span`, else the total, raised to the target when shown.
double stripSpan(const StripModel& model, const StripOptions& options);
// The block a tap at x reports (on a strip `width` wide), or none.
std::optional<int> stripTapIndex(const StripModel& model, double span, double x, double width);

enum class TextAlign { left, right, center };

struct StripText {
    QString text;
    QPointF topLeft;  // of the line box; for right/center the anchor is x
    TextAlign align = TextAlign::left;
    double maxWidth = -1;  // cut with an ellipsis beyond this (-1: never)
};

struct StripCueMark {
    double x = 0;
    double lineTop = 0;  // the block's top + 0.5
    double dotY = 0;
    bool filled = false;  // pause cue
};

struct StripBlockShape {
    enum class Fill { plain, open, pause };
    QRectF rect;
    double alpha = 1;
    Fill fill = Fill::plain;
    std::optional<QRectF> veil;
    std::optional<StripText> label;   // in stripLabel
    std::optional<StripText> length;  // in stripNum
    // Where the label and length are drawn (their line boxes, as wide as the text).
    std::vector<QRectF> textBoxes;
    std::vector<StripCueMark> cues;
};

struct StripTargetShape {
    double x = 0;
    std::optional<QRectF> hatch;  // the part beyond the target
    double lineTop = 1, lineBottom = 0;
    std::optional<StripText> label;  // right-aligned to x - 5, in stripSmall
    // The patch of background under the label (2 beyond the text on each side).
    // Drawn after the brackets; it drops below them where they would meet.
    std::optional<QRectF> labelBox;
    // The block texts that the hatching and the target line leave clear.
    std::vector<QRectF> keepClear;
};

struct StripBracketShape {
    QRectF leftTick, bar, rightTick;
    StripText label;  // "×4" in stripSmall
    QRectF labelBox;  // its patch of background, 4 beyond the text on each side
};

struct StripTick {
    QRectF line;
    StripText label;
};

struct StripSelectionShape {
    QRectF ring;  // stroked 2 wide, radius 5
    QRectF leftHandle, rightHandle;
};

struct StripNowShape {
    QRectF bar;
    QPointF head;
    double headRadius = 3.5;
};

struct StripGeometry {
    double span = 0;
    double width = 0;
    double height = 0;
    double top = 0;
    double base = 0;
    StripMetrics metrics{};
    std::vector<StripBlockShape> blocks;  // one per model block, in order
    std::optional<StripTargetShape> target;
    std::vector<StripBracketShape> brackets;
    std::vector<StripTick> ticks;
    std::optional<StripSelectionShape> selection;
    std::optional<StripNowShape> now;
    // The block `now` lies strictly inside (the one with a veil), or -1.
    int current = -1;
    // How many blocks are past (end not after `now`).
    int pastCount = 0;
};

// Lays a strip out. Texts use fmtShort and the kit's texts in force. Nothing but
// the sizes is laid out when the span is not positive.
StripGeometry layoutStrip(const StripModel& model, const StripOptions& options, double width);

}  // namespace quill::ui
