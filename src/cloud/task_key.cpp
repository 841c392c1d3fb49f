/*
 * Turns a passphrase into a 32-byte key with PBKDF2 and uses that key to seal and open short texts
 * with AES-256-GCM. newLock and unlock both go through deriveKey, which checks the lock and hands
 * the slow work to a pool thread. newLock leaves proof of the key in the lock by sealing the check
 * phrase, and unlock tests a passphrase by opening it again. Encoded input is decoded by one
 * strict function, so the lock, the stored key and sealed titles follow the same text rules. Two
 * stores keep the derived key, one in memory and one in the secret store.
 */
#include "cloud/task_key.h"

#include "cloud/api.h"
#include "cloud/api_errors.h"
#include "cloud/wire.h"
#include "platform/provider_container.h"
#include "platform/secret_store.h"
#include "util/crypto.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringDecoder>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <stdexcept>

namespace quill::cloud {

namespace {

const QString kTaskKeyEntry = QStringLiteral("task_key");
// open cuts this prefix off with a fixed count of three characters, so a prefix of another length
// needs a change there too.
constexpr const char* kSealPrefix = "e1:";
// The nonce and tag sizes fix the byte layout of sealed text; with other sizes, open could not
// read texts that are already stored.
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr int kKeyBytes = 32;

// fromBase64Url encodes its result again with these options and compares, so text written with
// other options would be refused on reading.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// unique_ptr skips the deleter for a null context, so util::crypto() is called here only after it
// has already supplied the context.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { util::crypto().EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// The check phrase that every client seals into a new lock: 21 ASCII characters,
// the same in every build, since a lock made on one device opens on another.
constexpr const char* kCheckPhrase = "quillmere-task-lock-1";
static_assert(std::char_traits<char>::length(kCheckPhrase) == 21);

// The bytes of base64url text without padding, or none. Only the one text that
// encodes the bytes is taken: padding, any other character, a stray trailing
// character and unused bits that are not zero all read as none, so a sealed text
// cannot be changed into another one that still opens.
std::optional<QByteArray> fromBase64Url(const std::string& text) {
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return std::nullopt;
    }
    // Four characters carry three bytes, a rest of two carries one and a rest of three carries
    // two. A rest of one holds just 6 bits, less than a byte, so a text of 5 characters is
    // refused.
    if (text.size() % 4 == 1) return std::nullopt;
    const QByteArray encoded = QByteArray::fromStdString(text);
    auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Encoding again catches unused bits that are set: "QQ" and "QR" both decode to the byte 0x41,
    // but that byte encodes to "QQ", so "QR" is refused. Empty text passes and gives an empty
    // array, not none, so callers that need bytes must test for that.
    if (!decoded || (*decoded).toBase64(kBase64Url) != encoded) return std::nullopt;
    return *decoded;
}

// Clears the passphrase's bytes; also when the cryptography library cannot be loaded.
void wipe(std::string& passphrase) {
    if (util::cryptoLoaded()) {
        util::crypto().OPENSSL_cleanse(passphrase.data(), passphrase.size());
        return;
    }
    // Writes through a volatile pointer count as visible effects, so the optimiser may not drop
    // them although the string is not read again.
    volatile char* at = passphrase.data();
    for (size_t i = 0; i < passphrase.size(); ++i) at[i] = 0;
}

// PBKDF2-HMAC-SHA256 of the passphrase into 32 bytes; runs on a worker thread and
// wipes its copy of the passphrase when done.
QFuture<QByteArray> derive(std::string passphrase, QByteArray salt, int iterations) {
    // The library is fetched on the calling thread, before anything is queued, so a failure to
    // load is thrown straight to the caller and no future is left waiting.
    const util::CryptoLibrary* c = nullptr;
    try {
        c = &util::crypto();
    } catch (...) {
        wipe(passphrase);
        throw;
    }
    // Shared so that the worker's lambda keeps the promise alive after this function has returned.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    QFuture<QByteArray> future = promise->future();
    // The lambda owns its passphrase and salt, so it does not depend on the caller's variables
    // while it runs; mutable lets it overwrite the passphrase.
    QThreadPool::globalInstance()->start([c, promise, passphrase = std::move(passphrase), salt,
                                          iterations]() mutable {
        QByteArray key(kKeyBytes, '\0');
        const int ok = c->PKCS5_PBKDF2_HMAC(
            passphrase.data(), static_cast<int>(passphrase.size()),
            reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
            iterations, c->EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char*>(key.data()));
        // Done before the result is looked at, so a failed derivation wipes the passphrase too.
        c->OPENSSL_cleanse(passphrase.data(), passphrase.size());
        if (ok != 1) {
            // The exception travels in the future and is thrown where the result is awaited;
            // thrown here, it would escape on the pool thread.
            promise->setException(
                std::make_exception_ptr(std::runtime_error("The key could not be derived")));
        } else {
            promise->addResult(key);
        }
        // Needed after a result and after an exception alike: without it the waiter in deriveKey
        // would not resume.
        promise->finish();
        // OpenSSL keeps per-thread state on this pool thread; free it now, since the
        // pool may keep the thread parked past the program's end.
        c->OPENSSL_thread_stop();
    });
    return future;
}

// Gives just a verdict; open returns the original bytes, not this decoded text. Stateless makes a
// sequence cut off at the end an error instead of a start kept for a next call.
bool validUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoded text must be taken: decode() alone converts nothing.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace

TaskLock TaskLock::fromJson(const Json& json) {
    if (!json.is_object()) throw BadReplyError("The task lock is not an object");
    TaskLock lock;
    lock.iterations = wire::integer(json, "iterations");
    lock.salt = wire::text(json, "salt");
    lock.check = wire::text(json, "check");
    // The check text is not examined here. One that is malformed shows up later in unlock, where
    // open gives none, the same answer as for a wrong passphrase.
    if (!taskLockUsable(lock)) throw BadReplyError("The task lock cannot be used");
    return lock;
}

Json TaskLock::toJson() const {
    return Json{
        {"kdf", "pbkdf2-sha256"}, {"iterations", iterations}, {"salt", salt}, {"check", check}};
}

bool taskLockUsable(const TaskLock& lock) {
    // Both bounds are allowed. The upper one, 10000000, fits an int, which deriveKey relies on
    // when it narrows the count.
    if (lock.iterations < kTaskLockMinIterations || lock.iterations > kTaskLockMaxIterations)
        return false;
    const auto salt = fromBase64Url(lock.salt);
    // An empty salt decodes without error, so it has to be turned away separately.
    return salt && !salt->isEmpty();
}

QCoro::Task<NewTaskLock> newLock(std::string passphrase) {
    unsigned char random[16];
    try {
        if (util::crypto().RAND_bytes(random, sizeof random) != 1)
            throw std::runtime_error("No random salt");
    } catch (...) {
        // On this path the passphrase never reaches deriveKey, which would otherwise see to the
        // wiping.
        wipe(passphrase);
        throw;
    }
    const QByteArray saltBytes(reinterpret_cast<const char*>(random), sizeof random);
    TaskLock lock;
    lock.iterations = kTaskLockIterations;
    // The 16 bytes become 22 characters. This exact text also names the lock, so it is carried on
    // as text and not encoded anew.
    lock.salt = saltBytes.toBase64(kBase64Url).toStdString();
    // The lock's check is still empty here, which is fine because the derivation uses just the
    // count and the salt. The lock is passed as a copy, so it can be completed afterwards.
    TaskKey key = co_await deriveKey(std::move(passphrase), lock);
    lock.check = seal(key, kCheckPhrase);
    co_return NewTaskLock{std::move(lock), std::move(key)};
}

QCoro::Task<TaskKey> deriveKey(std::string passphrase, TaskLock lock) {
    // Comes before the derivation because the next step dereferences the decoded salt without a
    // test of its own.
    if (!taskLockUsable(lock)) {
        wipe(passphrase);
        throw std::invalid_argument("The task lock cannot be used");
    }
    QFuture<QByteArray> deriving =
        derive(std::move(passphrase), *fromBase64Url(lock.salt), static_cast<int>(lock.iterations));
    QByteArray bytes = co_await deriving;
    // Any passphrase gives a key here; telling right from wrong is left to unlock. The salt text
    // is kept unchanged so that it compares equal to the lock's.
    co_return TaskKey{lock.salt, std::move(bytes)};
}

QCoro::Task<std::optional<TaskKey>> unlock(std::string passphrase, TaskLock lock) {
    // Taken out first, since the lock is moved into deriveKey on the next line.
    const std::string check = lock.check;
    TaskKey key = co_await deriveKey(std::move(passphrase), std::move(lock));
    const std::optional<std::string> opened = open(key, check);
    // A wrong passphrase gives another key, so the GCM tag does not match and open gives none. The
    // comparison also refuses a check that opens but holds some other text.
    if (!opened || *opened != kCheckPhrase) co_return std::nullopt;
    co_return key;
}

QCoro::Task<std::optional<TaskKey>> MemoryTaskKeyStore::read() {
    // A copy: co_return of a member would move out of it.
    std::optional<TaskKey> key = m_key;
    co_return key;
}

QCoro::Task<> MemoryTaskKeyStore::write(std::optional<TaskKey> key) {
    m_key = std::move(key);
    co_return;
}

SecureTaskKeyStore::SecureTaskKeyStore(std::shared_ptr<platform::SecretStore> secrets)
    : m_secrets(std::move(secrets)) {}

QCoro::Task<std::optional<TaskKey>> SecureTaskKeyStore::read() {
    const std::optional<std::string> stored = co_await m_secrets->read(kTaskKeyEntry);
    if (!stored) co_return std::nullopt;
    // A dot is not a base64url character, so the first one must be the separator; a second one
    // would make the key part fail to decode.
    const size_t dot = stored->find('.');
    // A dot at position 0 means an empty salt, which fromBase64Url alone would accept.
    if (dot == std::string::npos || dot == 0 || !fromBase64Url(stored->substr(0, dot)))
        co_return std::nullopt;
    const auto bytes = fromBase64Url(stored->substr(dot + 1));
    if (!bytes || bytes->size() != kKeyBytes) co_return std::nullopt;
    co_return TaskKey{stored->substr(0, dot), *bytes};
}

QCoro::Task<> SecureTaskKeyStore::write(std::optional<TaskKey> key) {
    std::optional<std::string> value;
    // The 32 key bytes take 43 characters after the dot. With no key, the value stays none and is
    // passed on as such.
    if (key) value = key->salt + "." + key->bytes.toBase64(kBase64Url).toStdString();
    co_await m_secrets->write(kTaskKeyEntry, std::move(value));
}

bool isSealed(const std::string& text) {
    // With position 0, rfind compares at the start alone and does not scan the rest. This is a
    // test of form: "e1:" by itself passes, and open then gives none for it.
    return text.rfind(kSealPrefix, 0) == 0;
}

// Lays out nonce, ciphertext and tag in one buffer, then encodes it. A 5-byte text gives 12 + 5 +
// 16 = 33 bytes, 44 characters, and 47 with the prefix.
std::string seal(const TaskKey& key, const std::string& text) {
    if (key.bytes.size() != kKeyBytes) throw std::runtime_error("The task key has the wrong size");
    const util::CryptoLibrary& c = util::crypto();
    unsigned char nonce[kNonceBytes];
    // GCM must not see the same nonce twice under one key, or its protection fails. A new nonce
    // per call also means that equal titles give different sealed texts, so sealed texts cannot be
    // compared to find equal titles.
    if (c.RAND_bytes(nonce, kNonceBytes) != 1) throw std::runtime_error("No random nonce");
    Cipher cipher(c.EVP_CIPHER_CTX_new());
    QByteArray out(kNonceBytes + static_cast<qsizetype>(text.size()) + kTagBytes, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    std::copy(nonce, nonce + kNonceBytes, bytes);
    int length = 0;
    int final = 0;
    const auto* plain = reinterpret_cast<const unsigned char*>(text.data());
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.bytes.constData());
    // The order matters: the cipher is chosen first, then the nonce length, then key and nonce are
    // set, and the tag can be read only after the final step. GCM does not pad, so the ciphertext
    // is as long as the text and the tag starts right behind it.
    if (!cipher ||
        c.EVP_EncryptInit_ex(cipher.get(), c.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        c.EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        c.EVP_EncryptInit_ex(cipher.get(), nullptr, nullptr, keyBytes, nonce) != 1 ||
        c.EVP_EncryptUpdate(cipher.get(), bytes + kNonceBytes, &length, plain,
                            static_cast<int>(text.size())) != 1 ||
        c.EVP_EncryptFinal_ex(cipher.get(), bytes + kNonceBytes + length, &final) != 1 ||
        c.EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                              bytes + kNonceBytes + text.size()) != 1) {
        throw std::runtime_error("The title could not be sealed");
    }
    return kSealPrefix + out.toBase64(kBase64Url).toStdString();
}

std::optional<std::string> open(const TaskKey& key, const std::string& text) {
    if (!isSealed(text) || key.bytes.size() != kKeyBytes) return std::nullopt;
    const auto decoded = fromBase64Url(text.substr(3));
    // Exactly 28 bytes is valid: it is a sealed empty text, and opens to an empty string rather
    // than none.
    if (!decoded || decoded->size() < kNonceBytes + kTagBytes) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(decoded->constData());
    const int cipherLength = static_cast<int>(decoded->size()) - kNonceBytes - kTagBytes;
    QByteArray plain(cipherLength, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    unsigned char tag[kTagBytes];
    // The tag is copied because the control call takes a pointer to non-const data, while the
    // decoded bytes are const.
    std::copy(bytes + kNonceBytes + cipherLength, bytes + decoded->size(), tag);
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.bytes.constData());
    // Without the cryptography library nothing opens.
    const util::CryptoLibrary* c = nullptr;
    try {
        c = &util::crypto();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    Cipher cipher(c->EVP_CIPHER_CTX_new());
    int length = 0;
    int final = 0;
    // The update step writes plain bytes before anything has been verified. The final step checks
    // the tag, which must be set before it, so the output may be used only once the whole chain
    // has succeeded.
    if (!cipher ||
        c->EVP_DecryptInit_ex(cipher.get(), c->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        c->EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        c->EVP_DecryptInit_ex(cipher.get(), nullptr, nullptr, keyBytes, bytes) != 1 ||
        c->EVP_DecryptUpdate(cipher.get(), out, &length, bytes + kNonceBytes, cipherLength) != 1 ||
        c->EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) != 1 ||
        c->EVP_DecryptFinal_ex(cipher.get(), out + length, &final) != 1) {
        return std::nullopt;
    }
    // A matching tag proves the key and the bytes, not that they are text, so this is tested
    // separately.
    if (!validUtf8(plain)) return std::nullopt;
    return plain.toStdString();
}

const platform::Provider<std::shared_ptr<TaskKeyStore>> taskKeyStoreProvider{
    [](platform::Ref&) -> std::shared_ptr<TaskKeyStore> {
        return std::make_shared<MemoryTaskKeyStore>();
    },
    {.name = "taskKeyStoreProvider"}};

platform::Override secureTaskKeyBinding() {
    // The secret store is asked for inside the factory, not when the binding is made.
    return taskKeyStoreProvider.overrideWith([](platform::Ref&) -> std::shared_ptr<TaskKeyStore> {
        return std::make_shared<SecureTaskKeyStore>(programSecretStore());
    });
}

}  // namespace quill::cloud
