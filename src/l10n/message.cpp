/*
 * Parses message sources into a tree of pieces and renders such a tree into text. Parser moves one
 * cursor over the source; pieces() and placeholder() call each other, so a form can hold further
 * parameters, plurals and selects. Rendering mirrors this: appendPieces() recurses into the form
 * that choosePluralForm() or chooseSelectCase() picks. With count 3 in English, "{0,plural,one{1
 * cue}other{{0} cues}}" picks "other" and yields "3 cues". Parsing checks indices against
 * argCount, and rendering checks them again against the arguments it is given.
 */
#include "l10n/message.h"

namespace quill::l10n {

QString MessageArg::toText() const {
    return m_isNumber ? QString::number(static_cast<qlonglong>(m_number)) : m_text.toString();
}

namespace {

// Holds only a view of the source, which must outlive the parser; the pieces it produces own their
// text. After a failure the cursor stays where it stopped, and parseAll() discards the partial
// result.
class Parser {
public:
    Parser(QStringView source, int argCount) : m_s(source), m_argCount(argCount) {}

    std::optional<Message> parseAll() {
        Message out;
        if (!pieces(out, true) || m_i != m_s.size()) return std::nullopt;
        return out;
    }

private:
    bool atEnd() const { return m_i >= m_s.size(); }
    QChar peek(qsizetype ahead = 0) const {
        return m_i + ahead < m_s.size() ? m_s[m_i + ahead] : QChar();
    }

    void flush(Message& out, QString& buf) {
        if (buf.isEmpty()) return;
        if (!out.empty() && out.back().kind == MessagePiece::Kind::Text) {
            out.back().text += buf;
        } else {
            MessagePiece p;
            p.text = buf;
            out.push_back(std::move(p));
        }
        buf.clear();
    }

    // Reads pieces up to the end of the source or an unquoted closing brace. At the top level that
    // brace matches nothing and fails; inside a form it is left unread for placeholder() to
    // consume, whose expect() also catches a form cut short by the end. A "#" has no special
    // meaning here, so a form writes its count as a parameter such as {0}.
    bool pieces(Message& out, bool top) {
        QString buf;
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u'\'') {
                const QChar next = peek(1);
                if (next == u'\'') {
                    buf += u'\'';
                    m_i += 2;
                } else if (next == u'{' || next == u'}') {
                    // The quoted section runs to the next apostrophe and is taken literally. For
                    // '{0}' at the start of the source, end is 4, so the three characters {0} are
                    // added and the cursor moves to 5.
                    const qsizetype end = m_s.indexOf(u'\'', m_i + 1);
                    if (end < 0) return false;
                    buf += m_s.mid(m_i + 1, end - m_i - 1);
                    m_i = end + 1;
                } else {
                    buf += c;
                    ++m_i;
                }
            } else if (c == u'{') {
                flush(out, buf);
                MessagePiece p;
                if (!placeholder(p)) return false;
                out.push_back(std::move(p));
            } else if (c == u'}') {
                if (top) return false;
                break;
            } else {
                buf += c;
                ++m_i;
            }
        }
        flush(out, buf);
        return true;
    }

    void skipSpace() {
        while (!atEnd() && (peek() == u' ' || peek() == u'\n' || peek() == u'\t')) ++m_i;
    }

    QStringView word() {
        const qsizetype start = m_i;
        while (!atEnd() && (peek().isLetterOrNumber() || peek() == u'_' || peek() == u'-')) ++m_i;
        return m_s.mid(start, m_i - start);
    }

    bool expect(QChar c) {
        if (peek() != c || atEnd()) return false;
        ++m_i;
        return true;
    }

    bool placeholder(MessagePiece& p) {
        if (!expect(u'{')) return false;
        skipSpace();
        bool ok = false;
        // An empty or named parameter fails toInt(), while "-1" gets through word(), which accepts
        // hyphens, and fails the range check.
        const int arg = word().toInt(&ok);
        if (!ok || arg < 0 || arg >= m_argCount) return false;
        p.arg = arg;
        skipSpace();
        if (peek() == u'}' && !atEnd()) {
            ++m_i;
            p.kind = MessagePiece::Kind::Arg;
            return true;
        }
        if (!expect(u',')) return false;
        skipSpace();
        const QStringView kind = word();
        if (kind == u"plural") {
            p.kind = MessagePiece::Kind::Plural;
        } else if (kind == u"select") {
            p.kind = MessagePiece::Kind::Select;
        } else {
            return false;
        }
        skipSpace();
        if (!expect(u',')) return false;
        bool hasOther = false;
        for (;;) {
            skipSpace();
            if (atEnd()) return false;
            if (peek() == u'}') {
                ++m_i;
                break;
            }
            MessageForm form;
            form.name = word().toString();
            // word() stops at characters such as "=", so an exact-count form like =1 has an empty
            // name here and is refused.
            if (form.name.isEmpty()) return false;
            hasOther = hasOther || form.name == u"other";
            skipSpace();
            if (!expect(u'{') || !pieces(form.pieces, false) || !expect(u'}')) return false;
            p.forms.push_back(std::move(form));
        }
        // Requiring "other" is what lets the two choosing functions find a form for each parsed
        // plural or select.
        return hasOther;
    }

    QStringView m_s;
    int m_argCount;
    qsizetype m_i = 0;
};

// The first match wins when names repeat. The result points into the caller's forms, so it lasts
// only while they stay in place.
const MessageForm* findForm(std::span<const MessageForm> forms, QStringView name) {
    for (const MessageForm& f : forms) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

QStringView categoryName(PluralCategory c) {
    switch (c) {
        case PluralCategory::Zero:
            return u"zero";
        case PluralCategory::One:
            return u"one";
        case PluralCategory::Two:
            return u"two";
        case PluralCategory::Few:
            return u"few";
        case PluralCategory::Many:
            return u"many";
        case PluralCategory::Other:
            return u"other";
    }
    return u"other";
}

void appendPieces(QString& out, const Message& pieces, std::span<const MessageArg> args,
                  QStringView localeName) {
    for (const MessagePiece& p : pieces) {
        const bool hasArg = p.kind != MessagePiece::Kind::Text && p.arg >= 0 &&
                            static_cast<std::size_t>(p.arg) < args.size();
        switch (p.kind) {
            case MessagePiece::Kind::Text:
                out += p.text;
                break;
            case MessagePiece::Kind::Arg:
                if (hasArg) out += args[p.arg].toText();
                break;
            case MessagePiece::Kind::Plural:
                if (hasArg && args[p.arg].isNumber()) {
                    const MessageForm* f =
                        choosePluralForm(p.forms, args[p.arg].number(), localeName);
                    // The form gets the full argument list, so an index means the same inside it
                    // as outside.
                    if (f) appendPieces(out, f->pieces, args, localeName);
                }
                break;
            case MessagePiece::Kind::Select:
                if (hasArg) {
                    const QString value = args[p.arg].toText();
                    const MessageForm* f = chooseSelectCase(p.forms, value);
                    if (f) appendPieces(out, f->pieces, args, localeName);
                }
                break;
        }
    }
}

}  // namespace

std::optional<Message> parseMessage(QStringView source, int argCount) {
    return Parser(source, argCount).parseAll();
}

PluralCategory pluralCategory(QStringView localeName, int64_t count) {
    // Without an underscore indexOf() gives -1, for which left() returns the whole name: "en"
    // stays "en", and "en_XA" is cut to "en".
    const QStringView language = localeName.left(localeName.indexOf(u'_'));
    if (language == u"en") return count == 1 ? PluralCategory::One : PluralCategory::Other;
    return PluralCategory::Other;
}

// An explicit form wins over the locale's category: count 2 in English takes a "two" form when
// there is one, although its category is other.
const MessageForm* choosePluralForm(std::span<const MessageForm> forms, int64_t count,
                                    QStringView localeName) {
    // Explicit forms for the counts they spell out come first.
    if (count == 0) {
        if (const MessageForm* f = findForm(forms, u"zero")) return f;
    } else if (count == 1) {
        if (const MessageForm* f = findForm(forms, u"one")) return f;
    } else if (count == 2) {
        if (const MessageForm* f = findForm(forms, u"two")) return f;
    }
    const PluralCategory category = pluralCategory(localeName, count);
    if (const MessageForm* f = findForm(forms, categoryName(category))) return f;
    if (category == PluralCategory::Two) {
        if (const MessageForm* f = findForm(forms, u"few")) return f;
    }
    return findForm(forms, u"other");
}

const MessageForm* chooseSelectCase(std::span<const MessageForm> forms, QStringView value) {
    if (const MessageForm* f = findForm(forms, value)) return f;
    const qsizetype dot = value.lastIndexOf(u'.');
    if (dot >= 0) {
        // For "GroupKind.team" the dot is at 9, so the name looked up is "team".
        if (const MessageForm* f = findForm(forms, value.mid(dot + 1))) return f;
    }
    return findForm(forms, u"other");
}

QString formatMessage(const Message& message, std::span<const MessageArg> args,
                      QStringView localeName) {
    QString out;
    appendPieces(out, message, args, localeName);
    return out;
}

}  // namespace quill::l10n
