/*
 * Packs a JSON document into link text, reads it back, and finds sign-in tokens in pasted text.
 * Encoding dumps, deflates and writes base64url; decodeShare undoes these steps in reverse and
 * answers none at the first that fails, with the engine's expansion as the last test. The link
 * readers cut the text down to its fragment and leave the payload to decodeShare, so both kinds of
 * link meet the same checks.
 */
#include "cloud/share.h"

#include "cloud/api.h"
#include "state/try_expand.h"
#include "util/epoch.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>

#include <zlib.h>

#include <cmath>
#include <memory>

namespace quill::cloud {

namespace {

// Both directions must use the same value: inflate set up to expect a header would refuse a stream
// written without one.
constexpr int kRawWindowBits = -15;  // negative: no zlib header, no checksum
constexpr int kMemoryLevel = 8;

QByteArray deflateRaw(const QByteArray& input) {
    // The zeroed struct leaves the allocator members null, which makes zlib use its own.
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::bad_alloc();
    }
    // Made only once the init has succeeded; it frees zlib's state on each way out, the throw
    // below included.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, &deflateEnd);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(input.size()))),
                   Qt::Uninitialized);
    // zlib only reads through next_in; the cast is there because its type is not const.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // The bound above holds the whole stream, so one call finishes it.
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
    out.truncate(static_cast<qsizetype>(stream.total_out));
    return out;
}

// The bytes of exactly one raw DEFLATE stream, or none when the stream is broken,
// ends early, is followed by more bytes or would grow past kMaxInflated.
std::optional<QByteArray> inflateRaw(const QByteArray& input) {
    z_stream stream{};
    if (inflateInit2(&stream, kRawWindowBits) != Z_OK) return std::nullopt;
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, &inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = static_cast<uInt>(input.size());
    QByteArray out;
    char chunk[16 * 1024];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = static_cast<qsizetype>(sizeof(chunk) - stream.avail_out);
        // Checked before the bytes are kept, so a bomb never grows the buffer past it.
        if (out.size() + produced > kMaxInflated) return std::nullopt;
        out.append(chunk, produced);
        if (status == Z_STREAM_END) break;
        if (status != Z_OK) return std::nullopt;                         // broken data
        // Output can still wait inside zlib after the input is used up, so empty input alone does
        // not end the loop; the turn must also have produced nothing.
        if (stream.avail_in == 0 && produced == 0) return std::nullopt;  // cut short
    }
    // inflate stops at the end of the stream and leaves what follows unread, so bytes left here
    // mean the payload holds more than one stream.
    if (stream.avail_in != 0) return std::nullopt;
    return out;
}

// The text after the first "#", or the whole text without one.
QString fragmentOf(const QString& text) {
    const qsizetype hash = text.indexOf(u'#');
    return hash < 0 ? text : text.mid(hash + 1);
}

// Strips all trailing slashes, so "site//" with "/p#x" gives "site/p#x".
QString joinSite(const QString& site, const QString& rest) {
    QString base = site;
    while (base.endsWith(u'/')) base.chop(1);
    return base + rest;
}

}  // namespace

// The base64url alphabet has no ".", which lets togetherLink put one between start and payload.
// decodeShare puts the dropped padding back.
QString encodeShare(const Json& value) {
    const std::string text = json::dump(value);
    const QByteArray packed = deflateRaw(QByteArray::fromStdString(text));
    return QString::fromLatin1(
        packed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString shareLink(const Json& document, const QString& site) {
    return joinSite(site, QStringLiteral("/p#") + encodeShare(document));
}

QString shareLink(const Json& document) {
    return shareLink(document, buildSiteAddress());
}

QString togetherLink(const Json& document, double start, const QString& site) {
    const long long second = std::llround(start);
    return joinSite(site,
                    QStringLiteral("/t#") + QString::number(second) + u'.' + encodeShare(document));
}

QString togetherLink(const Json& document, double start) {
    return togetherLink(document, start, buildSiteAddress());
}

std::optional<Json> decodeShare(const QString& payload) {
    if (payload.size() > kMaxLinkText) return std::nullopt;
    // The loop below restores the padding: a payload of 10 characters gets two "=" and becomes 12.
    QByteArray text = payload.toLatin1();
    // Anything outside Latin-1 became "?", which base64url refuses below.
    while (text.size() % 4 != 0) text.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const auto inflated = inflateRaw(*decoded);
    if (!inflated) return std::nullopt;
    // The text is converted only for the error flag, and the conversion to QString is what makes
    // the lazy decoder run. Stateless makes a character cut off at the end an error instead of
    // input to be continued.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8(*inflated));
    if (utf8.hasError()) return std::nullopt;
    auto value =
        json::parse(std::string_view(inflated->constData(), static_cast<size_t>(inflated->size())));
    if (!value || !value->is_object()) return std::nullopt;
    // The expansion serves only as a test; the document is returned as it was sent.
    if (!state::tryExpand(*value)) return std::nullopt;
    return value;
}

std::optional<Json> presetFromLink(const QString& text) {
    if (text.size() > kMaxLinkText) return std::nullopt;
    return decodeShare(fragmentOf(text.trimmed()));
}

std::optional<SharedStart> togetherFromLink(const QString& text) {
    if (text.size() > kMaxLinkText) return std::nullopt;
    const QString fragment = fragmentOf(text.trimmed());
    const qsizetype dot = fragment.indexOf(u'.');
    // Covers both a missing dot (-1) and an empty start, as in ".abc" (0).
    if (dot <= 0) return std::nullopt;
    const QString startText = fragment.left(dot);
    // Digits only, because toLongLong alone would also read signs, as in "+5".
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(startText).hasMatch()) return std::nullopt;
    bool ok = false;
    // `ok` turns false for digits beyond 64 bits, such as twenty nines.
    const qlonglong start = startText.toLongLong(&ok);
    // A start past the last moment a date can hold names no time: the link does
    // not read, as a start of 0 does not.
    if (!ok || start <= 0 || !util::fitsDateTime(static_cast<double>(start))) return std::nullopt;
    auto document = decodeShare(fragment.mid(dot + 1));
    if (!document) return std::nullopt;
    return SharedStart{std::move(*document), static_cast<double>(start)};
}

std::optional<QString> tokenFromSignInLink(const QString& text) {
    if (text.size() > kMaxLinkText) return std::nullopt;
    // The link form is tried first and has no least length: "token=abc" gives "abc". Only a bare
    // token needs 20 characters, so a short word pasted alone reads as none.
    static const QRegularExpression inLink(QStringLiteral("token=([A-Za-z0-9_-]+)"));
    if (const auto match = inLink.match(text); match.hasMatch()) return match.captured(1);
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_-]{20,}$"));
    const QString trimmed = text.trimmed();
    if (bare.match(trimmed).hasMatch()) return trimmed;
    return std::nullopt;
}

}  // namespace quill::cloud
