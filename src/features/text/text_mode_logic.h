#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The pure parts of text mode: the typo fix offered for an unknown period word,
// and the quick-insert snippets. Texts and positions are UTF-16 code units, as the
// parser counts its columns. Any thread.
namespace quill::features::text {

// A fix for an unknown period word: the run of letters and hyphens as typed, where
// it starts in the text, and the period word to put in its place.
struct TypoFix {
    QString typed;
    QString suggestion;
    int at = 0;
    bool operator==(const TypoFix&) const = default;
};

// The fix for a parse error: the first "column N" of `message` names where the
// typed word starts (columns count from 1). Offered only when that word is within
// an edit distance of 1 or 2 of a period word (the earlier word of the list wins a
// tie); none for an exact period word, a position outside the text, a message
// without a column, or a character there that is not a letter or hyphen.
std::optional<TypoFix> suggestFix(const QString& text, const QString& message);

// The Levenshtein distance of two strings, comparing UTF-16 units exactly.
int editDistance(const QString& a, const QString& b);

// The text with the fix applied at the position where the error was found; the
// text unchanged when the typed run no longer stands there.
QString applyFix(const QString& text, const TypoFix& fix);

// The seven quick-insert snippets, in chip order.
const QStringList& quickSnippets();

// What a tap on a snippet's chip inserts: ", ", ")" and "4x (" as they are, a
// snippet starting with "end" after ", ", any other followed by one blank.
QString snippetInsertion(const QString& snippet);

// A text with its caret, after an insertion.
struct Inserted {
    QString text;
    int caret = 0;
    bool operator==(const Inserted&) const = default;
};

// Puts `insertion` into `text`: over the selection from `selectionStart` to
// `selectionEnd` when both are 0 or more (an empty range inserts at the caret),
// else at the end. The caret then stands just after the inserted text.
Inserted insertAt(const QString& text, int selectionStart, int selectionEnd,
                  const QString& insertion);

}  // namespace quill::features::text
