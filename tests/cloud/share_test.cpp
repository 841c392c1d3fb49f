/*
 * Checks the links that carry a preset in their fragment, and the reading of sign-in tokens from
 * pasted text. A preset becomes JSON text, then raw DEFLATE, then base64url without padding;
 * decoding goes back the same way and ends with a check of the document itself. A together link
 * puts a start time and a dot before the same payload. Input that fails at some stage gives an
 * empty optional, and the tables of cases go through those stages one after another. The helpers
 * at the top build payloads the encoder would not produce.
 */
#include "cloud/share.h"

#include "engine/templates.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace quill;
using namespace quill::cloud;

namespace {

// Raw DEFLATE of any bytes, base64url without padding: payloads the encoder would
// never write, to feed the decoder.
QString payloadOfBytes(const QByteArray& bytes) {
    z_stream stream{};
    // The negative window size asks zlib for raw DEFLATE, without its header and checksum; 15
    // stands for a window of 32 KiB.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size the output can have, so a single call with Z_FINISH is
    // enough and has to answer Z_STREAM_END. It needs the initialised stream, so it comes after
    // deflateInit2.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, uLong(bytes.size()))),
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer has the worst-case size and starts uninitialised, so what lies beyond the bytes
    // written must be cut off before encoding.
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return QString::fromLatin1(
        out.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString base64url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Qt's decoder accepts text without padding, so a payload can be turned back into its compressed
// bytes, damaged and encoded again.
QByteArray unbase64url(const QString& text) {
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding);
}

Json pomodoro(const std::string& name = "Deep work") {
    Json document = Json::parse(R"({"format":"seq/1","name":"","sequence":[
        {"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},
                             {"kind":"short-break","duration":"PT5M"}]},
        {"kind":"long-break","duration":"PT20M"}]})");
    // The name is set after parsing, so quotes or other special characters in it are escaped by
    // the JSON writer and cannot break the literal above.
    document["name"] = name;
    return document;
}

}  // namespace

TEST(SharePayload, TheTextAbcGivesTheKnownPayload) {
    // The input is the JSON text with its quotes, five bytes in all, and not a preset: the encoder
    // takes any JSON value, and it is the decoder that refuses this one. Comparing with a fixed
    // string also catches a change of compression or alphabet that a round trip would miss.
    EXPECT_EQ(encodeShare(Json("abc")), QStringLiteral("U0pMSlYCAA"));
}

TEST(SharePayload, EveryTechniqueComesBackAsTheSameDocument) {
    for (const engine::Template& technique : engine::templates()) {
        SCOPED_TRACE(technique.id);
        Json document = engine::buildTemplate(technique.id);
        document["name"] = "Àṣà ìdákẹ́jẹ́ — 集中";  // text outside ASCII stays as it is
        // The address ends in a slash and the link still has a single one before "p#". The
        // together links below start from an address without a slash and get one added.
        const QString link = shareLink(document, QStringLiteral("https://example.test/"));
        EXPECT_TRUE(link.startsWith(QStringLiteral("https://example.test/p#")));
        const auto back = presetFromLink(link);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, document);
        // The key order of the document is kept, not only its members.
        EXPECT_EQ(back->dump(), document.dump());
    }
}

TEST(SharePayload, APayloadWithoutPaddingToAddDecodes) {
    // Try names until the payload's length is a multiple of 4 already.
    for (int n = 0; n < 64; ++n) {
        Json document = pomodoro(std::string(static_cast<size_t>(n), 'x'));
        const QString payload = encodeShare(document);
        // Three bytes make four characters, so the length is a multiple of 4 when the compressed
        // size is a multiple of 3. Longer names shift that size, and the first one that fits ends
        // the test.
        if (payload.size() % 4 != 0) continue;
        EXPECT_EQ(decodeShare(payload), document);
        return;
    }
    FAIL() << "no payload of a length divisible by 4";
}

// Holds a function and not the finished text, so a large payload is built when its case runs and
// not while the program starts.
struct BadPayload {
    const char* name;
    std::function<QString()> make;
};

class SharePayloadRefused : public testing::TestWithParam<BadPayload> {};

TEST_P(SharePayloadRefused, AnswersNone) {
    // The payload is tried bare and inside a link, so both ways in have to refuse it.
    EXPECT_FALSE(decodeShare(GetParam().make()).has_value());
    EXPECT_FALSE(
        presetFromLink(QStringLiteral("https://example.test/p#") + GetParam().make()).has_value());
}

// The cases follow the order of decoding: alphabet, compressed stream, UTF-8, JSON, document, then
// the two size bounds. For "BytesAfterTheStream" the length 2 is given because the added bytes
// contain a zero, and the stream before them is complete, so the decoder has to notice input left
// over.
const BadPayload kBadPayloads[] = {
    {"Empty", [] { return QString(); }},
    {"NotBase64url", [] { return QStringLiteral("U0pM+lYC/A"); }},
    {"LengthThatNoBase64Has", [] { return QStringLiteral("U0pMSlYCAAx"); }},
    {"TextOutsideLatin1", [] { return QStringLiteral("U0pMSlYCAA集"); }},
    {"NotDeflate", [] { return base64url("this is not a compressed stream"); }},
    {"CutShort",
     [] {
         // Without its last four bytes the stream never reaches its end marker, though its
         // beginning still inflates.
         const QByteArray whole = unbase64url(encodeShare(pomodoro()));
         return base64url(whole.left(whole.size() - 4));
     }},
    {"BytesAfterTheStream",
     [] { return base64url(unbase64url(encodeShare(pomodoro())) + QByteArray("\x03\x00", 2)); }},
    {"InvalidUtf8",
     [] {
         // The bytes 0xFF and 0xFE occur in no valid UTF-8 text.
         return payloadOfBytes(R"({"format":"seq/1","name":")" + QByteArray("\xff\xfe") + R"("})");
     }},
    {"JsonThatDoesNotParse", [] { return payloadOfBytes(R"({"format":)"); }},
    {"AJsonList", [] { return encodeShare(Json::array({pomodoro()})); }},
    {"AJsonText", [] { return encodeShare(Json("abc")); }},
    {"ADocumentWithoutSequence",
     [] {
         return encodeShare(Json{{"format", "seq/1"}, {"name", "x"}});
     }},
    {"ADocumentTheEngineRefuses",
     [] {
         // The document has the right shape, with a format, a name and a sequence; it is the
         // duration "soon" that the engine cannot read.
         return encodeShare(Json::parse(
             R"({"format":"seq/1","name":"x","sequence":[{"kind":"focus","duration":"soon"}]})"));
     }},
    {"ABombPastTheInflatedBound",
     [] {
         // 8 MiB of blanks inside a valid document compress to a few KiB.
         QByteArray text =
             R"({"format":"seq/1","name":"x","sequence":[{"kind":"focus","duration":"PT25M"}]})";
         // The blanks go in right after the opening brace, where JSON allows any amount of them,
         // so size is the one thing wrong with this document.
         text.insert(1, QByteArray(8 * 1024 * 1024, ' '));
         return payloadOfBytes(text);
     }},
    {"ALinkTextPastItsBound",
     [] {
         // A name that does not compress makes the payload itself too long.
         QString name;
         // Random letters from a set of 26 carry about 4.7 bits each. A name of 100,000 of them
         // needs some 58,000 bytes even when compressed, or about 78,000 characters of base64.
         for (int i = 0; i < 100000; ++i)
             name.append(QChar(u'a' + QRandomGenerator::global()->bounded(26)));
         return encodeShare(pomodoro(name.toStdString()));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, SharePayloadRefused, testing::ValuesIn(kBadPayloads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharePayload, ADocumentRightAtTheInflatedBoundStillDecodes) {
    const QByteArray base =
        R"({"format":"seq/1","name":"x","sequence":[{"kind":"focus","duration":"PT25M"}]})";
    QByteArray atBound = base;
    // Pads the document to exactly the bound, which is still accepted; one more blank is refused.
    // The blanks compress to very little, so the separate bound on the payload's own length does
    // not come into play.
    atBound.insert(1, QByteArray(kMaxInflated - base.size(), ' '));
    ASSERT_EQ(atBound.size(), kMaxInflated);
    EXPECT_TRUE(decodeShare(payloadOfBytes(atBound)).has_value());
    QByteArray past = atBound;
    past.insert(1, ' ');
    EXPECT_FALSE(decodeShare(payloadOfBytes(past)).has_value());
}

TEST(SharePayload, PresetFromLinkReadsAWholeLinkOrItsPayloadAlike) {
    const Json document = pomodoro();
    const QString payload = encodeShare(document);
    // Covers a whole link, a bare payload with blanks and a line break around it, as pasted text
    // may have, and a link without its host.
    for (const QString& text :
         {QStringLiteral("https://example.test/p#") + payload,
          QStringLiteral("  ") + payload + "\n", QStringLiteral("/p#") + payload}) {
        EXPECT_EQ(presetFromLink(text), document) << text.toStdString();
    }
}

TEST(TogetherLink, TheStartIsRoundedHalvesAwayFromZero) {
    const Json document = pomodoro();
    const QString payload = encodeShare(document);
    // At this size a double holds a half exactly, so .5 is a true tie and goes up to the next
    // second, while .49 goes down.
    EXPECT_EQ(togetherLink(document, 1700000000.5, QStringLiteral("https://e.test")),
              QStringLiteral("https://e.test/t#1700000001.") + payload);
    EXPECT_EQ(togetherLink(document, 1700000000.49, QStringLiteral("https://e.test")),
              QStringLiteral("https://e.test/t#1700000000.") + payload);
}

// The start doubles as the expected outcome: an empty one means that the text has to be refused.
struct TogetherCase {
    const char* name;
    QString text;
    std::optional<double> start;
};

class TogetherFromLink : public testing::TestWithParam<TogetherCase> {};

TEST_P(TogetherFromLink, ReadsTheStartAndTheDocument) {
    const auto shared = togetherFromLink(GetParam().text);
    ASSERT_EQ(shared.has_value(), GetParam().start.has_value());
    if (!shared) return;
    EXPECT_EQ(shared->start, *GetParam().start);
    EXPECT_EQ(shared->document, pomodoro());
}

// Made from the same default document that the test compares with, so a decoded link has to equal
// pomodoro().
const QString kPayload = encodeShare(pomodoro());

// The alphabet of base64url has no dot, so the first dot separates the start from the payload. The
// start has to be a whole number above zero and at most 8640000000000, which is 100,000,000 days
// of 86,400 seconds. The start of twenty nines is beyond a 64-bit integer and has to be refused,
// not wrapped. In the last case the start is good and the payload alone fails the link.
INSTANTIATE_TEST_SUITE_P(
    Cases, TogetherFromLink,
    testing::Values(
        TogetherCase{"WholeLink", "https://e.test/t#1700000000." + kPayload, 1700000000.0},
        TogetherCase{"BareFragment", " 1700000000." + kPayload + " ", 1700000000.0},
        TogetherCase{"StartsWithADot", "." + kPayload, std::nullopt},
        TogetherCase{"StartZero", "0." + kPayload, std::nullopt},
        TogetherCase{"NegativeStart", "-5." + kPayload, std::nullopt},
        TogetherCase{"StartNotANumber", "12a." + kPayload, std::nullopt},
        TogetherCase{"NoDot", "1700000000" + kPayload, std::nullopt},
        // The last second a date holds, and the one after it.
        TogetherCase{"StartAtTheLastDate", "8640000000000." + kPayload, 8640000000000.0},
        TogetherCase{"StartPastTheLastDate", "8640000000001." + kPayload, std::nullopt},
        TogetherCase{"StartPastAWholeNumber", "99999999999999999999." + kPayload, std::nullopt},
        TogetherCase{"UndecodablePayload", QStringLiteral("1700000000.U0pMSlYCAA"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct TokenCase {
    const char* name;
    const char* text;
    std::optional<QString> token;
};

class TokenFromSignInLink : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenFromSignInLink, FindsTheToken) {
    EXPECT_EQ(tokenFromSignInLink(QString::fromUtf8(GetParam().text)), GetParam().token);
}

// After "token=" a short run of letters, digits, "_" and "-" is enough, and it ends at the first
// other character. Text without that prefix counts as a token just when, once trimmed, it consists
// of such characters throughout and has at least 20 of them: 10 + 2 + 7 = 19 is refused and one
// more digit is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenFromSignInLink,
    testing::Values(TokenCase{"WholeLink", "https://e.test/signin/verify#token=Ab_9-xY", "Ab_9-xY"},
                    TokenCase{"InASentence", "open token=abc_DEF-12 and then more", "abc_DEF-12"},
                    TokenCase{"StopsAtALetterOutsideAToZ", "token=abcé123", "abc"},
                    TokenCase{"FirstMatchWins", "token=first&token=second", "first"},
                    TokenCase{"Bare19", "abcdefghij_-1234567", std::nullopt},
                    TokenCase{"Bare20", "abcdefghij_-12345678", "abcdefghij_-12345678"},
                    TokenCase{"Bare20WithBlanksAround", "  abcdefghij_-12345678\n",
                              "abcdefghij_-12345678"},
                    TokenCase{"BareWithABlankInside", "abcdefghij 12345678901", std::nullopt},
                    TokenCase{"NothingAfterTokenEquals", "token=", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
