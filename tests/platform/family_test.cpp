/*
 * Exercises Family, which leads from a key to a provider, and shows that members with different
 * keys are cached, changed, listened to and disposed separately. Calling a family again with an
 * equal key reaches the same entry of a container, so the tests repeat the call in place of
 * keeping its result. Build counters and disposal lists show which members the container really
 * built or dropped.
 */
#include "platform/state.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <vector>

namespace quill::platform {
namespace {

// Starts at the number passed in, here the family key, so a member's first state tells which key
// made it.
class ScoreNotifier : public Notifier<int> {
public:
    explicit ScoreNotifier(int start) : m_start(start) {}
    void set(int v) { setState(v); }

protected:
    int build() override { return m_start; }

private:
    int m_start;
};

TEST(FamilyTest, MembersAreCreatedOnFirstUseAndLiveIndependently) {
    std::map<QString, int> builds;
    const Family<QString, Provider<QString>> upper{[&](Ref&, const QString& id) {
        ++builds[id];
        return id.toUpper();
    }};
    ProviderContainer c;
    EXPECT_FALSE(c.exists(upper(QStringLiteral("a"))));
    EXPECT_EQ(c.read(upper(QStringLiteral("a"))), QStringLiteral("A"));
    EXPECT_EQ(c.read(upper(QStringLiteral("b"))), QStringLiteral("B"));
    EXPECT_EQ(c.read(upper(QStringLiteral("a"))), QStringLiteral("A"));
    EXPECT_EQ(builds, (std::map<QString, int>{{"a", 1}, {"b", 1}}));
    // Drops the value of one member: "a" goes to 2 builds while "b" stays at 1.
    c.invalidate(upper(QStringLiteral("a")));
    EXPECT_EQ(c.read(upper(QStringLiteral("a"))), QStringLiteral("A"));
    EXPECT_EQ(builds, (std::map<QString, int>{{"a", 2}, {"b", 1}}));
}

TEST(FamilyTest, NotifierMembersKeepTheirOwnState) {
    const Family<int, NotifierProvider<ScoreNotifier>> scores{
        [](Ref&, const int& start) { return std::make_unique<ScoreNotifier>(start); }};
    ProviderContainer c;
    c.read(scores(1).notifier()).set(10);
    EXPECT_EQ(c.read(scores(1)), 10);
    EXPECT_EQ(c.read(scores(2)), 2);
    std::vector<int> seen;
    Subscription sub = c.listen(scores(2), [&](const int& v) { seen.push_back(v); });
    c.read(scores(1).notifier()).set(11);  // another member: not seen
    c.read(scores(2).notifier()).set(20);
    EXPECT_EQ(seen, (std::vector<int>{20}));
}

TEST(FamilyTest, AutoDisposedMembersGoOneByOne) {
    std::vector<int> disposed;
    const Family<int, Provider<int>> squares{
        [&](Ref& ref, const int& n) {
            // n is copied into the disposer, which runs after the builder's parameter is gone.
            ref.onDispose([&disposed, n] { disposed.push_back(n); });
            return n * n;
        },
        {.autoDispose = true}};
    ProviderContainer c;
    Subscription two = c.listen(squares(2), [](const int&) {});
    {
        Subscription three = c.listen(squares(3), [](const int&) {});
    }
    EXPECT_EQ(disposed, (std::vector<int>{3}));
    EXPECT_TRUE(c.exists(squares(2)));
    EXPECT_FALSE(c.exists(squares(3)));
    two.cancel();
    // Key 3 went when its subscription left the inner block, key 2 at cancel(), hence the order 3,
    // 2.
    EXPECT_EQ(disposed, (std::vector<int>{3, 2}));
}

TEST(FamilyTest, InvalidatingTheFamilyRebuildsEveryMember) {
    int builds = 0;
    const Family<int, Provider<int>> entries{[&](Ref&, const int& n) {
        ++builds;
        return n;
    }};
    ProviderContainer c;
    c.read(entries(1));
    c.read(entries(2));
    c.invalidate(entries);
    c.read(entries(1));
    c.read(entries(2));
    // Two builds for the first reads and two more after the family as a whole was invalidated.
    EXPECT_EQ(builds, 4);
}

TEST(FamilyTest, OverrideReplacesEveryMember) {
    const Family<int, Provider<int>> entries{[](Ref&, const int& n) { return n; }};
    ProviderContainer c({entries.overrideWith([](Ref&, const int& n) { return -n; })});
    EXPECT_EQ(c.read(entries(4)), -4);
    EXPECT_EQ(c.read(entries(5)), -5);
}

TEST(FamilyTest, MembersWatchOtherEntries) {
    const Family<int, NotifierProvider<ScoreNotifier>> scores{
        [](Ref&, const int& start) { return std::make_unique<ScoreNotifier>(start); }};
    const Family<int, Provider<int>> doubled{
        [&](Ref& ref, const int& n) { return ref.watch(scores(n)) * 2; }};
    ProviderContainer c;
    EXPECT_EQ(c.read(doubled(3)), 6);
    c.read(scores(3).notifier()).set(5);
    // doubled(3) watched scores(3), so the change to 5 makes this read compute again: 5 * 2.
    EXPECT_EQ(c.read(doubled(3)), 10);
}

// A key made of several fields, like a calendar range.
struct Range {
    int from;
    int to;
    // Gives ranges an order, by from and then by to, and equality, so two separately written {1,
    // 5} are the same key.
    auto operator<=>(const Range&) const = default;
};

TEST(FamilyTest, RecordKeys) {
    int builds = 0;
    const Family<Range, Provider<int>> span{[&](Ref&, const Range& r) {
        ++builds;
        return r.to - r.from;
    }};
    ProviderContainer c;
    EXPECT_EQ(c.read(span({1, 5})), 4);
    EXPECT_EQ(c.read(span({1, 5})), 4);
    EXPECT_EQ(c.read(span({2, 5})), 3);
    EXPECT_EQ(builds, 2);
}

}  // namespace
}  // namespace quill::platform
