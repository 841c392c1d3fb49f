/*
 * Turns a string and a style into glyphs, then puts them on a painter as cached images or as one
 * filled path. Shaping comes first and gives glyph ids with pen positions in pixels; measuring and
 * comparing texts stop there. Drawing goes on to outlines, read in font units and cached per
 * weight, and from them to small images in whole-pixel places when the painter's transform allows
 * it. The caches and the FreeType and HarfBuzz fonts are shared state with no locking, and both
 * fonts keep the last weight set on them, so each use of another weight must set it again.
 */
#include "theme/sora_text.h"

#include "theme/fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quill::theme {

namespace {

// Weights kept in the outline cache; an animation visits a few hundred at most,
// each glyph set is small.
constexpr size_t kMaxWeights = 256;

struct Decompose {
    QPainterPath* path;
};

// Coordinates stay in font units with y pointing up; the callers' transforms scale them and flip
// y.
QPointF pt(const FT_Vector* v) {
    return QPointF(v->x, v->y);
}

// FreeType reports no end of a contour, so each new one closes the one before it, and outline()
// closes the last. Returning 0 tells FreeType to go on.
int moveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decompose*>(user);
    d->path->closeSubpath();
    d->path->moveTo(pt(to));
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    static_cast<Decompose*>(user)->path->lineTo(pt(to));
    return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<Decompose*>(user)->path->quadTo(pt(control), pt(to));
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Decompose*>(user)->path->cubicTo(pt(c1), pt(c2), pt(to));
    return 0;
}

// The text family at the style's size and nominal weight.
QFont fallbackFont(const TextStyle& style) {
    QFont f;
    f.setFamily(textFamilyFor(style.nominalWeight));
    // Whole pixels, at least 1: a size of 13.4 gives 13, and 0.3 gives 1 because Qt rejects a
    // pixel size of zero.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size))));
    f.setWeight(static_cast<QFont::Weight>(style.nominalWeight));
    return f;
}

}  // namespace

// Owns the font bytes and every handle that reads them. FreeType and HarfBuzz both point into
// `data` without copying it, so it must stay unchanged for as long as they live.
struct SoraText::Face {
    QByteArray data;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* font = nullptr;
    double upem = 1000;
    // In font units, both counted as positive distances from the baseline.
    double ascender = 0, descender = 0;
    double axisMin = 100, axisMax = 800;

    // Users go before what they use: font, face, blob, then the FreeType face before its library.
    // `data` is freed after this body has run. The null checks let a Face that was only partly set
    // up be destroyed too.
    ~Face() {
        if (font) hb_font_destroy(font);
        if (hbFace) hb_face_destroy(hbFace);
        if (blob) hb_blob_destroy(blob);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

SoraText& SoraText::instance() {
    static SoraText renderer;
    return renderer;
}

// The Face is built in a local and moved to m_face only at the end, so each early return frees
// what was opened and leaves ok() false.
SoraText::SoraText() {
    auto f = std::make_unique<Face>();
    f->data = soraFontData();
    if (f->data.isEmpty() || FT_Init_FreeType(&f->library) != 0) return;
    const auto* bytes = reinterpret_cast<const FT_Byte*>(f->data.constData());
    if (FT_New_Memory_Face(f->library, bytes, f->data.size(), 0, &f->face) != 0) return;
    FT_MM_Var* mm = nullptr;
    // Axis limits are 16.16 fixed point: 6553600 / 65536 is 100. Only the first axis is read; when
    // the query fails, the defaults in Face stand.
    if (FT_Get_MM_Var(f->face, &mm) == 0 && mm != nullptr && mm->num_axis >= 1) {
        f->axisMin = mm->axis[0].minimum / 65536.0;
        f->axisMax = mm->axis[0].maximum / 65536.0;
        FT_Done_MM_Var(f->library, mm);
    }
    f->upem = f->face->units_per_EM;
    f->ascender = f->face->ascender;
    // FreeType gives the descender as negative below the baseline; -250 becomes 250 here.
    f->descender = -f->face->descender;
    f->blob = hb_blob_create(f->data.constData(), static_cast<unsigned>(f->data.size()),
                             HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    f->hbFace = hb_face_create(f->blob, 0);
    f->font = hb_font_create(f->hbFace);
    // With the scale equal to the units per em, HarfBuzz returns positions in font units, and
    // shapeNow() alone turns them into pixels.
    hb_font_set_scale(f->font, static_cast<int>(f->upem), static_cast<int>(f->upem));
    m_face = std::move(f);
}

// Defined here, where Face is complete, because the unique_ptr must be able to delete it.
SoraText::~SoraText() = default;

bool SoraText::ok() const {
    return m_face != nullptr && m_face->font != nullptr;
}

// Ends every reference handed out by shape(), outline() and outlinesFor(). The byte count must
// fall to zero with the images, or drawCached() would reach its bound too early.
void SoraText::clearCache() {
    m_shaped.clear();
    m_weights.clear();
    m_images.clear();
    m_imageBytes = 0;
}

// Centres the ascent and descent in the line box. With 1000 units per em, ascender 1000, descender
// 250, size 20 and line height 30, the text is 20 + 5 pixels high, so the baseline lies at (30 -
// 25) / 2 + 20 = 22.5.
double SoraText::baselineOffset(const TextStyle& style) const {
    if (!ok()) return style.lineHeight * 0.8;
    const double scale = style.size / m_face->upem;
    const double asc = m_face->ascender * scale;
    const double desc = m_face->descender * scale;
    return (style.lineHeight - (asc + desc)) / 2 + asc;
}

// Equality compares every field, so a collision costs only time. A field added to ShapeKey that
// changes the result must take part in the comparison.
size_t SoraText::ShapeKeyHash::operator()(const ShapeKey& key) const {
    size_t h = qHash(key.text);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<double>()(key.size));
    mix(std::hash<double>()(key.weight));
    mix(static_cast<size_t>(key.nominalWeight));
    mix(std::hash<double>()(key.letterSpacing));
    mix(key.tabularFigures ? 1u : 0u);
    return h;
}

const SoraText::Shaped& SoraText::shape(const QString& text, const TextStyle& style) {
    // The axis weight, when set, replaces the plain one. The nominal weight is part of the key as
    // well, since it picks the font that measures fallback characters.
    ShapeKey key{text,
                 style.size,
                 style.axisWeight.value_or(style.weight),
                 style.nominalWeight,
                 style.letterSpacing,
                 style.tabularFigures};
    auto found = m_shaped.find(key);
    if (found != m_shaped.end()) return found->second;
    // A weight animation shapes its texts anew on each frame: the cache starts again
    // past a bound that the texts of a few screens never reach.
    constexpr size_t kMaxShaped = 512;
    if (m_shaped.size() >= kMaxShaped) m_shaped.clear();
    // joinFigures() calls back into shape() for single characters and may change or clear
    // m_shaped, so the result is built first and inserted afterwards. The recursion ends there, as
    // clockLike() refuses texts shorter than two characters.
    Shaped shaped = clockLike(text, style) ? joinFigures(text, style) : shapeNow(text, style);
    return m_shaped.emplace(std::move(key), std::move(shaped)).first->second;
}

bool SoraText::clockLike(const QString& text, const TextStyle& style) {
    if (!style.tabularFigures || text.size() < 2) return false;
    for (QChar c : text) {
        if ((c < u'0' || c > u'9') && c != u':') return false;
    }
    return true;
}

SoraText::Shaped SoraText::joinFigures(const QString& text, const TextStyle& style) {
    // Tabular figures and the colon are shaped one by one, each once: the font moves
    // none of them for its neighbour, so a clock's new second is put together from
    // figures already shaped, in the same places as shaping it whole (the pen adds
    // up the same steps in the same order).
    Shaped out;
    out.glyphs.reserve(static_cast<size_t>(text.size()));
    double pen = 0;
    for (QChar c : text) {
        // A copy, since the next round's shape() call may empty the cache.
        const Shaped one = shape(QString(c), style);
        // Anything but one real glyph per character, including no glyph at all when the font is
        // not loaded, sends the whole text to shapeNow().
        if (one.glyphs.size() != 1 || one.glyphs.front().id == 0) return shapeNow(text, style);
        // Each figure's advance already holds its letter spacing: three figures of 12 pixels stand
        // at 0, 12 and 24, and the text's advance is 36.
        out.glyphs.push_back({one.glyphs.front().id, pen + one.glyphs.front().x, {}});
        pen += one.advance;
    }
    out.advance = pen;
    return out;
}

SoraText::Shaped SoraText::shapeNow(const QString& text, const TextStyle& style) {
    Shaped out;
    std::vector<Glyph>& glyphs = out.glyphs;
    double* advance = &out.advance;
    if (!ok() || text.isEmpty()) return out;
    ++m_shapings;
    const double weight = style.axisWeight.value_or(style.weight);
    const hb_variation_t variation{HB_TAG('w', 'g', 'h', 't'), static_cast<float>(weight)};
    // The variation stays on the shared font after the call, so it is set for every text, even at
    // the same weight.
    hb_font_set_variations(m_face->font, &variation, 1);
    const hb_feature_t features[] = {
        {HB_TAG('t', 'n', 'u', 'm'), style.tabularFigures ? 1u : 0u, 0, static_cast<unsigned>(-1)}};

    hb_buffer_t* buffer = hb_buffer_create();
    // Cluster values are then indices of UTF-16 units, the same units that text.mid() counts in
    // below.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()),
                        static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
    hb_shape(m_face->font, buffer, features, 1);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const double scale = style.size / m_face->upem;
    double pen = 0;
    glyphs.reserve(count);
    std::optional<QFontMetricsF> fallbackMetrics;  // made only when needed
    for (unsigned i = 0; i < count; ++i) {
        if (info[i].codepoint == 0) {
            // A character the bundled subset lacks (a letter of another language):
            // drawn from the text family at the same size, never as a box.
            const auto from = static_cast<qsizetype>(info[i].cluster);
            // The missing piece ends where the next higher cluster starts, or at the end of the
            // text. For a surrogate pair between two letters the clusters are 0, 1 and 3, so `to`
            // is 3 and both halves are taken.
            qsizetype to = text.size();
            for (unsigned j = 0; j < count; ++j)
                if (info[j].cluster > info[i].cluster)
                    to = std::min<qsizetype>(to, info[j].cluster);
            const QString chars = text.mid(from, to - from);
            glyphs.push_back({0, pen, chars});
            if (!fallbackMetrics) fallbackMetrics.emplace(fallbackFont(style));
            pen += fallbackMetrics->horizontalAdvance(chars) + style.letterSpacing;
            continue;
        }
        // The offset shifts this glyph alone; the pen moves on by the advance only. At size 20
        // with 1000 units per em, an advance of 600 and a spacing of 0.5 move it by 12.5 pixels.
        glyphs.push_back({info[i].codepoint, pen + pos[i].x_offset * scale, {}});
        pen += pos[i].x_advance * scale + style.letterSpacing;
    }
    // `info` and `pos` point into the buffer, so it is released only after the loop.
    hb_buffer_destroy(buffer);
    *advance = pen;
    return out;
}

// Finds the weight by exact comparison and moves it to the front, so pop_back() drops the one
// unused for longest. splice() relinks the node without copying, which keeps references to its
// outlines valid.
SoraText::Outlines& SoraText::outlinesFor(double weight) {
    for (auto it = m_weights.begin(); it != m_weights.end(); ++it) {
        if (it->first == weight) {
            if (it != m_weights.begin()) m_weights.splice(m_weights.begin(), m_weights, it);
            return m_weights.front().second;
        }
    }
    if (m_weights.size() >= kMaxWeights) m_weights.pop_back();
    m_weights.emplace_front(weight, Outlines{});
    return m_weights.front().second;
}

const QPainterPath& SoraText::outline(Outlines& outlines, uint32_t id, double weight,
                                      bool* axisSet) {
    auto found = outlines.find(id);
    if (found != outlines.end()) return found->second;
    // The axis is set only when an outline is missing, and once for a run of glyphs of one weight.
    // The caller starts the flag at false for each run, because the face may still hold another
    // weight. The value is 16.16 fixed point: 450 becomes 29491200.
    if (!*axisSet) {
        FT_Fixed coord = static_cast<FT_Fixed>(weight * 65536.0);
        FT_Set_Var_Design_Coordinates(m_face->face, 1, &coord);
        *axisSet = true;
    }
    QPainterPath glyphPath;
    // Variable fonts may have overlapping contours; the winding rule fills the overlap, where the
    // odd-even rule would leave a hole.
    glyphPath.setFillRule(Qt::WindingFill);
    // Unscaled outlines let one cached path serve all sizes. If loading fails, the empty path is
    // cached and the glyph is not tried again.
    if (FT_Load_Glyph(m_face->face, id,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        m_face->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        static const FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
        Decompose d{&glyphPath};
        FT_Outline_Decompose(&m_face->face->glyph->outline, &funcs, &d);
        glyphPath.closeSubpath();
    }
    return outlines.emplace(id, std::move(glyphPath)).first->second;
}

size_t SoraText::ImageKeyHash::operator()(const ImageKey& key) const {
    size_t h = std::hash<uint32_t>()(key.id);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<double>()(key.weight));
    mix(std::hash<double>()(key.size));
    mix(std::hash<double>()(key.scaleX));
    mix(std::hash<double>()(key.scaleY));
    mix(key.color);
    // Phases run from 0 to 3, so each pair gets its own number: 3 and 2 give 26.
    mix(static_cast<size_t>(key.phaseX * 8 + key.phaseY));
    return h;
}

// Returns false before it touches the painter, so draw() can start afresh with the path.
bool SoraText::drawCached(QPainter& painter, QPointF topLeft, const QString& text,
                          const TextStyle& style, const QColor& color) {
    // Whole pixels of the painter's space must be whole pixels of the device: no
    // rotation or shear, no view transform, no device pixel ratio, and only a whole
    // pixel between the two (a widget painted into its window's backing store).
    const QTransform m = painter.combinedTransform();
    const QTransform device = painter.deviceTransform();
    const QPaintDevice* target = painter.device();
    if (m.type() > QTransform::TxScale || m.m11() <= 0 || m.m22() <= 0 ||
        painter.viewTransformEnabled() || !target || target->devicePixelRatioF() != 1.0 ||
        device.m11() != m.m11() || device.m22() != m.m22() ||
        device.dx() - m.dx() != std::floor(device.dx() - m.dx()) ||
        device.dy() - m.dy() != std::floor(device.dy() - m.dy()) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return false;
    }
    const std::vector<Glyph>& glyphs = shape(text, style).glyphs;
    for (const Glyph& g : glyphs) {
        if (g.id == 0) return false;  // a fallback character: drawn as a path
    }
    // Weights outside the axis share the entries of its nearest end: with a maximum of 800, a
    // weight of 900 uses those of 800.
    const double weight =
        std::clamp(style.axisWeight.value_or(style.weight), m_face->axisMin, m_face->axisMax);
    Outlines& outlines = outlinesFor(weight);
    bool axisSet = false;
    const double scale = style.size / m_face->upem;
    const QRgb rgba = color.rgba();
    const double baseline = topLeft.y() + baselineOffset(style);
    // Kept small: the digits and separators of a few sizes and colours. An
    // animated weight makes new keys each frame, so the images are dropped when
    // they outgrow the bound.
    constexpr size_t kMaxImageBytes = 4u << 20;

    painter.save();
    // The pen positions below are mapped through `m` by hand, so the painter must not apply it a
    // second time. The device offset that remains is whole pixels.
    painter.setWorldTransform(QTransform());
    for (const Glyph& g : glyphs) {
        const QPointF pen = m.map(QPointF(topLeft.x() + g.x, baseline));
        double wholeX = std::floor(pen.x());
        double wholeY = std::floor(pen.y());
        // Splits the pen into a whole pixel and the nearest quarter: 10.3 gives 10 and phase 1.
        // For 10.9 the fraction rounds to 4 quarters, which is carried below into pixel 11, phase
        // 0.
        int phaseX = static_cast<int>(std::lround((pen.x() - wholeX) * 4));
        int phaseY = static_cast<int>(std::lround((pen.y() - wholeY) * 4));
        if (phaseX == 4) {
            phaseX = 0;
            wholeX += 1;
        }
        if (phaseY == 4) {
            phaseY = 0;
            wholeY += 1;
        }
        const ImageKey key{g.id, weight, style.size, m.m11(), m.m22(), rgba, phaseX, phaseY};
        auto found = m_images.find(key);
        if (found == m_images.end()) {
            const QPainterPath& glyph = outline(outlines, g.id, weight, &axisSet);
            const QTransform t(scale * m.m11(), 0, 0, -scale * m.m22(), phaseX / 4.0, phaseY / 4.0);
            const QPainterPath placed = t.map(glyph);
            const QRectF bounds = placed.boundingRect();
            // One spare pixel on each side leaves room for the antialiased edge. The offset may be
            // negative, as a glyph mostly lies above its baseline.
            const int left = static_cast<int>(std::floor(bounds.left())) - 1;
            const int top = static_cast<int>(std::floor(bounds.top())) - 1;
            const int right = static_cast<int>(std::ceil(bounds.right())) + 1;
            const int bottom = static_cast<int>(std::ceil(bounds.bottom())) + 1;
            QImage image(std::max(1, right - left), std::max(1, bottom - top),
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            if (!placed.isEmpty()) {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.translate(-left, -top);
                p.fillPath(placed, color);
            }
            // Clearing comes before the insertion, so `found` never points at a dropped image.
            // Glyphs of this text that went earlier are already drawn and lose nothing.
            if (m_imageBytes + static_cast<size_t>(image.sizeInBytes()) > kMaxImageBytes) {
                m_images.clear();
                m_imageBytes = 0;
            }
            m_imageBytes += static_cast<size_t>(image.sizeInBytes());
            found = m_images.emplace(key, GlyphImage{std::move(image), QPoint(left, top)}).first;
        }
        const GlyphImage& cached = found->second;
        painter.drawImage(QPoint(static_cast<int>(wholeX) + cached.offset.x(),
                                 static_cast<int>(wholeY) + cached.offset.y()),
                          cached.image);
    }
    painter.restore();
    return true;
}

QPainterPath SoraText::path(const QString& text, const TextStyle& style) {
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    const std::vector<Glyph>& glyphs = shape(text, style).glyphs;
    // Also covers a font that did not load: shape() then gives no glyphs, and m_face must not be
    // read below.
    if (glyphs.empty()) return out;
    const double weight =
        std::clamp(style.axisWeight.value_or(style.weight), m_face->axisMin, m_face->axisMax);
    Outlines& outlines = outlinesFor(weight);
    bool axisSet = false;
    const double scale = style.size / m_face->upem;
    for (const Glyph& g : glyphs) {
        if (g.id == 0) {
            QPainterPath fallback;
            // addText() already works in pixels with y pointing down, so this path needs no scale
            // or flip.
            fallback.addText(QPointF(g.x, 0), fallbackFont(style), g.fallback);
            out.addPath(fallback);
            continue;
        }
        const QPainterPath& glyph = outline(outlines, g.id, weight, &axisSet);
        QTransform t(scale, 0, 0, -scale, g.x, 0);
        out.addPath(t.map(glyph));
    }
    return out;
}

// With digits 12 pixels wide and a colon of 6, "12:34" and "12:35" first differ at the fifth
// glyph, so the result is 42. When the differing glyphs start at different places, the smaller
// position is taken, so that both lie to its right.
std::optional<double> SoraText::firstDifference(const QString& before, const QString& after,
                                                const TextStyle& style) {
    if (before == after) return std::nullopt;
    // Copied: shaping the second text may drop the first from the cache.
    const std::vector<Glyph> a = shape(before, style).glyphs;
    const Shaped& shapedAfter = shape(after, style);
    const std::vector<Glyph>& b = shapedAfter.glyphs;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i].id != b[i].id || a[i].x != b[i].x || a[i].fallback != b[i].fallback)
            return std::min(a[i].x, b[i].x);
    }
    if (n == 0) return 0.0;
    // One is the other's start: the first glyph past the shorter one.
    return a.size() > n ? a[n].x : b.size() > n ? b[n].x : 0.0;
}

std::pair<std::vector<std::pair<uint32_t, double>>, double> SoraText::placedGlyphs(
    const QString& text, const TextStyle& style, bool whole) {
    // `whole` goes past the cache both ways: it neither reads nor stores an entry, and each such
    // call with text and a loaded font adds to shapings().
    const Shaped shaped = whole ? shapeNow(text, style) : shape(text, style);
    std::vector<std::pair<uint32_t, double>> out;
    for (const Glyph& g : shaped.glyphs) out.emplace_back(g.id, g.x);
    return {out, shaped.advance};
}

double SoraText::width(const QString& text, const TextStyle& style) {
    return shape(text, style).advance;
}

void SoraText::draw(QPainter& painter, QPointF topLeft, const QString& text, const TextStyle& style,
                    const QColor& color) {
    if (!ok() || text.isEmpty()) return;
    if (drawCached(painter, topLeft, text, style, color)) return;
    // Reached for fallback characters and for transforms that drawCached() refuses. The painter's
    // own transform applies here, so the path is placed by translation only.
    const QPainterPath p = path(text, style);
    if (p.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(topLeft.x(), topLeft.y() + baselineOffset(style));
    painter.fillPath(p, color);
    painter.restore();
}

}  // namespace quill::theme
