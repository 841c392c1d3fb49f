#include "util/crypto.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

using quill::util::crypto;
using quill::util::cryptoLoaded;

// The library comes when first asked for, and its functions are the library's own:
// a known digest, random bytes, a comparison.
TEST(CryptoLibrary, LoadsWhenAskedAndItsFunctionsWork) {
    const auto& c = crypto();
    EXPECT_TRUE(cryptoLoaded());
    EXPECT_EQ(&crypto(), &c) << "loaded once";

    EVP_MD_CTX* context = c.EVP_MD_CTX_new();
    ASSERT_NE(context, nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ASSERT_EQ(c.EVP_DigestInit_ex(context, c.EVP_sha256(), nullptr), 1);
    ASSERT_EQ(c.EVP_DigestUpdate(context, "abc", 3), 1);
    ASSERT_EQ(c.EVP_DigestFinal_ex(context, digest, &length), 1);
    c.EVP_MD_CTX_free(context);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(digest), length).toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    unsigned char random[32] = {};
    ASSERT_EQ(c.RAND_bytes(random, sizeof random), 1);
    EXPECT_EQ(c.CRYPTO_memcmp("same", "same", 4), 0);
    EXPECT_NE(c.CRYPTO_memcmp("same", "sane", 4), 0);
}

}  // namespace
