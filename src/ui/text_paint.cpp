#include "ui/text_paint.h"

#include "theme/fonts.h"
#include "theme/sora_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace quill::ui {

using theme::SoraText;
using theme::TextStyle;

double textWidth(const TextStyle& style, const QString& text) {
    if (style.isSora()) return SoraText::instance().width(text, style);
    theme::ensureFonts();
    return QFontMetricsF(style.font()).horizontalAdvance(text);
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

void drawTextLine(QPainter& painter, const TextStyle& style, const QString& text, QPointF topLeft,
                  const QColor& color) {
    if (text.isEmpty()) return;
    if (style.isSora()) {
        SoraText::instance().draw(painter, topLeft, text, style, color);
        return;
    }
    theme::ensureFonts();
    const QFont font = style.font();
    const QFontMetricsF fm(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + baseline(style, fm)), text);
    painter.restore();
}

namespace {

struct Lines {
    std::vector<QString> lines;
    std::vector<double> widths;
    bool cut = false;
};

Lines breakLines(const TextStyle& style, const QString& text, double width, int maxLines) {
    theme::ensureFonts();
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
