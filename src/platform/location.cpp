/*
 * Converts between location text and decoded values. Building encodes each segment into the stored
 * path, while parsing cuts the text at its separators first and decodes the pieces afterwards, so
 * an escaped separator stays inside its value. The path is kept in encoded form and the query as
 * decoded pairs, which toString() encodes again. One bad escape or malformed UTF-8 sequence makes
 * the whole parse fail.
 */
#include "platform/location.h"

#include <QStringDecoder>

namespace quill::platform {

namespace {

bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Accepts both letter cases, and gives -1 for anything that is not a hex digit.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

QString Location::encode(QStringView value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QString out;
    out.reserve(utf8.size());
    // Works on UTF-8 bytes, not characters, so "é" becomes the two escapes "%C3%A9".
    for (const char byte : utf8) {
        if (unreserved(byte)) {
            out.append(QLatin1Char(byte));
        } else {
            // Plain char may be signed; without the cast, bytes from 0x80 up could give a negative
            // table index.
            const auto b = static_cast<unsigned char>(byte);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(kHex[b >> 4]));
            out.append(QLatin1Char(kHex[b & 0xF]));
        }
    }
    return out;
}

std::optional<QString> Location::decode(QStringView text) {
    if (!text.contains(QLatin1Char('%'))) return text.toString();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%')) {
            // Copies the run up to the next escape whole, so surrogate pairs stay pairs.
            qsizetype end = text.indexOf(QLatin1Char('%'), i);
            if (end < 0) end = text.size();
            bytes.append(text.mid(i, end - i).toUtf8());
            // The loop's own increment then lands on the "%" that ended the run, or on the end of
            // the text.
            i = end - 1;
            continue;
        }
        // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 rejects it.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, the byte for "/". Bytes are collected first because one
        // character may span several escapes.
        bytes.append(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return out;
}

Location Location::of(const QStringList& segments, const Query& query) {
    Location location;
    location.m_segments = segments;
    location.m_query = query;
    QString path;
    for (const QString& segment : segments) {
        path.append(QLatin1Char('/'));
        path.append(encode(segment));
    }
    location.m_path = path.isEmpty() ? QStringLiteral("/") : path;
    return location;
}

std::optional<Location> Location::parse(QStringView text) {
    if (text.isEmpty() || text.front() != QLatin1Char('/')) return std::nullopt;
    // The fragment goes first, so a "?" behind the "#" is not taken for the start of a query.
    if (const qsizetype hash = text.indexOf(QLatin1Char('#')); hash >= 0) {
        text = text.left(hash);
    }
    QStringView pathText = text;
    QStringView queryText;
    if (const qsizetype mark = text.indexOf(QLatin1Char('?')); mark >= 0) {
        pathText = text.left(mark);
        queryText = text.mid(mark + 1);
    }

    Location location;
    location.m_path = pathText.toString();
    // Splitting an empty text would yield one empty segment, so "/" skips this and keeps an empty
    // list.
    if (pathText.size() > 1) {
        for (QStringView raw : pathText.mid(1).split(QLatin1Char('/'))) {
            auto segment = decode(raw);
            if (!segment) return std::nullopt;
            location.m_segments.append(*segment);
        }
    }
    if (!queryText.isEmpty()) {
        for (QStringView pair : queryText.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            // Only the first "=" separates: "a=b=c" gives the value "b=c", and "a" alone gives an
            // empty value.
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            auto name = decode(eq < 0 ? pair : pair.left(eq));
            auto value = decode(eq < 0 ? QStringView() : pair.mid(eq + 1));
            if (!name || !value) return std::nullopt;
            location.m_query.append({*name, *value});
        }
    }
    return location;
}

std::optional<QString> Location::queryValue(const QString& name) const {
    for (const auto& [key, value] : m_query) {
        if (key == name) return value;
    }
    return std::nullopt;
}

QString Location::toString() const {
    if (m_query.isEmpty()) return m_path;
    QString out = m_path;
    QChar separator = QLatin1Char('?');
    for (const auto& [key, value] : m_query) {
        out.append(separator);
        out.append(encode(key));
        out.append(QLatin1Char('='));
        out.append(encode(value));
        separator = QLatin1Char('&');
    }
    return out;
}

}  // namespace quill::platform
