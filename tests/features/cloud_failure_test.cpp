/*
 * Checks which text a failed cloud call gives the user. Each table row wraps one failure in an
 * exception pointer, and a single call to cloudFailureText must answer with the server's detail,
 * the keyring text or the caller's fallback.
 */
#include "features/common/cloud_failure.h"

#include "cloud/api_errors.h"
#include "l10n/l10n.h"
#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quill::features::common {
namespace {

TEST(CloudFailureTextTest, ServerDetailElseTheUnreachableText) {
    const QString unreachable = QStringLiteral("Could not reach");
    const auto texts = l10n::current();
    const struct {
        const char* what;
        // A null pointer is a valid row here. Rethrowing a null exception_ptr is undefined in C++,
        // so the function has to test for it before it looks at the type.
        std::exception_ptr error;
        QString expected;
    } cases[] = {
        {"a refusal shows its detail",
         std::make_exception_ptr(cloud::ApiException(409, QStringLiteral("Name taken"))),
         QStringLiteral("Name taken")},
        {"an empty detail stays empty",
         std::make_exception_ptr(cloud::ApiException(500, QString())), QString()},
        {"any other failure is unreachable", std::make_exception_ptr(std::runtime_error("socket")),
         unreachable},
        {"no error at all is unreachable", nullptr, unreachable},
        {"a refusing keyring says so in the given texts",
         std::make_exception_ptr(platform::SecretStoreRefused("refused")),
         texts->accountKeyringRefused()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::cloudFailureText(c.error, *texts, unreachable), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace quill::features::common
