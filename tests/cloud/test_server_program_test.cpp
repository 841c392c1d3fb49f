#include "cloud/api.h"

#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/wait_task.h"
#include "support/hang_guard.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace quill::cloud {
namespace {

// The test server as the program a walk starts: it names its address on its first
// line and serves the model's routes there. The walk's mailbox makes the account
// with the assistant on when asked to.
TEST(TestServerProgram, PrintsItsAddressAndServesSignInWithOrWithoutTheAssistant) {
    QProcess server;
    server.start(QStringLiteral(QUILL_API_TEST_SERVER), {});
    ASSERT_TRUE(server.waitForStarted(quill::testsupport::kHangMs));
    ASSERT_TRUE(server.waitForReadyRead(quill::testsupport::kHangMs));
    const QString base = QString::fromUtf8(server.readLine()).trimmed();
    ASSERT_TRUE(base.startsWith(QStringLiteral("http://127.0.0.1:"))) << base.toStdString();

    platform::FakeClock clock{0};
    platform::FakeTimers timers{clock};
    auto api = std::make_shared<ApiClient>(base, std::make_shared<MemoryTokenStore>(),
                                           std::make_shared<NetworkTransport>(timers));
    const auto reply = platform::waitTask(
        api->postAnonymous("/auth/email/start", Json{{"email", "ada@example.com"}}));
    EXPECT_EQ(reply, (Json{{"sent", true}}));

    const struct {
        const char* email;
        std::optional<bool> ask;
        bool on;
    } cases[] = {
        {"bo@example.com", std::nullopt, false},
        {"cy@example.com", false, false},
        {"grace@example.com", true, true},
    };
    for (const auto& c : cases) {
        Json ask{{"email", c.email}};
        if (c.ask) ask["ai"] = *c.ask;
        const std::optional<Json> mail = platform::waitTask(api->postAnonymous("/walk/mail", ask));
        ASSERT_TRUE(mail && mail->contains("token")) << c.email;
        const Json user = platform::waitTask(
            api->signIn("/auth/email/verify", Json{{"token", mail->at("token")}}));
        EXPECT_EQ(user.value("ai", Json()), Json(c.on)) << c.email;
    }
    server.kill();
    server.waitForFinished(5000);
}

}  // namespace
}  // namespace quill::cloud
