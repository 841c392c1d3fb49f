#include "cloud/room_code.h"

namespace quill::cloud {

std::optional<QString> readRoomCode(const QString& text) {
    static const QString alphabet = QStringLiteral("23456789ABCDEFGHJKMNPQRSTUVWXYZ");
    const qsizetype hash = text.indexOf(u'#');
    const QString from = hash < 0 ? text : text.mid(hash + 1);
    QString code;
    for (const QChar c : from) {
        if (c.isSpace() || c == u'-') continue;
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

}  // namespace quill::cloud
