// Study rooms in the whole program, signed in against the test server, with a
// second member that the test moves in and out of the room: what the together tab
// counts follows the room once the user comes back from the room's screen.

#include "app/walk_fixture.h"

#include "api_server/test_api_server.h"
#include "cloud/account_notifier.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/token_store.h"
#include "features/rooms/room_screen.h"
#include "features/together/rooms_calendar.h"
#include "ui/label.h"

#include <gtest/gtest.h>

namespace quill::app {
namespace {

constexpr const char* kEmail = "ada@example.com";
constexpr const char* kDoc =
    R"({"format":"seq/1","name":"Hour","sequence":[{"kind":"focus","duration":"PT60M"}]})";

class RoomsWalk : public WalkFixture {
protected:
    RoomsWalk() {
        auto& user = server.model().account(kEmail).user;
        user["ageBand"] = "18-plus";
        user["displayName"] = "Ada";
        server.model().account("bo@example.com").user["displayName"] = "Bo";
        extraOverrides.push_back(cloud::apiProvider.overrideWithValue(api));
    }
    void signIn() {
        const std::string token = server.model().issueEmailToken(kEmail);
        wait(container()
                 .read(cloud::accountProvider.notifier())
                 .verifyEmail(QString::fromStdString(token)));
        featuretest::settle();
    }
    // Whether `where` shows a text that reads `text`.
    static bool shows(const QWidget* where, const QString& text) {
        for (const ui::KitLabel* label : where->findChildren<ui::KitLabel*>())
            if (label->isVisibleTo(where) && label->text() == text) return true;
        return false;
    }
    features::together::RoomsCalendar* calendar() {
        features::together::RoomsCalendar* found = nullptr;
        spin([&] {
            found = page()->findChild<features::together::RoomsCalendar*>();
            return found != nullptr;
        });
        return found;
    }

    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
};

// The other member leaves while the user is in the room, opened by its link rather
// than from the calendar: the room's check-in shows it on the room's screen, and
// back on the together tab the waiting room counts one here, not two.
TEST_F(RoomsWalk, BackFromARoomOpenedByItsLinkTheTogetherTabCountsWhoIsThere) {
    startApp(true);
    signIn();
    auto& rooms = server.model().rooms();
    const std::string ada = server.model().account(kEmail).id;
    const std::string bo = server.model().account("bo@example.com").id;
    const std::string code = rooms.make(ada, "Maths", apitest::RoomsModel::Json::parse(kDoc));
    ASSERT_EQ(rooms.join(code, bo), apitest::RoomsModel::JoinResult::joined);

    app->router().go(QStringLiteral("/together"));
    featuretest::settle();
    features::together::RoomsCalendar* together = calendar();
    ASSERT_NE(together, nullptr);
    ASSERT_TRUE(spin([&] { return shows(together, QStringLiteral("2 here")); }));

    // The room's link, as the program opens it: its screen on top of the tab.
    app->router().push(QStringLiteral("/room/") + QString::fromStdString(code));
    auto* room = screen<features::rooms::RoomScreen>();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(spin([&] { return shows(room, QStringLiteral("2 here")); }));
    ASSERT_TRUE(rooms.leave(code, bo));
    tick(20);  // the room's check-in
    ASSERT_TRUE(spin([&] { return shows(room, QStringLiteral("1 here")); }));

    app->router().pop();
    featuretest::settle();
    ASSERT_EQ(page()->findChild<features::together::RoomsCalendar*>(), together);
    EXPECT_TRUE(spin([&] { return shows(together, QStringLiteral("1 here")); }));
    EXPECT_FALSE(shows(together, QStringLiteral("2 here")));
}

}  // namespace
}  // namespace quill::app
