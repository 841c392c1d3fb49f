#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <list>
#include <memory>
#include <unordered_map>

class QPainter;

// Draws text in the variable Sora font at an exact weight with tabular figures.
// Qt cannot set a font axis or an OpenType feature, so the text is shaped with
// HarfBuzz and its glyph outlines are read with FreeType at the "wght" axis value
// and drawn as paths. Outlines are cached per weight, so a countdown whose weight
// animates keeps its shapes continuous and its digits in place.
namespace quill::theme {

class SoraText {
public:
    // The process-wide renderer. UI thread only.
    static SoraText& instance();
    ~SoraText();

    // False when the bundled font could not be read; nothing is drawn then.
    bool ok() const;

    // Outline of `text` in pixels, its origin at the left end of the baseline.
    QPainterPath path(const QString& text, const TextStyle& style);
    // The advance width of `text` in pixels (letter spacing included).
    double width(const QString& text, const TextStyle& style);
    // Distance from a line box's top to the baseline, for a box of the style's line height.
    double baselineOffset(const TextStyle& style) const;

    // Draws `text` with its line box's top-left corner at `topLeft`.
    void draw(QPainter& painter, QPointF topLeft, const QString& text, const TextStyle& style,
              const QColor& color);

    // Number of weights whose outlines are cached (for tests and benchmarks).
    size_t cachedWeights() const { return m_weights.size(); }
    // Drops every cached outline.
    void clearCache();

private:
    SoraText();
    struct Face;
    struct Glyph {
        uint32_t id;  // 0: a character the font lacks, drawn from `fallback`
        double x;     // pen position in pixels
        QString fallback;
    };
    using Outlines = std::unordered_map<uint32_t, QPainterPath>;

    std::vector<Glyph> shape(const QString& text, const TextStyle& style, double* advance);
    Outlines& outlinesFor(double weight);

    std::unique_ptr<Face> m_face;
    std::list<std::pair<double, Outlines>> m_weights;  // most recently used first
};

}  // namespace quill::theme
