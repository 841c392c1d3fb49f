/*
 * Hashes a stream of byte chunks with OpenSSL's EVP functions, reached through util::crypto(). The
 * constructor starts one digest context, add feeds it and close finishes it; an EVP call that does
 * not return 1 becomes a std::runtime_error.
 */
#include "run/sha256_stream.h"

#include "util/crypto.h"

#include <stdexcept>

namespace quill::run {

struct Sha256Stream::Context {
    // Declared before `ctx`, whose initializer calls through it; members are initialized in
    // declaration order.
    const util::CryptoLibrary& c = util::crypto();
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { util::crypto().EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx{c.EVP_MD_CTX_new()};
};

Sha256Stream::Sha256Stream() : m_context(std::make_unique<Context>()) {
    const util::CryptoLibrary& c = m_context->c;
    if (!m_context->ctx ||
        c.EVP_DigestInit_ex(m_context->ctx.get(), c.EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::add(QByteArrayView chunk) {
    if (chunk.isEmpty()) return;
    if (m_context->c.EVP_DigestUpdate(m_context->ctx.get(), chunk.data(),
                                      static_cast<size_t>(chunk.size())) != 1) {
        throw std::runtime_error("SHA-256 update failed");
    }
}

QString Sha256Stream::close() {
    // Sized for the largest EVP digest; `length` then receives the real 32 bytes, which toHex
    // turns into 64 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (m_context->c.EVP_DigestFinal_ex(m_context->ctx.get(), digest, &length) != 1) {
        throw std::runtime_error("SHA-256 final failed");
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

}  // namespace quill::run
