#include "cloud/task_key.h"

#include "cloud/api.h"
#include "platform/provider_container.h"
#include "platform/secret_store.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QString>
#include <QStringDecoder>

#include <memory>
#include <stdexcept>

namespace quill::cloud {

namespace {

const QString kTaskKeyEntry = QStringLiteral("task_key");
constexpr const char* kSealPrefix = "e1:";
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr int kKeyBytes = 32;

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Base64url text, padding optional; none when it holds any other character.
std::optional<QByteArray> fromBase64Url(const std::string& text) {
    auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(text),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

bool validUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace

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
    const size_t dot = stored->find('.');
    if (dot == std::string::npos || dot == 0) co_return std::nullopt;
    const auto bytes = fromBase64Url(stored->substr(dot + 1));
    if (!bytes || bytes->size() != kKeyBytes) co_return std::nullopt;
    co_return TaskKey{stored->substr(0, dot), *bytes};
}

QCoro::Task<> SecureTaskKeyStore::write(std::optional<TaskKey> key) {
    std::optional<std::string> value;
    if (key) value = key->salt + "." + key->bytes.toBase64(kBase64Url).toStdString();
    co_await m_secrets->write(kTaskKeyEntry, std::move(value));
}

bool isSealed(const std::string& text) {
    return text.rfind(kSealPrefix, 0) == 0;
}

std::string seal(const TaskKey& key, const std::string& text) {
    if (key.bytes.size() != kKeyBytes) throw std::runtime_error("The task key has the wrong size");
    unsigned char nonce[kNonceBytes];
    if (RAND_bytes(nonce, kNonceBytes) != 1) throw std::runtime_error("No random nonce");
    Cipher cipher(EVP_CIPHER_CTX_new());
    QByteArray out(kNonceBytes + static_cast<qsizetype>(text.size()) + kTagBytes, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    std::copy(nonce, nonce + kNonceBytes, bytes);
    int length = 0;
    int final = 0;
    const auto* plain = reinterpret_cast<const unsigned char*>(text.data());
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.bytes.constData());
    if (!cipher ||
        EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(cipher.get(), nullptr, nullptr, keyBytes, nonce) != 1 ||
        EVP_EncryptUpdate(cipher.get(), bytes + kNonceBytes, &length, plain,
                          static_cast<int>(text.size())) != 1 ||
        EVP_EncryptFinal_ex(cipher.get(), bytes + kNonceBytes + length, &final) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            bytes + kNonceBytes + text.size()) != 1) {
        throw std::runtime_error("The title could not be sealed");
    }
    return kSealPrefix + out.toBase64(kBase64Url).toStdString();
}

std::optional<std::string> open(const TaskKey& key, const std::string& text) {
    if (!isSealed(text) || key.bytes.size() != kKeyBytes) return std::nullopt;
    const auto decoded = fromBase64Url(text.substr(3));
    if (!decoded || decoded->size() < kNonceBytes + kTagBytes) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(decoded->constData());
    const int cipherLength = static_cast<int>(decoded->size()) - kNonceBytes - kTagBytes;
    QByteArray plain(cipherLength, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    unsigned char tag[kTagBytes];
    std::copy(bytes + kNonceBytes + cipherLength, bytes + decoded->size(), tag);
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.bytes.constData());
    Cipher cipher(EVP_CIPHER_CTX_new());
    int length = 0;
    int final = 0;
    if (!cipher ||
        EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(cipher.get(), nullptr, nullptr, keyBytes, bytes) != 1 ||
        EVP_DecryptUpdate(cipher.get(), out, &length, bytes + kNonceBytes, cipherLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) != 1 ||
        EVP_DecryptFinal_ex(cipher.get(), out + length, &final) != 1) {
        return std::nullopt;
    }
    if (!validUtf8(plain)) return std::nullopt;
    return plain.toStdString();
}

const platform::Provider<std::shared_ptr<TaskKeyStore>> taskKeyStoreProvider{
    [](platform::Ref&) -> std::shared_ptr<TaskKeyStore> {
        return std::make_shared<MemoryTaskKeyStore>();
    },
    {.name = "taskKeyStoreProvider"}};

platform::Override secureTaskKeyBinding() {
    return taskKeyStoreProvider.overrideWith([](platform::Ref&) -> std::shared_ptr<TaskKeyStore> {
        return std::make_shared<SecureTaskKeyStore>(programSecretStore());
    });
}

}  // namespace quill::cloud
