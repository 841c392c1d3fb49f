#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // Where `after` first draws differently from `before`: the pen position in pixels
    // of the first glyph that differs in shape or place (the shorter text's advance
    // when one is the start of the other). Everything drawn left of it is the same
    // glyphs at the same places. None when the texts are equal.
    std::optional<double> firstDifference(const QString& before, const QString& after,
                                          const TextStyle& style);
    // Distance from a line box's top to the baseline, for a box of the style's line height.
    double baselineOffset(const TextStyle& style) const;

    // Draws `text` with its line box's top-left corner at `topLeft`.
    void draw(QPainter& painter, QPointF topLeft, const QString& text, const TextStyle& style,
              const QColor& color);

    // The glyphs of `text` and their pen positions as drawn, and the advance; with
    // `whole`, shaped as one text even where a clock is put together from its figures
    // (for tests).
    std::pair<std::vector<std::pair<uint32_t, double>>, double> placedGlyphs(const QString& text,
                                                                             const TextStyle& style,
                                                                             bool whole = false);

    // Number of texts shaped with the font so far (for tests and benchmarks).
    size_t shapings() const { return m_shapings; }
    // Number of weights whose outlines are cached (for tests and benchmarks).
    size_t cachedWeights() const { return m_weights.size(); }
    // Number of glyph images kept for drawing (for tests and benchmarks).
    size_t cachedGlyphImages() const { return m_images.size(); }
    // Drops every cached outline and glyph image.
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

    // A glyph rasterised once in one colour, at one size, scale and quarter-pixel
    // phase; drawn by copying it to whole pixels, so a countdown that repaints each
    // second fills no outline again.
    struct ImageKey {
        uint32_t id;
        double weight;
        double size;
        double scaleX;
        double scaleY;
        QRgb color;
        int phaseX;
        int phaseY;
        bool operator==(const ImageKey&) const = default;
    };
    struct ImageKeyHash {
        size_t operator()(const ImageKey& key) const;
    };
    struct GlyphImage {
        QImage image;
        QPoint offset;  // of the image's top-left corner from the pen's whole pixel
    };

    // A text shaped in one style: kept, so a text that is measured and drawn again
    // (each repaint of a countdown, each layout pass) is shaped once.
    struct Shaped {
        std::vector<Glyph> glyphs;
        double advance = 0;
    };
    struct ShapeKey {
        QString text;
        double size;
        double weight;
        int nominalWeight;
        double letterSpacing;
        bool tabularFigures;
        bool operator==(const ShapeKey&) const = default;
    };
    struct ShapeKeyHash {
        size_t operator()(const ShapeKey& key) const;
    };

    // The shaped text; the reference holds until the next call.
    const Shaped& shape(const QString& text, const TextStyle& style);
    Shaped shapeNow(const QString& text, const TextStyle& style);
    // A text of figures and colons in tabular figures (a clock).
    static bool clockLike(const QString& text, const TextStyle& style);
    Shaped joinFigures(const QString& text, const TextStyle& style);
    Outlines& outlinesFor(double weight);
    const QPainterPath& outline(Outlines& outlines, uint32_t id, double weight, bool* axisSet);
    bool drawCached(QPainter& painter, QPointF topLeft, const QString& text, const TextStyle& style,
                    const QColor& color);

    std::unique_ptr<Face> m_face;
    std::list<std::pair<double, Outlines>> m_weights;  // most recently used first
    std::unordered_map<ImageKey, GlyphImage, ImageKeyHash> m_images;
    std::unordered_map<ShapeKey, Shaped, ShapeKeyHash> m_shaped;
    size_t m_imageBytes = 0;
    size_t m_shapings = 0;
};

}  // namespace quill::theme
