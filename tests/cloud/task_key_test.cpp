/*
 * Exercises sealing of short texts under a key, the derivation of that key from a passphrase and a
 * lock, and the keeping of the key as one secret entry. The sealing tests build keys directly with
 * keyOf and go between sealed text and raw bytes through bodyOf and sealedOf, so they can damage a
 * chosen byte. The lock tests run the coroutines newLock, deriveKey and unlock to their end with
 * waitTask. The store tests put SecureTaskKeyStore over an in-memory map, which lets them plant
 * and inspect the raw entry.
 */
#include "cloud/task_key.h"

#include "cloud/api_errors.h"
#include "platform/secret_store.h"
#include "platform/wait_task.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace quill;
using cloud::TaskKey;
using cloud::TaskLock;
using platform::waitTask;

namespace {

// The text form that follows the prefix: URL alphabet, no padding. It has to match what seal
// writes, otherwise sealedOf would produce text refused for its form and not for the byte a test
// changed.
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Fills the 32 key bytes with one character and so skips the slow derivation. Two fills share the
// same default salt, so a text that opens under one and not the other is told apart by the key
// bytes alone.
TaskKey keyOf(char fill, std::string salt = "AAECAwQFBgcICQoLDA0ODw") {
    return TaskKey{std::move(salt), QByteArray(32, fill)};
}

// The bytes after "e1:".
QByteArray bodyOf(const std::string& sealed) {
    // The argument needs at least three characters, as substr throws beyond the end. Missing
    // padding does not trouble the decoder, so only the alphabet is named here.
    return QByteArray::fromBase64(QByteArray::fromStdString(sealed.substr(3)),
                                  QByteArray::Base64UrlEncoding);
}

// Undoes bodyOf: the result is well-formed text whatever the bytes are, so refusing it takes a
// look at the bytes themselves.
std::string sealedOf(const QByteArray& body) {
    return "e1:" + body.toBase64(kB64).toStdString();
}

// The parameter is the plain text, whose size() counts UTF-8 bytes and not characters.
class SealOpen : public testing::TestWithParam<std::string> {};

TEST_P(SealOpen, OpensToTheSameText) {
    const TaskKey key = keyOf('k');
    const std::string sealed = cloud::seal(key, GetParam());
    EXPECT_TRUE(cloud::isSealed(sealed));
    // The ciphertext is as long as the plain text, between a 12-byte nonce and a 16-byte tag.
    // "Revise chapter 3" has 16 bytes, so its body has 12 + 16 + 16 = 44.
    EXPECT_EQ(bodyOf(sealed).size(), static_cast<qsizetype>(12 + GetParam().size() + 16));
    EXPECT_EQ(cloud::open(key, sealed), GetParam());
    EXPECT_EQ(cloud::open(keyOf('x'), sealed), std::nullopt) << "another key opens nothing";
}

// The third text has 16 bytes but only 7 code points, with combining accents and a four-byte
// character. A length taken in characters, or a change to how accents are composed, would show up
// there.
INSTANTIATE_TEST_SUITE_P(Titles, SealOpen,
                         testing::Values(std::string(), std::string("Revise chapter 3"),
                                         std::string("\xE1\xBA\xB8\xCC\x80k\xE1\xBB\x8D\xCC\x81 "
                                                     "\xF0\x9F\x93\x9A"),
                                         std::string(500, 'a')));

// With no ciphertext the body is 12 + 16 = 28 bytes. Nine groups of three give 36 characters and
// the leftover byte gives 2, so 38 plus the prefix of 3 makes 41.
TEST(Seal, TheEmptyTextGivesFortyOneCharacters) {
    const std::string sealed = cloud::seal(keyOf('k'), "");
    EXPECT_EQ(sealed.size(), 41u);
    EXPECT_EQ(sealed.substr(0, 3), "e1:");
}

TEST(Seal, TwoSealsOfOneTitleDifferAndBothOpen) {
    const TaskKey key = keyOf('k');
    const std::string a = cloud::seal(key, "Client: Okafor");
    const std::string b = cloud::seal(key, "Client: Okafor");
    EXPECT_NE(a, b);
    // Compares the leading 12 bytes on their own, because the texts differing as a whole would not
    // show that the nonce is what changed.
    EXPECT_NE(bodyOf(a).left(12), bodyOf(b).left(12)) << "fresh nonces";
    EXPECT_EQ(cloud::open(key, a), "Client: Okafor");
    EXPECT_EQ(cloud::open(key, b), "Client: Okafor");
}

TEST(Seal, IsSealedIsCaseSensitive) {
    // Only the prefix is looked at: the bare prefix counts as sealed here, while the PrefixOnly
    // case below shows that open refuses it. A true answer is no promise that the text opens.
    EXPECT_TRUE(cloud::isSealed("e1:"));
    EXPECT_FALSE(cloud::isSealed("E1:abc"));
    EXPECT_FALSE(cloud::isSealed(" e1:abc"));
    EXPECT_FALSE(cloud::isSealed("e1"));
}

// The name becomes part of the test's name, so it must be unique and made of characters GoogleTest
// accepts. The function gets a text that opens and returns one that must not; some cases ignore
// the input and build their own.
struct DamageCase {
    const char* name;
    std::function<std::string(const std::string& sealed)> damage;
};

class DamagedText : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedText, OpensToNone) {
    const TaskKey key = keyOf('k');
    const std::string sealed = cloud::seal(key, "Exam topic: enzymes");
    // Shows first that the undamaged text opens, so that the none below can only come from the
    // damage.
    ASSERT_TRUE(cloud::open(key, sealed));
    EXPECT_EQ(cloud::open(key, GetParam().damage(sealed)), std::nullopt);
}

// A negative index counts from the end. The title used by DamagedText has 19 bytes, so the body
// has 47: index 0 is in the nonce, 12 is the first ciphertext byte and -1 becomes 46, the last tag
// byte. XOR with 1 changes the byte whatever it held, and re-encoding keeps the text well formed.
std::string flipByte(const std::string& sealed, int index) {
    QByteArray body = bodyOf(sealed);
    const qsizetype at = index >= 0 ? index : body.size() + index;
    body[at] = static_cast<char>(body[at] ^ 0x01);
    return sealedOf(body);
}

// The cases cover changed bytes, wrong lengths and wrong text forms. 27 bytes is one short of
// nonce and tag together. The 47-byte body takes 63 characters, so the stray "A" makes 64, a legal
// length for 48 bytes: counting characters cannot refuse it. A "+" belongs to the standard
// alphabet but not to the URL one, and must not be skipped or translated.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedText,
    testing::Values(
        DamageCase{"NonceChanged", [](const std::string& s) { return flipByte(s, 0); }},
        DamageCase{"CiphertextChanged", [](const std::string& s) { return flipByte(s, 12); }},
        DamageCase{"TagChanged", [](const std::string& s) { return flipByte(s, -1); }},
        DamageCase{"Truncated", [](const std::string& s) { return s.substr(0, s.size() - 4); }},
        DamageCase{"ShorterThanNonceAndTag",
                   [](const std::string&) { return sealedOf(QByteArray(27, 'a')); }},
        DamageCase{"PrefixOnly", [](const std::string&) { return std::string("e1:"); }},
        DamageCase{"OneStrayCharacterAdded", [](const std::string& s) { return s + "A"; }},
        DamageCase{"PaddedWithEquals",
                   [](const std::string& s) {
                       std::string padded = s;
                       while ((padded.size() - 3) % 4 != 0) padded += '=';
                       // With 63 characters one "=" is added above. The fallback keeps the case
                       // meaningful for a body that needs no padding, where the text would
                       // otherwise be returned unchanged.
                       return padded == s ? s + "====" : padded;
                   }},
        DamageCase{"StandardBase64Characters",
                   [](const std::string& s) { return s.substr(0, s.size() - 1) + "+"; }},
        DamageCase{"UpperCasePrefix", [](const std::string& s) { return "E" + s.substr(1); }},
        DamageCase{"NotSealed", [](const std::string&) { return std::string("plain title"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Sealing accepts these bytes and the tag matches, so the refusal comes from a check on the
// decrypted text. The second value ends in a lead byte whose continuation is missing.
TEST(Open, PlainBytesThatAreNotUtf8OpenToNone) {
    const TaskKey key = keyOf('k');
    EXPECT_EQ(cloud::open(key, cloud::seal(key, std::string("\xFF\xFE title"))), std::nullopt);
    EXPECT_EQ(cloud::open(key, cloud::seal(key, std::string("caf\xC3"))), std::nullopt);
}

TEST(Open, SpareBitsOfTheLastCharacterMustBeZero) {
    const TaskKey key = keyOf('k');
    // 12 + 1 + 16 = 29 bytes: 39 characters, the last carrying 2 spare bits.
    const std::string sealed = cloud::seal(key, "a");
    ASSERT_EQ(sealed.size(), 3u + 39u);
    // A character's position is its 6-bit value, so the order of this string matters.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const auto last = alphabet.find(sealed.back());
    std::string other = sealed;
    // 29 bytes are 232 bits and 39 characters carry 234, so flipping the lowest bit touches only a
    // spare one. "Q" (16) would become "R" (17) and a lenient decoder would give the same bytes.
    // Refusing it leaves one spelling for each sealed body.
    other.back() = alphabet[last ^ 1];
    EXPECT_EQ(cloud::open(key, other), std::nullopt);
}

// ---- Locks and keys ----

TEST(DeriveKey, IsPbkdf2HmacSha256OfTheUtf8Passphrase) {
    // 100000 is the lowest count a lock may have, which keeps the test short. The check could not
    // be opened by any key, yet a key comes back: deriveKey does not test the passphrase against
    // it.
    const TaskLock lock{100000, "AAECAwQFBgcICQoLDA0ODw", "e1:x"};
    const TaskKey key = waitTask(cloud::deriveKey("correct horse", lock));
    EXPECT_EQ(key.salt, lock.salt);
    // Fixed bytes pin the algorithm, the iteration count and the decoding of the salt. A change to
    // any of them would leave texts sealed earlier unopenable with the same passphrase.
    EXPECT_EQ(key.bytes.toHex(),
              "57f2c2f0739748d516419b062a884666323c583ea4ae165504a81f7b53c62a09");
    const TaskKey accented = waitTask(cloud::deriveKey("p\xC3\xA4ssw\xC3\xB6rd", lock));
    EXPECT_EQ(accented.bytes.toHex(),
              "b6b9a7d7879a26a7ad99c592249c145952ca50ec9fefae618844337989ef6a53");
}

TEST(DeriveKey, LeavesTheCallingThreadFreeWhileItWorks) {
    bool ticked = false;
    bool derived = false;
    // The zero timer fires only when the event loop runs. If the wait blocked the thread
    // throughout, ticked would still be false when it is checked.
    QTimer::singleShot(0, [&] { ticked = !derived; });
    const TaskLock lock{cloud::kTaskLockIterations, "AAECAwQFBgcICQoLDA0ODw", "e1:x"};
    (void)waitTask(cloud::deriveKey("passphrase", lock));
    derived = true;
    EXPECT_TRUE(ticked) << "the event loop ran while the key was derived";
}

TEST(NewLock, MakesALockThatTheSamePassphraseUnlocks) {
    const cloud::NewTaskLock made = waitTask(cloud::newLock("sea shells 42"));
    EXPECT_EQ(made.lock.iterations, 210000);
    // 16 bytes are 128 bits, which need 22 characters of 6 bits without padding.
    EXPECT_EQ(made.lock.salt.size(), 22u);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(made.lock.salt),
                                     QByteArray::Base64UrlEncoding)
                  .size(),
              16);
    EXPECT_TRUE(cloud::isSealed(made.lock.check));
    EXPECT_EQ(made.key.salt, made.lock.salt);
    EXPECT_EQ(made.key.bytes.size(), 32);
    // Comparing the dumped text also fixes the order of the members, so Json has to keep them as
    // inserted and not sorted.
    EXPECT_EQ(made.lock.toJson().dump(), R"({"kdf":"pbkdf2-sha256","iterations":210000,"salt":")" +
                                             made.lock.salt + R"(","check":")" + made.lock.check +
                                             R"("})");
    EXPECT_EQ(TaskLock::fromJson(made.lock.toJson()), made.lock);

    EXPECT_EQ(waitTask(cloud::unlock("sea shells 42", made.lock)), made.key);
    EXPECT_EQ(waitTask(cloud::unlock("sea shells 43", made.lock)), std::nullopt);
    EXPECT_EQ(waitTask(cloud::unlock("sea shells 42 ", made.lock)), std::nullopt)
        << "nothing is trimmed";

    // A fresh salt for each lock gives another key even for the same passphrase, so a key serves
    // only the lock whose salt it carries.
    const cloud::NewTaskLock other = waitTask(cloud::newLock("sea shells 42"));
    EXPECT_NE(other.lock.salt, made.lock.salt);
    EXPECT_NE(other.key.bytes, made.key.bytes);
}

// The json member is the raw text of a server's reply; usable tells whether TaskLock::fromJson has
// to accept it.
struct LockCase {
    const char* name;
    const char* json;
    bool usable;
};

class LockFromServer : public testing::TestWithParam<LockCase> {};

TEST_P(LockFromServer, IsReadOnlyWhenAKeyMayBeDerivedFromIt) {
    const Json json = Json::parse(GetParam().json);
    if (GetParam().usable) {
        EXPECT_NO_THROW(TaskLock::fromJson(json));
        return;
    }
    EXPECT_THROW(TaskLock::fromJson(json), cloud::BadReplyError);
    // Taken apart by hand, it is still refused at once: nothing is derived.
    TaskLock lock;
    // Copies only members of the right type; the rest keep TaskLock's defaults. The largest count
    // in the cases, 9e18, still fits int64_t, so the conversion is defined.
    if (json.is_object() && json.contains("iterations") && json["iterations"].is_number())
        lock.iterations = json["iterations"].get<int64_t>();
    if (json.is_object() && json.contains("salt") && json["salt"].is_string())
        lock.salt = json["salt"].get<std::string>();
    if (cloud::taskLockUsable(lock)) return;  // refused for a member of its own
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(waitTask(cloud::deriveKey("passphrase", lock)), std::invalid_argument);
    EXPECT_THROW(waitTask(cloud::unlock("passphrase", lock)), std::invalid_argument);
    // Both calls share this second. It holds only if the lock is judged before the iterations
    // start, since a count above ten million would keep the thread busy.
    EXPECT_LT(timer.elapsed(), 1000);
}

// Both limits are inclusive: 100000 and 10000000 pass, 99999 and 10000001 do not. "AAEC" decodes
// to 3 bytes, so a usable salt need not have the 16 bytes newLock makes. "AAECA" leaves one
// character over, whose 6 bits cannot fill a byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, LockFromServer,
    testing::Values(
        LockCase{
            "Usual",
            R"({"kdf":"pbkdf2-sha256","iterations":210000,"salt":"AAECAwQFBgcICQoLDA0ODw","check":"e1:x"})",
            true},
        LockCase{"LowestCount", R"({"iterations":100000,"salt":"AAEC","check":"e1:x"})", true},
        LockCase{"HighestCount", R"({"iterations":10000000,"salt":"AAEC","check":"e1:x"})", true},
        LockCase{"FractionDropped", R"({"iterations":210000.7,"salt":"AAEC","check":"e1:x"})",
                 true},
        LockCase{"TooFewIterations", R"({"iterations":99999,"salt":"AAEC","check":"e1:x"})", false},
        LockCase{"TooManyIterations", R"({"iterations":10000001,"salt":"AAEC","check":"e1:x"})",
                 false},
        LockCase{"HugeCount", R"({"iterations":9e18,"salt":"AAEC","check":"e1:x"})", false},
        LockCase{"NegativeCount", R"({"iterations":-210000,"salt":"AAEC","check":"e1:x"})", false},
        LockCase{"CountAsText", R"({"iterations":"210000","salt":"AAEC","check":"e1:x"})", false},
        LockCase{"EmptySalt", R"({"iterations":210000,"salt":"","check":"e1:x"})", false},
        LockCase{"SaltNotBase64Url", R"({"iterations":210000,"salt":"AA/C+w==","check":"e1:x"})",
                 false},
        LockCase{"SaltOfStrayLength", R"({"iterations":210000,"salt":"AAECA","check":"e1:x"})",
                 false},
        LockCase{"NoCheck", R"({"iterations":210000,"salt":"AAEC"})", false},
        LockCase{"NotAnObject", R"([210000,"AAEC","e1:x"])", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The key store ----

class MapSecrets final : public platform::SecretStore {
public:
    // An unknown key gives none, not an error, which is how a store without a saved key looks to
    // SecureTaskKeyStore.
    QCoro::Task<std::optional<std::string>> read(QString key) override {
        const auto it = values.find(key);
        std::optional<std::string> value;
        if (it != values.end()) value = it->second;
        co_return value;
    }
    // None removes the entry instead of storing a blank one; the store test counts on the map
    // being empty afterwards.
    QCoro::Task<> write(QString key, std::optional<std::string> value) override {
        if (value) {
            values[key] = *value;
        } else {
            values.erase(key);
        }
        co_return;
    }

    // Open to the tests, which read the exact stored text or plant a malformed one without going
    // through the key store.
    std::map<QString, std::string> values;
};

TEST(SecureTaskKeyStore, KeepsTheKeyInOneSecretEntry) {
    auto secrets = std::make_shared<MapSecrets>();
    cloud::SecureTaskKeyStore store(secrets);
    EXPECT_EQ(waitTask(store.read()), std::nullopt);

    TaskKey key{"AAECAwQFBgcICQoLDA0ODw",
                QByteArray::fromHex(QByteArray(
                    "57f2c2f0739748d516419b062a884666323c583ea4ae165504a81f7b53c62a09"))};
    waitTask(store.write(key));
    ASSERT_EQ(secrets->values.size(), 1u);
    // The entry is the salt, a dot and the key bytes in unpadded URL base64, 43 characters for 32
    // bytes. The dot is in neither alphabet, so the split between the parts is unambiguous.
    EXPECT_EQ(secrets->values.at("task_key"),
              "AAECAwQFBgcICQoLDA0ODw.V_LC8HOXSNUWQZsGKohGZjI8WD6krhZVBKgfe1PGKgk");
    EXPECT_EQ(waitTask(store.read()), key);

    waitTask(store.write(std::nullopt));
    EXPECT_TRUE(secrets->values.empty());
    EXPECT_EQ(waitTask(store.read()), std::nullopt);
}

class MalformedStoredKey : public testing::TestWithParam<const char*> {};

// A damaged entry has to look like no key at all and must not throw.
TEST_P(MalformedStoredKey, ReadsAsNone) {
    auto secrets = std::make_shared<MapSecrets>();
    secrets->values["task_key"] = GetParam();
    cloud::SecureTaskKeyStore store(secrets);
    EXPECT_EQ(waitTask(store.read()), std::nullopt);
}

// Among the values are a missing dot, a missing salt, a salt with a space, a foreign character and
// padding. Three have a wrong length: 42 characters give 31 bytes, 44 give 33, and 45 is no base64
// length.
INSTANTIATE_TEST_SUITE_P(Values, MalformedStoredKey,
                         testing::Values("", "AAECAwQFBgcICQoLDA0ODw",
                                         ".V_LC8HOXSNUWQZsGKohGZjI8WD6krhZVBKgfe1PGKgk",
                                         "AAEC.V_LC8HOXSNUWQZsGKohGZjI8WD6krhZVBKgfe1PGKg",
                                         "AAEC.V_LC8HOXSNUWQZsGKohGZjI8WD6krhZVBKgfe1PGKgkAA",
                                         "AAEC.V_LC8HOXSNUWQZsGKohGZjI8WD6krhZVBKgfe1PGKgkA",
                                         "AAEC.V/LC8HOXSNUWQZsGKohGZjI8WD6krhZVBKgfe1PGKgk",
                                         "AAEC.V_LC8HOXSNUWQZsGKohGZjI8WD6krhZVBKgfe1PGKgk=",
                                         "A A.V_LC8HOXSNUWQZsGKohGZjI8WD6krhZVBKgfe1PGKgk"));

}  // namespace
