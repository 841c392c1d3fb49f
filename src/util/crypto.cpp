/*
 * Opens libcrypto with dlopen and hands out its functions as a table of pointers. The first call
 * of crypto() runs load(), which looks up each entry by name; the once_flag then keeps either the
 * filled table or the text of the failure for later calls. cryptoLoaded() reads an atomic flag, so
 * asking does not itself start a load.
 */
#include "util/crypto.h"

#include <openssl/opensslv.h>

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

namespace quill::util {

namespace {

// The library of the major version the program was built against.
const std::string& libraryName() {
    // Headers of major version 3 give "libcrypto.so.3", so the pointer types taken from them fit
    // the library that is opened.
    static const std::string name = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
    return name;
}

std::atomic<bool> g_loaded{false};

template <class Function>
void resolve(void* library, Function& out, const char* name) {
    // dlsym checks no types: the cast trusts the field's type, which comes from the OpenSSL
    // header.
    out = reinterpret_cast<Function>(::dlsym(library, name));
    if (out == nullptr) {
        throw std::runtime_error("The cryptography library " + libraryName() + " has no " + name);
    }
}

CryptoLibrary load() {
    // Kept for the life of the process.
    void* library = ::dlopen(libraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror() may return null, and then the library's name stands in for the message.
        const char* error = ::dlerror();
        throw std::runtime_error("The cryptography library cannot be loaded: " +
                                 std::string(error ? error : libraryName()));
    }
    CryptoLibrary c{};
// One name serves as both field and symbol. A field added to CryptoLibrary needs a line here too,
// or it stays null.
#define QUILL_CRYPTO_RESOLVE(name) resolve(library, c.name, #name)
    QUILL_CRYPTO_RESOLVE(RAND_bytes);
    QUILL_CRYPTO_RESOLVE(OPENSSL_cleanse);
    QUILL_CRYPTO_RESOLVE(OPENSSL_thread_stop);
    QUILL_CRYPTO_RESOLVE(CRYPTO_memcmp);
    QUILL_CRYPTO_RESOLVE(PKCS5_PBKDF2_HMAC);
    QUILL_CRYPTO_RESOLVE(EVP_sha256);
    QUILL_CRYPTO_RESOLVE(EVP_aes_256_gcm);
    QUILL_CRYPTO_RESOLVE(EVP_MD_CTX_new);
    QUILL_CRYPTO_RESOLVE(EVP_MD_CTX_free);
    QUILL_CRYPTO_RESOLVE(EVP_DigestInit_ex);
    QUILL_CRYPTO_RESOLVE(EVP_DigestUpdate);
    QUILL_CRYPTO_RESOLVE(EVP_DigestFinal_ex);
    QUILL_CRYPTO_RESOLVE(EVP_CIPHER_CTX_new);
    QUILL_CRYPTO_RESOLVE(EVP_CIPHER_CTX_free);
    QUILL_CRYPTO_RESOLVE(EVP_CIPHER_CTX_ctrl);
    QUILL_CRYPTO_RESOLVE(EVP_EncryptInit_ex);
    QUILL_CRYPTO_RESOLVE(EVP_EncryptUpdate);
    QUILL_CRYPTO_RESOLVE(EVP_EncryptFinal_ex);
    QUILL_CRYPTO_RESOLVE(EVP_DecryptInit_ex);
    QUILL_CRYPTO_RESOLVE(EVP_DecryptUpdate);
    QUILL_CRYPTO_RESOLVE(EVP_DecryptFinal_ex);
#undef QUILL_CRYPTO_RESOLVE
    return c;
}

}  // namespace

const CryptoLibrary& crypto() {
    // A failed load is not tried again: the same failure is told each time.
    static CryptoLibrary library{};
    static std::string failure;
    static std::once_flag once;
    // The exception is caught inside the lambda because call_once leaves its flag unset when the
    // callable throws, and the next call would load again.
    std::call_once(once, [] {
        try {
            library = load();
            g_loaded = true;
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    if (!failure.empty()) throw std::runtime_error(failure);
    return library;
}

bool cryptoLoaded() {
    return g_loaded;
}

}  // namespace quill::util
