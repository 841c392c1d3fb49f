#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quill::l10n {

// One argument of a message: a text, inserted unchanged, or a whole number,
// inserted as plain decimal digits (with its minus sign when negative). A text
// argument refers to the caller's string, which must outlive the call.
class MessageArg {
public:
    MessageArg(int64_t number) : m_number(number), m_isNumber(true) {}
    MessageArg(const QString& text) : m_text(text) {}

    bool isNumber() const { return m_isNumber; }
    int64_t number() const { return m_number; }
    // The argument as it is inserted into a text.
    QString toText() const;

private:
    QStringView m_text;
    int64_t m_number = 0;
    bool m_isNumber = false;
};

struct MessageForm;

// A piece of a parsed message: fixed text, an argument, or a choice among forms
// by a plural count or a select value. Arguments are named by their position.
struct MessagePiece {
    enum class Kind { Text, Arg, Plural, Select };
    Kind kind = Kind::Text;
    QString text;                    // Text only
    int arg = 0;                     // Arg, Plural, Select
    std::vector<MessageForm> forms;  // Plural, Select
};

using Message = std::vector<MessagePiece>;

// One form of a plural ("zero", "one", "two", "few", "many", "other") or one case
// of a select, with its own pieces.
struct MessageForm {
    QString name;
    Message pieces;
};

// Parses a message whose parameters are named by position: "{0}",
// "{0,plural,one{1 cue}other{{0} cues}}", "{1,select,class{..}other{..}}".
// Apostrophes quote braces as in the usual message syntax. Adjacent fixed text
// comes out as one piece. Returns nothing for a malformed message, an argument
// index of `argCount` or more, or a plural or select without an "other" form.
std::optional<Message> parseMessage(QStringView source, int argCount);

// CLDR plural categories.
enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The plural category of a whole-number count in a catalogue's locale: English
// ("en", and "en_XA", which takes its language's rules) gives one for 1 and other
// for every other count; every other locale here has no rules and gives other.
PluralCategory pluralCategory(QStringView localeName, int64_t count);

// The form a plural chooses: an explicit zero, one or two form for the counts 0,
// 1 and 2 first; otherwise the form of the count's category, falling back (two to
// few, then each to other). Returns null only when the forms lack "other".
const MessageForm* choosePluralForm(std::span<const MessageForm> forms, int64_t count,
                                    QStringView localeName);

// The case a select chooses: the case named exactly by the value, else the case
// named by the part after the value's last "." (an enumeration value such as
// "GroupKind.team"), else "other". Returns null only when there is no "other".
const MessageForm* chooseSelectCase(std::span<const MessageForm> forms, QStringView value);

// Builds the text of a message from its arguments in the catalogue's locale.
// An argument index without an argument, or a count that is a text, inserts
// nothing (the generated catalogue methods never do this).
QString formatMessage(const Message& message, std::span<const MessageArg> args,
                      QStringView localeName);

}  // namespace quill::l10n
