#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

// The cryptography library (OpenSSL's libcrypto), loaded the first time one of its
// functions is needed instead of with the program: a start that encrypts, hashes
// and draws nothing random does not load it. Any thread may ask.
namespace quill::util {

// The functions of the library that this program calls, by their own names.
struct CryptoLibrary {
    decltype(&::RAND_bytes) RAND_bytes;
    decltype(&::OPENSSL_cleanse) OPENSSL_cleanse;
    decltype(&::OPENSSL_thread_stop) OPENSSL_thread_stop;
    decltype(&::CRYPTO_memcmp) CRYPTO_memcmp;
    decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl;
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex;
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate;
    decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex;
    decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex;
    decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate;
    decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex;
};

// The library, loaded by the first call. Throws std::runtime_error when it cannot
// be loaded or lacks one of the functions (every later call throws the same).
const CryptoLibrary& crypto();

// Whether the library has been loaded (by crypto()) in this process.
bool cryptoLoaded();

}  // namespace quill::util
