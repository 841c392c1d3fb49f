/*
 * Derives longer, accented texts from English ones. pseudoRun() does the work on one run of text;
 * pseudoText() brackets a single run, while pseudoMessage() copies a parsed message, sends its
 * fixed text through pseudoRun() at each depth of nesting and brackets the whole. Parameters, form
 * names and the order of pieces stay as they were, so the result takes the same arguments and
 * chooses the same forms as the original.
 */
#include "l10n/pseudo_locale.h"

#include <array>
#include <utility>

namespace quill::l10n {

namespace {

// Maps one UTF-16 unit to one unit, so the length does not change. Characters outside the table,
// such as q, v, x, digits and surrogate halves, come back as they are.
char16_t accented(char16_t c) {
    switch (c) {
        case u'a':
            return u'\u00E5';
        case u'b':
            return u'\u0180';
        case u'c':
            return u'\u00E7';
        case u'd':
            return u'\u00F0';
        case u'e':
            return u'\u00E9';
        case u'f':
            return u'\u0192';
        case u'g':
            return u'\u011D';
        case u'h':
            return u'\u0125';
        case u'i':
            return u'\u00EE';
        case u'j':
            return u'\u0135';
        case u'k':
            return u'\u0137';
        case u'l':
            return u'\u013C';
        case u'm':
            return u'\u0271';
        case u'n':
            return u'\u00F1';
        case u'o':
            return u'\u00F6';
        case u'p':
            return u'\u00FE';
        case u'r':
            return u'\u0155';
        case u's':
            return u'\u0161';
        case u't':
            return u'\u0163';
        case u'u':
            return u'\u00FB';
        case u'w':
            return u'\u0175';
        case u'y':
            return u'\u00FD';
        case u'z':
            return u'\u017E';
        case u'A':
            return u'\u00C5';
        case u'C':
            return u'\u00C7';
        case u'D':
            return u'\u00D0';
        case u'E':
            return u'\u00C9';
        case u'G':
            return u'\u011C';
        case u'H':
            return u'\u0124';
        case u'I':
            return u'\u00CE';
        case u'L':
            return u'\u013B';
        case u'N':
            return u'\u00D1';
        case u'O':
            return u'\u00D6';
        case u'P':
            return u'\u00DE';
        case u'R':
            return u'\u0154';
        case u'S':
            return u'\u0160';
        case u'T':
            return u'\u0162';
        case u'U':
            return u'\u00DB';
        case u'W':
            return u'\u0174';
        case u'Y':
            return u'\u00DD';
        default:
            return c;
    }
}

// The words hold 67 letters together, enough to reach 40 per cent for runs of up to 167 non-space
// characters; longer runs get all fourteen words and stay below that share.
constexpr std::array<const char16_t*, 14> kWords = {
    u"one",   u"two",  u"three", u"four",   u"five",   u"six",      u"seven",
    u"eight", u"nine", u"ten",   u"eleven", u"twelve", u"thirteen", u"fourteen"};

void transformPieces(Message& pieces) {
    for (MessagePiece& p : pieces) {
        switch (p.kind) {
            case MessagePiece::Kind::Text:
                p.text = pseudoRun(p.text);
                break;
            case MessagePiece::Kind::Arg:
                break;
            case MessagePiece::Kind::Plural:
            case MessagePiece::Kind::Select:
                for (MessageForm& f : p.forms) transformPieces(f.pieces);
                break;
        }
    }
}

}  // namespace

QString pseudoRun(QStringView run) {
    qsizetype end = run.size();
    while (end > 0 && run[end - 1].isSpace()) --end;
    const QStringView body = run.first(end);

    QString out;
    out.reserve(run.size() + 40);
    int count = 0;  // characters other than white space, by code point
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        out += QChar(accented(c.unicode()));
        // Skipping the low half counts a surrogate pair once.
        if (c.isSpace() || c.isLowSurrogate()) continue;
        ++count;
    }
    if (count > 0) {
        int letters = 0;
        for (std::size_t n = 0; n < kWords.size(); ++n) {
            const QStringView word(kWords[n]);
            out += u' ';
            out += word;
            letters += static_cast<int>(word.size());
            // Integer form of letters >= 0.4 * count. For "Save", 4 characters, "one" is enough,
            // as 15 >= 8; a run of 10 needs "one two", as 15 < 20 but 30 >= 20.
            if (5 * letters >= 2 * count) break;
        }
    }
    // Trailing space goes after the padding, so "Delete " before a parameter still keeps its gap.
    out += run.mid(end);
    return out;
}

QString pseudoText(QStringView text) {
    return u'[' + pseudoRun(text) + u']';
}

Message pseudoMessage(const Message& message) {
    Message out = message;
    // The brackets are added after this step, since pseudoRun() would pad a "[" to "[ one".
    transformPieces(out);
    MessagePiece open;
    open.text = QStringLiteral("[");
    MessagePiece close;
    close.text = QStringLiteral("]");
    out.insert(out.begin(), std::move(open));
    out.push_back(std::move(close));
    return out;
}

}  // namespace quill::l10n
