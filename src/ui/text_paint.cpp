#include "ui/text_paint.h"

#include "theme/fonts.h"
#include "theme/sora_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quill::ui {

using theme::SoraText;
using theme::TextStyle;

namespace {

// One word of a line with the spaces after it, shaped and laid out once.
struct Word {
    double width = 0;
    QList<QGlyphRun> runs;
    double ascent = 0;
};

// One line of text in a style, shaped once: its width, and the glyphs to draw once it
// has been drawn. A label that repaints the same text (a neighbour's repaint, a
// screen's tick) reads both from here instead of shaping the text again.
struct ShapedLine {
    double width = 0;
    // Laid out on first drawing; empty when the text is not one plain line.
    std::optional<QList<QGlyphRun>> runs;
    double ascent = 0;
    bool drawn = false;
    // A line put together from its words (see `wordsOf`): the words, left to right,
    // and where each starts; its runs, once drawn, are theirs joined (ascent 0).
    std::vector<std::pair<double, std::shared_ptr<const Word>>> words;
};

// A line break or a tab lays out differently from a painter's single line: such texts
// are drawn as text.
bool plainLine(const QString& text) {
    for (QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

struct LineKey {
    TextStyle style;
    QString text;
    bool operator==(const LineKey&) const = default;
};

struct LineKeyHash {
    size_t operator()(const LineKey& key) const {
        size_t h = qHash(key.text);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(qHash(key.style.family));
        mix(std::hash<double>()(key.style.size));
        mix(static_cast<size_t>(key.style.nominalWeight));
        mix(std::hash<double>()(key.style.letterSpacing));
        return h;
    }
};

// The texts of the screens on show are a few hundred; past the bound the cache starts
// again, which costs one shaping per text.
constexpr size_t kMaxShapedLines = 2048;
constexpr size_t kMaxWords = 4096;

// The glyphs of `text` laid out as one left-to-right line.
struct LaidOut {
    QList<QGlyphRun> runs;
    double ascent = 0;
    double advance = 0;  // trailing spaces included
};

LaidOut layOutLine(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setNumColumns(static_cast<int>(text.size()));
    layout.endLayout();
    return {layout.glyphRuns(), first.ascent(), first.horizontalAdvance()};
}

// A text that changes every second (the time left in a caption) keeps most of its
// words from one second to the next. A line of Latin letters, figures and common
// punctuation with spaces and figures in it is shaped word by word, each word with
// the spaces after it, and put together from the words: the fonts shape nothing
// across a space in these scripts, so the glyphs and their places are those of the
// whole line. Texts without a figure seldom change and are shaped whole.
bool composable(const QString& text) {
    bool space = false;
    bool figure = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ') {
            space = true;
            continue;
        }
        if (u >= u'0' && u <= u'9') figure = true;
        // Controls, combining marks and every script past Latin are shaped whole.
        if (u < 0x21 || (u >= 0x7f && u < 0xa0) || (u >= 0x250 && u < 0x2000) || u >= 0x2070)
            return false;
    }
    return space && figure;
}

// The words of a composable line: each piece ends after the spaces that follow a word.
std::vector<QString> wordsOf(const QString& text) {
    std::vector<QString> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u' ' && (i + 1 == text.size() || text[i + 1] != u' ')) {
            out.push_back(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size()) out.push_back(text.mid(start));
    return out;
}

std::shared_ptr<const Word> shapedWord(const TextStyle& style, const QString& text) {
    static std::unordered_map<LineKey, std::shared_ptr<const Word>, LineKeyHash> words;
    LineKey key{style, text};
    auto found = words.find(key);
    if (found != words.end()) return found->second;
    if (words.size() >= kMaxWords) words.clear();
    LaidOut laid = layOutLine(style.font(), text);
    auto word = std::make_shared<Word>();
    word->width = laid.advance;
    word->runs = std::move(laid.runs);
    word->ascent = laid.ascent;
    return words.emplace(std::move(key), std::move(word)).first->second;
}

// The glyphs of a line's words as the line's own runs, placed from the baseline: the
// words' runs in one font become one run, drawn in one go.
QList<QGlyphRun> joinedRuns(
    const std::vector<std::pair<double, std::shared_ptr<const Word>>>& words) {
    QList<QGlyphRun> out;
    for (const auto& [x, word] : words) {
        for (const QGlyphRun& run : word->runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& at : positions) at += QPointF(x, -word->ascent);
            if (!out.isEmpty() && out.back().rawFont() == run.rawFont() &&
                out.back().flags() == run.flags()) {
                out.back().setGlyphIndexes(out.back().glyphIndexes() + run.glyphIndexes());
                out.back().setPositions(out.back().positions() + positions);
                continue;
            }
            QGlyphRun joined;
            joined.setRawFont(run.rawFont());
            joined.setFlags(run.flags());
            joined.setGlyphIndexes(run.glyphIndexes());
            joined.setPositions(positions);
            out.push_back(std::move(joined));
        }
    }
    return out;
}

ShapedLine& shapedLine(const TextStyle& style, const QString& text) {
    static std::unordered_map<LineKey, ShapedLine, LineKeyHash> lines;
    LineKey key{style, text};
    auto found = lines.find(key);
    if (found != lines.end()) return found->second;
    if (lines.size() >= kMaxShapedLines) lines.clear();
    theme::ensureFonts();
    ShapedLine line;
    if (composable(text)) {
        for (const QString& piece : wordsOf(text)) {
            std::shared_ptr<const Word> word = shapedWord(style, piece);
            line.words.emplace_back(line.width, word);
            line.width += word->width;
        }
    } else {
        line.width = QFontMetricsF(style.font()).horizontalAdvance(text);
    }
    return lines.emplace(std::move(key), std::move(line)).first->second;
}

}  // namespace

double textWidth(const TextStyle& style, const QString& text) {
    if (style.isSora()) return SoraText::instance().width(text, style);
    return shapedLine(style, text).width;
}

std::optional<double> firstDifference(const TextStyle& style, const QString& before,
                                      const QString& after) {
    if (before == after) return std::nullopt;
    if (style.isSora()) return SoraText::instance().firstDifference(before, after, style);
    // Copied: measuring the second text may drop the first from the cache.
    const auto a = shapedLine(style, before).words;
    const auto& b = shapedLine(style, after).words;
    if (a.empty() || b.empty()) return 0.0;
    size_t same = 0;
    while (same < a.size() && same < b.size() && a[same].second == b[same].second) ++same;
    if (same == a.size() || same == b.size()) {
        // One is the other's start, but for the spaces at the end of its last word.
        return same == 0 ? 0.0 : a[same - 1].first;
    }
    return a[same].first;
}

QString elideText(const TextStyle& style, const QString& text, double maxWidth) {
    if (maxWidth < 0 || textWidth(style, text) <= maxWidth) return text;
    if (!style.isSora())
        return QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, maxWidth);
    QString cut = text;
    while (!cut.isEmpty() && textWidth(style, cut + QStringLiteral("…")) > maxWidth) cut.chop(1);
    return cut.isEmpty() ? QString() : cut + QStringLiteral("…");
}

static double baseline(const TextStyle& style, const QFontMetricsF& fm) {
    return (style.lineHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
}

// The baseline of a style's line box, measured once per style.
static double baselineOf(const TextStyle& style, const QFont& font) {
    static std::unordered_map<LineKey, double, LineKeyHash> kept;
    const LineKey key{style, {}};
    if (const auto found = kept.find(key); found != kept.end()) return found->second;
    if (kept.size() >= 256) kept.clear();
    const double at = baseline(style, QFontMetricsF(font));
    kept.emplace(key, at);
    return at;
}

// The glyphs of `run` whose pen position lies within [left, right].
QGlyphRun glyphsBetween(const QGlyphRun& run, double left, double right) {
    const QList<quint32> ids = run.glyphIndexes();
    const QList<QPointF> at = run.positions();
    QList<quint32> keptIds;
    QList<QPointF> keptAt;
    for (qsizetype i = 0; i < ids.size() && i < at.size(); ++i) {
        if (at[i].x() < left || at[i].x() > right) continue;
        keptIds.push_back(ids[i]);
        keptAt.push_back(at[i]);
    }
    QGlyphRun out;
    out.setRawFont(run.rawFont());
    out.setFlags(run.flags());
    out.setGlyphIndexes(keptIds);
    out.setPositions(keptAt);
    return out;
}

void drawTextLine(QPainter& painter, const TextStyle& style, const QString& text, QPointF topLeft,
                  const QColor& color, const QRect& within) {
    if (text.isEmpty()) return;
    if (style.isSora()) {
        SoraText::instance().draw(painter, topLeft, text, style, color);
        return;
    }
    theme::ensureFonts();
    const QFont font = style.font();
    const QPointF origin(topLeft.x(), topLeft.y() + baselineOf(style, font));
    painter.save();
    painter.setPen(color);
    ShapedLine* line = nullptr;
    // A painter on a widget or an image leaves the direction to the text
    // (LayoutDirectionAuto): a text whose first strong letter reads left to right
    // is laid out as the kept glyphs are.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const bool leftToRight = direction == Qt::LeftToRight ||
                             (direction == Qt::LayoutDirectionAuto && !text.isRightToLeft());
    if (painter.worldTransform().type() <= QTransform::TxTranslate && leftToRight) {
        // The glyphs laid out once are drawn where the text would be: the same pixels
        // as drawing the text, without shaping it again.
        line = &shapedLine(style, text);
        if (!line->words.empty()) {
            if (!line->runs) line->runs = joinedRuns(line->words);
        } else if (!line->drawn) {
            // A text drawn once is drawn as text: laying out its glyphs pays off only
            // from its second drawing on.
            line->drawn = true;
            line = nullptr;
        } else if (!line->runs) {
            line->runs.emplace();
            if (plainLine(text)) {
                LaidOut laid = layOutLine(font, text);
                *line->runs = std::move(laid.runs);
                line->ascent = laid.ascent;
            }
        }
        if (line && line->runs->isEmpty()) line = nullptr;
    }
    if (line) {
        const QPointF at(origin.x(), origin.y() - line->ascent);
        // Of a line put together from words, a repaint of its end (a clock's last
        // words) draws the glyphs near it: a glyph's ink lies less than twice the size
        // right of its pen position and less than the size left of it.
        const bool part = !line->words.empty() && !within.isEmpty() &&
                          (within.left() > origin.x() || within.right() < origin.x() + line->width);
        for (const QGlyphRun& run : *line->runs) {
            if (part)
                painter.drawGlyphRun(at,
                                     glyphsBetween(run, within.left() - origin.x() - 2 * style.size,
                                                   within.right() + 1 - origin.x() + style.size));
            else
                painter.drawGlyphRun(at, run);
        }
    } else {
        painter.setFont(font);
        painter.drawText(origin, text);
    }
    painter.restore();
}

namespace {

struct Lines {
    std::vector<QString> lines;
    std::vector<double> widths;
    bool cut = false;
};

Lines layOutLines(const TextStyle& style, const QString& text, double width, int maxLines) {
    Lines out;
    const QFont font = style.font();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> ranges;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        ranges.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const QFontMetricsF fm(font);
    for (size_t i = 0; i < ranges.size(); ++i) {
        QString piece = text.mid(ranges[i].first, ranges[i].second);
        if (maxLines > 0 && static_cast<int>(i) == maxLines - 1 && i + 1 < ranges.size()) {
            piece = fm.elidedText(text.mid(ranges[i].first).simplified(), Qt::ElideRight, width);
            out.cut = true;
            out.lines.push_back(piece);
            out.widths.push_back(fm.horizontalAdvance(piece));
            break;
        }
        while (piece.endsWith(' ') || piece.endsWith('\n')) piece.chop(1);
        out.lines.push_back(piece);
        out.widths.push_back(fm.horizontalAdvance(piece));
    }
    return out;
}

// The lines of the texts measured and drawn lately: a layout pass asks for the same
// text at the same width many times, and a redraw asks again for what the layout
// measured. Two generations of at most kLinesKept entries each; per thread.
struct LinesKey {
    TextStyle style;
    QString text;
    double width;
    int maxLines;
    bool operator==(const LinesKey&) const = default;
};

size_t qHash(const LinesKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.width, key.maxLines, key.style.family, key.style.size,
                      key.style.weight, key.style.letterSpacing);
}

constexpr qsizetype kLinesKept = 256;

// A text that fits its width with room to spare is the one line a layout would
// make of it, as wide as its shaped width: no layout is needed. Texts ending in a
// space or holding a break are left to the layout.
std::optional<Lines> oneLine(const TextStyle& style, const QString& text, double width) {
    if (text.isEmpty() || text.back() == u' ' || !plainLine(text)) return std::nullopt;
    const double natural = shapedLine(style, text).width;
    if (natural > width - 1) return std::nullopt;
    Lines out;
    out.lines.push_back(text);
    out.widths.push_back(natural);
    return out;
}

Lines breakLines(const TextStyle& style, const QString& text, double width, int maxLines) {
    theme::ensureFonts();
    thread_local QHash<LinesKey, Lines> recent;
    thread_local QHash<LinesKey, Lines> older;
    LinesKey key{style, text, width, maxLines};
    if (const auto it = recent.constFind(key); it != recent.constEnd()) return *it;
    auto known = [&](const LinesKey& at) -> const Lines* {
        if (const auto it = recent.constFind(at); it != recent.constEnd()) return &*it;
        if (const auto it = older.constFind(at); it != older.constEnd()) return &*it;
        return nullptr;
    };
    Lines lines;
    const Lines* unbounded = maxLines > 0 ? known({style, text, width, 0}) : nullptr;
    if (const Lines* same = known(key)) {
        lines = *same;
    } else if (unbounded && static_cast<int>(unbounded->lines.size()) <= maxLines) {
        // Within the bound, the lines are those of the text without one (a label
        // measured without a bound and drawn within the lines its box holds).
        lines = *unbounded;
    } else if (auto single = oneLine(style, text, width)) {
        lines = std::move(*single);
    } else {
        lines = layOutLines(style, text, width, maxLines);
    }
    if (recent.size() >= kLinesKept) {
        older = std::move(recent);
        recent = {};
    }
    recent.insert(std::move(key), lines);
    return lines;
}

}  // namespace

WrappedText measureWrapped(const TextStyle& style, const QString& text, double width,
                           int maxLines) {
    const Lines l = breakLines(style, text, width, maxLines);
    double w = 0;
    for (double lw : l.widths) w = std::max(w, lw);
    const int n = std::max<int>(1, static_cast<int>(l.lines.size()));
    return {QSizeF(std::min(w, width), n * style.lineHeight), static_cast<int>(l.lines.size()),
            l.cut};
}

void drawWrapped(QPainter& painter, const TextStyle& style, const QString& text, const QRectF& rect,
                 const QColor& color, int maxLines, Qt::Alignment align) {
    // No more lines than the box holds: the last one that fits ends in "…" rather
    // than a line cut through the middle.
    const int fit =
        std::max(1, static_cast<int>(std::floor((rect.height() + 2) / style.lineHeight)));
    if (maxLines <= 0 || maxLines > fit) maxLines = fit;
    const Lines l = breakLines(style, text, rect.width(), maxLines);
    for (size_t i = 0; i < l.lines.size(); ++i) {
        double x = rect.left();
        if (align & Qt::AlignHCenter) x += (rect.width() - l.widths[i]) / 2;
        if (align & Qt::AlignRight) x += rect.width() - l.widths[i];
        drawTextLine(painter, style, l.lines[i],
                     QPointF(x, rect.top() + static_cast<double>(i) * style.lineHeight), color);
    }
}

}  // namespace quill::ui
