#include "cloud/room_code.h"

#include "cloud/api_errors.h"
#include "l10n/l10n.h"

namespace quill::cloud {

namespace {

// The blanks a typed or pasted code may carry: what Qt counts as white space
// (the Unicode separators, NBSP and the narrow no-break space included) and the
// byte-order mark that some programs put in front of copied text.
bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
}

}  // namespace

std::optional<QString> readRoomCode(const QString& text) {
    static const QString alphabet = QStringLiteral("23456789ABCDEFGHJKMNPQRSTUVWXYZ");
    const qsizetype hash = text.indexOf(u'#');
    const QString from = hash < 0 ? text : text.mid(hash + 1);
    QString code;
    for (const QChar c : from) {
        if (isBlank(c) || c == u'-') continue;
        // Longer than a code already: no need to read the rest of a long text.
        if (code.size() == 8) return std::nullopt;
        code.append(c.toUpper());
    }
    if (code.size() != 8) return std::nullopt;
    for (const QChar c : code) {
        if (!alphabet.contains(c)) return std::nullopt;
    }
    return code;
}

QString showCode(const QString& code) {
    if (code.size() <= 4) return code;
    return code.left(4) + u' ' + code.mid(4);
}

QString roomsErrorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ApiException& failure) {
        return failure.detail();
    } catch (...) {
    }
    return l10n::current()->roomsOffline();
}

}  // namespace quill::cloud
