/*
 * Turns a parse error into a one-word correction and edits the notation text for text mode,
 * without touching a widget. The screen passes its text and error message to suggestFix, which
 * measures the typed word against the period words with editDistance; applyFix then swaps the word
 * in. Chip taps go through snippetInsertion and then insertAt, which also returns the new caret.
 * Nothing is kept between calls but constant tables, so each result depends on the arguments
 * alone.
 */
#include "features/text/text_mode_logic.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

namespace quill::features::text {

namespace {

// The order decides ties in suggestFix, so moving a word can change which one is offered.
constexpr std::array<const char*, 8> kPeriodWords = {
    "focus", "break", "short-break", "long-break", "long", "get-ready", "transition", "custom"};

bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'-';
}

}  // namespace

// Keeps one row of the distance table: before pass i, row[j] is the distance from the first i - 1
// units of `a` to the first j of `b`. Swapped letters cost 2, as in "focsu" for "focus".
int editDistance(const QString& a, const QString& b) {
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<int> row(static_cast<size_t>(m) + 1);
    for (qsizetype j = 0; j <= m; ++j) row[static_cast<size_t>(j)] = static_cast<int>(j);
    for (qsizetype i = 1; i <= n; ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int above = row[static_cast<size_t>(j)];
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[static_cast<size_t>(j)] =
                std::min({above + 1, row[static_cast<size_t>(j - 1)] + 1, diagonal + cost});
            // Saved before the next column, which needs the previous row's value that was just
            // overwritten.
            diagonal = above;
        }
    }
    return row[static_cast<size_t>(m)];
}

std::optional<TypoFix> suggestFix(const QString& text, const QString& message) {
    static const QRegularExpression column(QStringLiteral("column (\\d+)"));
    const QRegularExpressionMatch match = column.match(message);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong number = match.captured(1).toLongLong(&ok);
    // A number too large for 64 bits ends here.
    if (!ok) return std::nullopt;
    const qlonglong index = number - 1;
    if (index < 0 || index >= text.size()) return std::nullopt;
    qsizetype end = index;
    while (end < text.size() && isWordChar(text[end])) ++end;
    if (end == index) return std::nullopt;
    const QString typed = text.mid(index, end - index);
    // Only the comparison ignores case; `typed` keeps its spelling because applyFix looks for it
    // exactly.
    const QString lower = typed.toLower();
    int best = -1;
    const char* bestWord = nullptr;
    for (const char* word : kPeriodWords) {
        const int d = editDistance(lower, QString::fromLatin1(word));
        if (best < 0 || d < best) {
            best = d;
            bestWord = word;
        }
    }
    // Distance 0 means the word itself is fine: "focus25m" yields "focus", as digits end the run,
    // and gets no fix.
    if (best <= 0 || best > 2) return std::nullopt;
    return TypoFix{typed, QString::fromLatin1(bestWord), static_cast<int>(index)};
}

QString applyFix(const QString& text, const TypoFix& fix) {
    // The word is replaced where the parser stopped, not at an earlier occurrence
    // (inside a quoted label, or as part of a longer word).
    if (fix.at < 0 || fix.at + fix.typed.size() > text.size() ||
        QStringView(text).mid(fix.at, fix.typed.size()) != fix.typed)
        return text;
    QString fixed = text;
    fixed.replace(fix.at, fix.typed.size(), fix.suggestion);
    return fixed;
}

const QStringList& quickSnippets() {
    static const QStringList snippets = {
        QStringLiteral("4x ("),
        QStringLiteral("focus 25m"),
        QStringLiteral("break 5m"),
        QStringLiteral(")"),
        QStringLiteral("cue at 15m for 20s pause"),
        QStringLiteral("end on focus"),
        QStringLiteral(", "),
    };
    return snippets;
}

QString snippetInsertion(const QString& snippet) {
    // These must match the entries of quickSnippets exactly, or the snippet would gain a trailing
    // blank.
    if (snippet == QLatin1String(", ") || snippet == QLatin1String(")") ||
        snippet == QLatin1String("4x ("))
        return snippet;
    if (snippet.startsWith(QLatin1String("end"))) return QStringLiteral(", ") + snippet;
    return snippet + QLatin1Char(' ');
}

Inserted insertAt(const QString& text, int selectionStart, int selectionEnd,
                  const QString& insertion) {
    if (selectionStart >= 0 && selectionEnd >= 0) {
        const int size = static_cast<int>(text.size());
        // Reversed or overlong selections are tolerated: in "abc", 5 to 1 becomes 1 to 3, and
        // inserting "X" gives "aX" with the caret at 2.
        const int from = std::clamp(std::min(selectionStart, selectionEnd), 0, size);
        const int to = std::clamp(std::max(selectionStart, selectionEnd), 0, size);
        QString out = text;
        out.replace(from, to - from, insertion);
        return {out, from + static_cast<int>(insertion.size())};
    }
    return {text + insertion, static_cast<int>(text.size() + insertion.size())};
}

}  // namespace quill::features::text
