/*
 * Tests how NotificationService plans, shows, replaces and cancels notifications on a bus, and how
 * DBusNotificationBus answers without a connection. The service works with ids chosen by the
 * caller, while the bus answers a post with an id of its own; closing and responses depend on the
 * link between the two. FakeNotificationBus keeps posts on a pretend screen, and SlowBus withholds
 * its answers so that a test can act in between. Planned times are compared with a fake clock that
 * starts at 1000.
 */
#include "platform/notification_service.h"
#include "platform/fake_notification_bus.h"
#include "platform/fake_timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace quill::platform;

namespace {

// A bus that holds every notify until the test answers it.
class SlowBus final : public NotificationBus {
public:
    // Keeps the post and its callback at the same index, so answers[i] replies to asked[i].
    void notify(const BusNotification& n, QObject*,
                std::function<void(std::optional<uint32_t>)> done) override {
        asked.push_back(n);
        answers.push_back(std::move(done));
    }
    void close(uint32_t id) override { closed.push_back(id); }
    void identify(QObject*, std::function<void(QString)> done) override { done(QString()); }
    std::vector<BusNotification> asked;
    std::vector<std::function<void(std::optional<uint32_t>)>> answers;
    std::vector<uint32_t> closed;
};

NotificationContent content(const char* title, std::optional<QString> payload = std::nullopt) {
    NotificationContent c;
    c.title = title;
    c.payload = std::move(payload);
    return c;
}

class NotificationServiceTest : public testing::Test {
protected:
    FakeClock clock{1000};
    FakeTimers timers{clock};
};

TEST_F(NotificationServiceTest, ShowsPlannedNotificationsAtTheirTimeWithOneTimer) {
    FakeNotificationBus bus;
    NotificationService service(bus, timers, clock);
    service.schedule(2, 1030, content("B"));
    service.schedule(1, 1010, content("A", "p"));
    service.schedule(3, 990, content("Late"));
    // Three plans share one timer, so it has to be set again when a plan is shown or cancelled.
    EXPECT_EQ(timers.pending(), 1);
    // The list is ordered by id and not by time, and 3 still counts as pending although its time
    // has passed, since the timer has not run.
    EXPECT_EQ(service.pending(),
              (std::vector<PendingNotification>{{1, QString("p"), QString("A")},
                                                {2, std::nullopt, QString("B")},
                                                {3, std::nullopt, QString("Late")}}));
    timers.advance(0);  // a time already passed shows at once
    EXPECT_EQ(service.shown(), (std::vector<int>{3}));
    timers.advance(10);
    EXPECT_EQ(service.shown(), (std::vector<int>{1, 3}));
    service.cancel(2);
    // Goes past 1030, where 2 would have been shown had it not been cancelled.
    timers.advance(100);
    EXPECT_EQ(service.shown(), (std::vector<int>{1, 3}));
    EXPECT_EQ(timers.pending(), 0);
    EXPECT_EQ(bus.onScreen.size(), 2u);
}

TEST_F(NotificationServiceTest, ResponsesOnlyForItsOwnNotifications) {
    FakeNotificationBus bus;
    NotificationService service(bus, timers, clock);
    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> heard;
    service.setResponseHandler(
        [&](const NotificationResponse& r) { heard.emplace_back(r.actionId, r.payload); });
    service.show(7, content("Mine", "run:0"));
    const uint32_t mine = bus.idOf("Mine");
    // A click on the notification itself arrives as "default" and is reported with no action id; a
    // button such as "skip" keeps its key.
    bus.invoke(mine, "default");
    bus.invoke(mine, "skip");
    // An id this service did not post adds nothing to heard.
    bus.invoke(mine + 100, "skip");
    EXPECT_EQ(heard, (std::vector<std::pair<std::optional<QString>, std::optional<QString>>>{
                         {std::nullopt, QString("run:0")}, {QString("skip"), QString("run:0")}}));
    // Dismissed on the desktop: no longer shown, and no longer answered for.
    bus.close(mine);
    EXPECT_TRUE(service.shown().empty());
    bus.invoke(mine, "skip");
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(NotificationServiceTest, ShowingAnIdAgainReplacesItsNotification) {
    FakeNotificationBus bus;
    NotificationService service(bus, timers, clock);
    service.show(7, content("First"));
    service.show(7, content("Second"));
    ASSERT_EQ(bus.onScreen.size(), 1u);
    EXPECT_EQ(bus.onScreen.begin()->second.summary, "Second");
}

TEST_F(NotificationServiceTest, ANotificationCancelledOnItsWayIsClosedWhenItArrives) {
    SlowBus bus;
    NotificationService service(bus, timers, clock);
    service.show(7, content("Soon gone"));
    // The bus has not given an id yet, so there is nothing to close; the service must remember the
    // cancel until the answer 42 arrives and then close that.
    service.cancel(7);
    ASSERT_EQ(bus.answers.size(), 1u);
    bus.answers[0](42);
    EXPECT_EQ(bus.closed, (std::vector<uint32_t>{42}));
    EXPECT_TRUE(service.shown().empty());

    // No service: the post is dropped without a trace.
    service.show(8, content("Nowhere"));
    bus.answers[1](std::nullopt);
    EXPECT_TRUE(service.shown().empty());
}

TEST_F(NotificationServiceTest, ContentBecomesTheBusForm) {
    FakeNotificationBus bus;
    NotificationService service(bus, timers, clock);
    NotificationContent c = content("T", "p");
    c.body = "B";
    c.actions = {{"pause", "Pause"}};
    c.silent = true;
    c.timeout = 30;
    c.category = "focus";
    service.show(1, c);
    const BusNotification& n = bus.onScreen.begin()->second;
    EXPECT_EQ(n.summary, "T");
    EXPECT_EQ(n.body, "B");
    // The list alternates keys and labels. The service puts "default" with an empty label in
    // front, so that a click on the body comes back as that action.
    EXPECT_EQ(n.actions, (QStringList{"default", "", "pause", "Pause"}));
    EXPECT_TRUE(n.hints.value("suppress-sound").toBool());
    EXPECT_EQ(n.expireTimeoutMs, 30000);
    EXPECT_FALSE(service.launchResponse().has_value());
}

TEST_F(NotificationServiceTest, LongTimeOutsAreClampedToThirtyTwoBits) {
    const struct {
        const char* name;
        double seconds;
        int32_t ms;
    } cases[] = {
        {"a day", 86400, 86'400'000},
        {"just under the limit", 2147483.0, 2'147'483'000},
        {"thirty days", 30 * 86400.0, INT32_MAX},
        {"an absurd period", 1e13, INT32_MAX},
        // 0 would mean "never expires": a tiny time-out stays the shortest one.
        {"a tenth of a millisecond", 0.0001, 1},
    };
    // A new bus per case means begin() can point only at this case's post. Thirty days are
    // 2,592,000,000 ms, more than INT32_MAX (2,147,483,647), while 2,147,483 s still fits with 647
    // ms to spare.
    for (const auto& c : cases) {
        FakeNotificationBus bus;
        NotificationService service(bus, timers, clock);
        NotificationContent n = content("T", "p");
        n.timeout = c.seconds;
        n.stays = true;  // a time-out of its own wins
        service.show(1, n);
        EXPECT_EQ(bus.onScreen.begin()->second.expireTimeoutMs, c.ms) << c.name;
    }
}

TEST_F(NotificationServiceTest, WithoutATimeOutTheDesktopDecidesUnlessItStays) {
    for (const bool stays : {false, true}) {
        FakeNotificationBus bus;
        NotificationService service(bus, timers, clock);
        NotificationContent n = content("T", "p");
        n.stays = stays;
        service.show(1, n);
        // With no time-out set, 0 asks the desktop to keep the notification until it is closed,
        // and -1 leaves the duration to the desktop.
        EXPECT_EQ(bus.onScreen.begin()->second.expireTimeoutMs, stays ? 0 : -1);
    }
}

}  // namespace

#include "platform/dbus_notification_bus.h"
#include "support/hang_guard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

namespace {

TEST(DBusNotificationBusTest, WithoutABusEveryPostReportsNothing) {
    // A connection that was never made: no bus, so no notification service.
    quill::platform::DBusNotificationBus bus(QDBusConnection(QStringLiteral("quill-no-bus")));
    bool answered = false;
    // Starts with a value so that the empty result at the end can only come from the callback.
    std::optional<uint32_t> id = 7;
    QObject context;
    bus.notify(quill::platform::BusNotification{}, &context, [&](std::optional<uint32_t> got) {
        answered = true;
        id = got;
    });
    QElapsedTimer timer;
    timer.start();
    // The answer may come through the event loop, so it is turned until then, with a limit so that
    // a missing answer fails the test and does not hang it.
    while (!answered && timer.elapsed() < quill::testsupport::kHangMs)
        QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(id.has_value());
    bus.close(1);  // ignored
}

}  // namespace
