/*
 * Checks how an AsyncNotifier's state moves between its asynchronous load and changes made by its
 * own methods. Each build takes the next entry of the shared Loads, so loads[0] belongs to the
 * first build and loads[1] to the one after an invalidate; a test settles them by hand to choose
 * the moment a load ends. The container owns the notifiers and drops one when its last
 * subscription goes.
 */
#include "platform/fake_timers.h"
#include "platform/state.h"

#include "platform/completer.h"

#include <gtest/gtest.h>

#include <QString>

#include <stdexcept>
#include <vector>

namespace quill::platform {
namespace {

using testing::Loads;

// A group loaded from a server, then renamed locally.
class GroupNotifier : public AsyncNotifier<QString> {
public:
    // Keeps a reference to the loads, which must outlive the notifier and its running coroutine.
    GroupNotifier(Loads<QString>& loads, QString id) : m_loads(loads), m_id(std::move(id)) {}
    // Replaces the state at once, without waiting for a load that may still be running.
    void rename(QString name) { setData(std::move(name)); }
    const QString& id() const { return m_id; }

protected:
    QCoro::Task<QString> build() override { return loadNamed(m_loads.next(), m_id); }

private:
    // Reads a member after the wait, as real loads do.
    QCoro::Task<QString> loadNamed(QCoro::Task<QString> reply, QString prefix) {
        // For the id "g1" and the reply "body" the result is "g1:body:g1". The first part is the
        // coroutine's own copy; the last is read from the object after the wait, so it needs the
        // notifier to be alive still.
        QString body = co_await std::move(reply);
        co_return prefix + ":" + body + ":" + m_id;
    }
    Loads<QString>& m_loads;
    QString m_id;
};

struct AsyncNotifierFixture : ::testing::Test {
    // The order matters: timers is built on clock, and groups uses loads, so each must be declared
    // after what it refers to.
    FakeClock clock{0};
    FakeTimers timers{clock};
    Loads<QString> loads;
    // Retries are off, so a failed load stays visible as an error and takes no further entry from
    // loads.
    Family<QString, AsyncNotifierProvider<GroupNotifier>> groups{
        [this](Ref&, const QString& id) { return std::make_unique<GroupNotifier>(loads, id); },
        {.autoDispose = true, .retry = RetryPolicy::none()}};
};

TEST_F(AsyncNotifierFixture, LoadsThenMethodsReplaceTheState) {
    ProviderContainer c({}, &timers);
    std::vector<QString> seen;
    Subscription sub = c.listen(groups("g1"), [&](const AsyncValue<QString>& v) {
        seen.push_back(v.isLoading() ? QStringLiteral("loading") : v.value());
    });
    EXPECT_TRUE(c.read(groups("g1")).isLoading());
    loads[0].complete(QStringLiteral("body"));
    c.read(groups("g1").notifier()).rename(QStringLiteral("renamed"));
    // The list holds no "loading": listening does not report the state that is already there, only
    // the changes after it.
    EXPECT_EQ(seen, (std::vector<QString>{"g1:body:g1", "renamed"}));
}

TEST_F(AsyncNotifierFixture, AStateSetWhileLoadingWins) {
    ProviderContainer c({}, &timers);
    Subscription sub = c.listen(groups("g1"), [](const AsyncValue<QString>&) {});
    c.read(groups("g1").notifier()).rename(QStringLiteral("mine"));
    loads[0].complete(QStringLiteral("late"));
    EXPECT_EQ(c.read(groups("g1")).value(), QStringLiteral("mine"));
}

TEST_F(AsyncNotifierFixture, InvalidateReloadsKeepingTheValue) {
    ProviderContainer c({}, &timers);
    Subscription sub = c.listen(groups("g1"), [](const AsyncValue<QString>&) {});
    loads[0].complete(QStringLiteral("a"));
    c.invalidate(groups("g1"));
    EXPECT_TRUE(c.read(groups("g1")).isReloading());
    // The second load fails, yet the error state still carries the value of the first.
    loads[1].fail(std::make_exception_ptr(std::runtime_error("404")));
    const AsyncValue<QString> v = c.read(groups("g1"));
    EXPECT_TRUE(v.hasError());
    EXPECT_EQ(*v.valueOrNull(), QStringLiteral("g1:a:g1"));
}

TEST_F(AsyncNotifierFixture, DisposedDuringALoadKeepsTheObjectUntilTheLoadEnds) {
    ProviderContainer c({}, &timers);
    {
        Subscription sub = c.listen(groups("g2"), [](const AsyncValue<QString>&) {});
    }
    EXPECT_FALSE(c.exists(groups("g2")));
    // The load's coroutine reads its notifier's members after the wait: the object
    // must still be there, and the result must go nowhere.
    loads[0].complete(QStringLiteral("late"));
    EXPECT_FALSE(c.exists(groups("g2")));
}

}  // namespace
}  // namespace quill::platform
