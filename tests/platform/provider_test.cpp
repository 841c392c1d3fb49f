/*
 * Pins down how a ProviderContainer builds, caches, notifies and disposes entries. Provider
 * constants hold no values; a container builds an entry on first use, and watch() inside a builder
 * ties it to its sources, so that a change there makes it stale. With a listener the recomputation
 * happens at once, without one it waits for the next read. The tests count builds, callbacks and
 * disposers to show this, then cover overrides, errors, cycles, auto-disposal, handles that
 * outlive a container, and callbacks that change or destroy what is calling them.
 */
#include "platform/state.h"

#include "platform/counter.h"
#include "platform/weak_container.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quill::platform {
namespace {

using CounterNotifier = testing::Counter;

// Shared by tests throughout the file; its value lives in the container, so a new container starts
// at 0 again.
const NotifierProvider<CounterNotifier> counterProvider{{.name = "counter"}};

TEST(ProviderTest, ReadComputesOnceAndCaches) {
    int builds = 0;
    const Provider<int> counted{[&](Ref&) { return ++builds; }};
    ProviderContainer c;
    EXPECT_EQ(c.read(counted), 1);
    // The builder returns its own run count, so a second run would show as 2.
    EXPECT_EQ(c.read(counted), 1);
    EXPECT_EQ(builds, 1);
}

TEST(ProviderTest, EachContainerHasItsOwnValues) {
    ProviderContainer a;
    ProviderContainer b;
    a.read(counterProvider.notifier()).set(5);
    EXPECT_EQ(a.read(counterProvider), 5);
    EXPECT_EQ(b.read(counterProvider), 0);
}

TEST(ProviderTest, WatcherRecomputesWhenItsSourceChanges) {
    int builds = 0;
    const Provider<int> doubled{[&](Ref& ref) {
        ++builds;
        return ref.watch(counterProvider) * 2;
    }};
    ProviderContainer c;
    EXPECT_EQ(c.read(doubled), 0);
    c.read(counterProvider.notifier()).set(21);
    EXPECT_EQ(c.read(doubled), 42);
    EXPECT_EQ(builds, 2);
    // Lazily: without a listener nothing recomputes until the next read.
    c.read(counterProvider.notifier()).set(1);
    c.read(counterProvider.notifier()).set(2);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(c.read(doubled), 4);
    // The sets to 1 and 2 cost one build between them, and it sees the last value: 2 * 2 = 4.
    EXPECT_EQ(builds, 3);
}

TEST(ProviderTest, ReadDoesNotCreateADependency) {
    int builds = 0;
    const Provider<int> reader{[&](Ref& ref) {
        ++builds;
        return ref.read(counterProvider);
    }};
    ProviderContainer c;
    EXPECT_EQ(c.read(reader), 0);
    c.read(counterProvider.notifier()).set(3);
    // ref.read() took 0 at build time without a link to the counter, so the cached 0 stays
    // although the counter is now 3.
    EXPECT_EQ(c.read(reader), 0);
    EXPECT_EQ(builds, 1);
}

TEST(ProviderTest, ListenGetsPreviousAndNextOnEveryRealChange) {
    ProviderContainer c;
    std::vector<std::pair<int, int>> calls;  // (previous or -1, next)
    // previous is a pointer so that the callback can be told there is none; this lambda writes -1
    // in that case.
    Subscription sub = c.listen(counterProvider, [&](const int* previous, const int& next) {
        calls.emplace_back(previous ? *previous : -1, next);
    });
    auto& counter = c.read(counterProvider.notifier());
    counter.set(1);
    counter.set(1);  // equal: nobody is told
    counter.set(2);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
}

TEST(ProviderTest, ListenCanFireImmediately) {
    ProviderContainer c;
    std::vector<int> seen;
    Subscription sub = c.listen(counterProvider, [&](const int& next) { seen.push_back(next); },
                                {.fireImmediately = true});
    c.read(counterProvider.notifier()).set(7);
    // 0 comes from the immediate call during listen(), 7 from the change.
    EXPECT_EQ(seen, (std::vector<int>{0, 7}));
}

TEST(ProviderTest, EqualRecomputationNotifiesNobody) {
    int parityBuilds = 0;
    const Provider<bool> isEven{[&](Ref& ref) {
        ++parityBuilds;
        return ref.watch(counterProvider) % 2 == 0;
    }};
    int labelBuilds = 0;
    const Provider<QString> label{[&](Ref& ref) {
        ++labelBuilds;
        return ref.watch(isEven) ? QStringLiteral("even") : QStringLiteral("odd");
    }};
    ProviderContainer c;
    int calls = 0;
    // Listening to label builds the chain label, isEven, counter, which is why the counts below
    // start from 1.
    Subscription sub = c.listen(label, [&](const QString&) { ++calls; });
    auto& counter = c.read(counterProvider.notifier());
    counter.set(2);  // still even: isEven recomputes, label does not
    EXPECT_EQ(parityBuilds, 2);
    EXPECT_EQ(labelBuilds, 1);
    EXPECT_EQ(calls, 0);
    counter.set(3);
    EXPECT_EQ(labelBuilds, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.read(label), QStringLiteral("odd"));
}

TEST(ProviderTest, DiamondComputesEachEntryOncePerChange) {
    std::vector<std::string> order;
    const Provider<int> left{[&](Ref& ref) {
        order.push_back("left");
        return ref.watch(counterProvider) + 1;
    }};
    const Provider<int> right{[&](Ref& ref) {
        order.push_back("right");
        return ref.watch(counterProvider) + 2;
    }};
    const Provider<int> bottom{[&](Ref& ref) {
        order.push_back("bottom");
        return ref.watch(left) + ref.watch(right);
    }};
    ProviderContainer c;
    std::vector<int> seen;
    Subscription sub = c.listen(bottom, [&](const int& v) { seen.push_back(v); });
    // Drops the first builds made by listen(), leaving the ones caused by the change.
    order.clear();
    c.read(counterProvider.notifier()).set(10);
    // Sorted because left and right may run in either order; what matters is that no name appears
    // twice.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"bottom", "left", "right"}));
    // (10 + 1) + (10 + 2) is 23; a notification sent with one side still stale would have recorded
    // 13.
    EXPECT_EQ(seen, (std::vector<int>{23}));  // computed from both fresh sides
}

TEST(ProviderTest, DependenciesFollowTheLatestBuild) {
    const NotifierProvider<CounterNotifier> switchProvider{{.name = "switch"}};
    int builds = 0;
    const Provider<int> chooser{[&](Ref& ref) {
        ++builds;
        // While the switch is 0 the counter is not read at all, so the first build has the switch
        // as its sole dependency.
        return ref.watch(switchProvider) == 0 ? 0 : ref.watch(counterProvider);
    }};
    ProviderContainer c;
    Subscription sub = c.listen(chooser, [](const int&) {});
    c.read(counterProvider.notifier()).set(5);  // not watched yet
    EXPECT_EQ(builds, 1);
    c.read(switchProvider.notifier()).set(1);
    EXPECT_EQ(c.read(chooser), 5);
    c.read(counterProvider.notifier()).set(6);  // watched now
    EXPECT_EQ(c.read(chooser), 6);
    // The first build, the switch to 1 and the counter's 6; the 5 set earlier caused none.
    EXPECT_EQ(builds, 3);
}

TEST(ProviderTest, OverridesReplaceEntries) {
    // Has no value of its own: a container without an override throws with this text when the
    // entry is needed.
    const Provider<QString> serviceProvider =
        Provider<QString>::mustOverride("Override in main()", {.name = "service"});
    const Provider<QString> greeting{
        [&](Ref& ref) { return QStringLiteral("hello ") + ref.watch(serviceProvider); }};
    {
        ProviderContainer plain;
        try {
            // The error passes through greeting's builder, which needs the service, and reaches
            // the reader with its type intact.
            plain.read(greeting);
            FAIL() << "expected MissingOverrideError";
        } catch (const MissingOverrideError& e) {
            EXPECT_STREQ(e.what(), "Override in main()");
        }
    }
    ProviderContainer byValue({serviceProvider.overrideWithValue(QStringLiteral("db"))});
    EXPECT_EQ(byValue.read(greeting), QStringLiteral("hello db"));
    ProviderContainer byBuilder(
        {greeting.overrideWith([](Ref&) { return QStringLiteral("fake"); })});
    // The replacing builder does not watch serviceProvider, so the missing override of that entry
    // does not matter here.
    EXPECT_EQ(byBuilder.read(greeting), QStringLiteral("fake"));
}

class NamedNotifier : public Notifier<QString> {
public:
    explicit NamedNotifier(QString first) : m_first(std::move(first)) {}
    void rename(QString name) { setState(std::move(name)); }

protected:
    QString build() override { return m_first; }

private:
    QString m_first;
};

TEST(ProviderTest, NotifierOverrideAndFactory) {
    const NotifierProvider<NamedNotifier> nameProvider{
        [](Ref&) { return std::make_unique<NamedNotifier>(QStringLiteral("real")); }};
    ProviderContainer real;
    EXPECT_EQ(real.read(nameProvider), QStringLiteral("real"));
    ProviderContainer fake(
        {nameProvider.overrideWith([](Ref&) { return std::make_unique<NamedNotifier>("fake"); })});
    EXPECT_EQ(fake.read(nameProvider), QStringLiteral("fake"));
    fake.read(nameProvider.notifier()).rename(QStringLiteral("renamed"));
    EXPECT_EQ(fake.read(nameProvider), QStringLiteral("renamed"));
}

// A notifier whose first state comes from another entry, like settings built
// from the settings read at start.
class SeededNotifier : public Notifier<int> {
public:
    void set(int v) { setState(v); }

protected:
    // Watching inside build() ties the notifier to the counter: a change there runs build() again
    // and replaces a state that was set by hand.
    int build() override { return ref().watch(counterProvider) * 100; }
};

TEST(ProviderTest, NotifierRebuildsWhenWhatItWatchedChanges) {
    const NotifierProvider<SeededNotifier> seeded;
    ProviderContainer c;
    auto& notifier = c.read(seeded.notifier());
    notifier.set(5);
    EXPECT_EQ(c.read(seeded), 5);
    c.read(counterProvider.notifier()).set(2);
    EXPECT_EQ(c.read(seeded), 200);
    EXPECT_EQ(&c.read(seeded.notifier()), &notifier);  // the same object
}

TEST(ProviderTest, WatchingTheNotifierObjectDoesNotRebuildOnNewStates) {
    int builds = 0;
    const Provider<int> holder{[&](Ref& ref) {
        ++builds;
        // Watches the object and not its state. The object stays the same when set() changes the
        // state, so holder has no reason to rebuild.
        ref.watch(counterProvider.notifier());
        return 0;
    }};
    ProviderContainer c;
    Subscription sub = c.listen(holder, [](const int&) {});
    c.read(counterProvider.notifier()).set(9);
    EXPECT_EQ(builds, 1);
}

TEST(ProviderTest, BuilderErrorsAreRethrownUntilRebuilt) {
    const NotifierProvider<CounterNotifier> input;
    const Provider<int> checked{[&](Ref& ref) {
        const int v = ref.watch(input);
        if (v < 0) throw std::invalid_argument("negative");
        return v;
    }};
    ProviderContainer c;
    std::vector<QString> errors;
    std::vector<int> values;
    // Without fireImmediately the first value 0 is not reported, so values starts with the 4 after
    // the recovery. Failed builds go to onError.
    Subscription sub =
        c.listen(checked, [&](const int& v) { values.push_back(v); },
                 {.onError = [&](std::exception_ptr e) { errors.push_back(describeError(e)); }});
    c.read(input.notifier()).set(-1);
    // The stored exception is thrown again with its own type, here outside the build that raised
    // it.
    EXPECT_THROW(c.read(checked), std::invalid_argument);
    EXPECT_EQ(errors, (std::vector<QString>{QStringLiteral("negative")}));
    c.read(input.notifier()).set(4);
    EXPECT_EQ(c.read(checked), 4);
    EXPECT_EQ(values, (std::vector<int>{4}));
}

// Entries that watch each other in a circle.
extern const Provider<int> cycleA;
// Both names are declared first because each builder mentions the other; without extern this line
// would define the object. The builders run at read time, when both objects exist.
extern const Provider<int> cycleB;
const Provider<int> cycleA{[](Ref& ref) { return ref.watch(cycleB) + 1; }, {.name = "a"}};
const Provider<int> cycleB{[](Ref& ref) { return ref.watch(cycleA) + 1; }, {.name = "b"}};
const Provider<int> selfWatch{[](Ref& ref) -> int { return ref.watch(selfWatch); },
                              {.name = "self"}};

TEST(ProviderTest, CyclesAreReportedAsErrors) {
    struct Case {
        const Provider<int>* entry;
        std::string message;
    };
    const Case cases[] = {
        {&cycleA, "Dependency cycle: a -> b -> a"},
        {&cycleB, "Dependency cycle: b -> a -> b"},
        {&selfWatch, "Dependency cycle: self -> self"},
    };
    for (const auto& test : cases) {
        // A container per case, so no entry from an earlier cycle is left over.
        ProviderContainer c;
        try {
            c.read(*test.entry);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no cycle reported for " << test.message;
        } catch (const DependencyCycleError& e) {
            // The path begins and ends with the entry that was read, so the same cycle has two
            // texts.
            EXPECT_EQ(std::string(e.what()), test.message);
        }
    }
}

TEST(ProviderTest, AutoDisposedEntryGoesWithItsLastListener) {
    int disposed = 0;
    int builds = 0;
    const Provider<int> temporary{[&](Ref& ref) {
                                      ++builds;
                                      ref.onDispose([&] { ++disposed; });
                                      return ref.watch(counterProvider);
                                  },
                                  {.autoDispose = true}};
    ProviderContainer c;
    {
        Subscription first = c.listen(temporary, [](const int&) {});
        Subscription second = c.listen(temporary, [](const int&) {});
        EXPECT_TRUE(c.exists(temporary));
        first.cancel();
        EXPECT_TRUE(c.exists(temporary));
    }
    EXPECT_FALSE(c.exists(temporary));
    EXPECT_EQ(disposed, 1);
    // A plain read builds it and lets it go at once; the next use starts afresh.
    EXPECT_EQ(c.read(temporary), 0);
    EXPECT_FALSE(c.exists(temporary));
    // One build for the two listeners together and one for the plain read.
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(disposed, 2);
}

TEST(ProviderTest, AutoDisposedSourceLivesWhileAWatcherDoes) {
    int disposed = 0;
    const Provider<int> source{[&](Ref& ref) {
                                   ref.onDispose([&] { ++disposed; });
                                   return 3;
                               },
                               {.autoDispose = true}};
    const Provider<int> user{
        [&](Ref& ref) { return ref.watch(source) + ref.watch(counterProvider); },
        {.autoDispose = true}};
    ProviderContainer c;
    {
        Subscription sub = c.listen(user, [](const int&) {});
        // A rebuild of the watcher keeps its source: it is watched again.
        c.read(counterProvider.notifier()).set(1);
        EXPECT_EQ(c.read(user), 4);
        // If the rebuild let go of the old watches before taking new ones, source would lose its
        // last user for a moment and be disposed here.
        EXPECT_EQ(disposed, 0);
    }
    EXPECT_FALSE(c.exists(user));
    EXPECT_FALSE(c.exists(source));
    EXPECT_EQ(disposed, 1);
}

TEST(ProviderTest, KeptEntriesStayWithoutListeners) {
    ProviderContainer c;
    {
        Subscription sub = c.listen(counterProvider, [](const int&) {});
    }
    EXPECT_TRUE(c.exists(counterProvider));
}

// An auto-disposed notifier with work that must finish even if its screen goes.
class PendingNotifier : public Notifier<int> {
public:
    // Hands the hold to the caller; the entry stays until that KeepAlive is reset.
    KeepAlive begin() { return keepAlive(); }

protected:
    int build() override { return 0; }
};

TEST(ProviderTest, KeepAliveHoldsAnAutoDisposedEntry) {
    const NotifierProvider<PendingNotifier> pending{{.autoDispose = true}};
    ProviderContainer c;
    KeepAlive hold;
    {
        Subscription sub = c.listen(pending, [](const int&) {});
        hold = c.read(pending.notifier()).begin();
    }
    QCoreApplication::processEvents();  // the read's own hold ends with the turn
    EXPECT_TRUE(c.exists(pending));
    hold.reset();
    EXPECT_FALSE(c.exists(pending));
}

TEST(ProviderTest, InvalidateRebuildsAndRunsDisposers) {
    int builds = 0;
    int disposers = 0;
    const Provider<int> entry{[&](Ref& ref) {
        ref.onDispose([&] { ++disposers; });
        // Returns the build number, so an equal value cannot hide a rebuild from the listener.
        return ++builds;
    }};
    ProviderContainer c;
    std::vector<int> seen;
    Subscription sub = c.listen(entry, [&](const int& v) { seen.push_back(v); });
    c.invalidate(entry);  // a listener makes it rebuild at once
    EXPECT_EQ(seen, (std::vector<int>{2}));
    EXPECT_EQ(disposers, 1);
    // Builds so far: 1 at listen(), 2 at invalidate(). refresh() adds exactly one more and returns
    // it, though a listener is present as well.
    EXPECT_EQ(c.refresh(entry), 3);
}

TEST(ProviderTest, NoCallbackAfterTheOwnerIsDestroyed) {
    ProviderContainer c;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    // With an owner the result need not be kept: the subscription lasts as long as the QObject.
    c.listen(counterProvider, owner.get(), [&](const int&) { ++calls; });
    c.read(counterProvider.notifier()).set(1);
    EXPECT_EQ(calls, 1);
    owner.reset();
    c.read(counterProvider.notifier()).set(2);
    EXPECT_EQ(calls, 1);
}

TEST(ProviderTest, ListenerRemovedByAnotherListenerIsNotCalled) {
    ProviderContainer c;
    Subscription second;
    int secondCalls = 0;
    // Captures second by reference before it is assigned; the callback first runs on the change
    // below, when second holds the real subscription.
    Subscription first = c.listen(counterProvider, [&](const int&) { second.cancel(); });
    second = c.listen(counterProvider, [&](const int&) { ++secondCalls; });
    c.read(counterProvider.notifier()).set(1);
    // Both were registered when the change was made, so being registered at the start of a round
    // is not enough to be called in it.
    EXPECT_EQ(secondCalls, 0);
    EXPECT_FALSE(second.active());
}

TEST(ProviderTest, ChangeMadeByAListenerIsDeliveredAfterwards) {
    const NotifierProvider<CounterNotifier> echo;
    ProviderContainer c;
    std::vector<int> echoes;
    // Changes another entry from inside a callback. That change must neither be lost nor disturb
    // the round in progress.
    Subscription forward =
        c.listen(counterProvider, [&](const int& v) { c.read(echo.notifier()).set(v * 10); });
    Subscription watch = c.listen(echo, [&](const int& v) { echoes.push_back(v); });
    c.read(counterProvider.notifier()).set(1);
    c.read(counterProvider.notifier()).set(2);
    EXPECT_EQ(echoes, (std::vector<int>{10, 20}));
}

TEST(ProviderTest, HandlesOutlivingTheContainerAreInert) {
    Subscription sub;
    {
        ProviderContainer c;
        sub = c.listen(counterProvider, [](const int&) {});
        EXPECT_TRUE(sub.active());
    }
    EXPECT_FALSE(sub.active());
    sub.cancel();  // must not touch the freed container
}

// What a binding hands out (here a routine that reads the counter) may be called
// after the container is gone: through a weak handle it then reads nothing.
TEST(ProviderTest, AWeakHandleFindsTheContainerOnlyWhileItLives) {
    std::function<std::optional<int>()> readCounter;
    std::vector<bool> foundWhileDisposing;
    const Provider<int> binding{[&](Ref& ref) {
        const WeakContainer weak(ref.container());
        readCounter = [weak]() -> std::optional<int> {
            ProviderContainer* c = weak.get();
            if (!c) return std::nullopt;
            return c->read(counterProvider);
        };
        // weak is copied because the builder's local is gone when the disposer runs.
        ref.onDispose([&, weak] { foundWhileDisposing.push_back(weak.get() != nullptr); });
        return 0;
    }};
    auto container = std::make_unique<ProviderContainer>();
    // Runs the builder, which fills readCounter; calling it before would throw
    // std::bad_function_call.
    container->read(binding);
    container->read(counterProvider.notifier()).set(3);
    EXPECT_EQ(readCounter(), 3);
    EXPECT_EQ(WeakContainer(*container).get(), container.get());
    container.reset();
    // The disposer ran during the container's destruction and already got null, so handles are cut
    // off before the entries are disposed.
    EXPECT_EQ(foundWhileDisposing, (std::vector<bool>{false}));
    EXPECT_EQ(readCounter(), std::nullopt);
    EXPECT_EQ(WeakContainer().get(), nullptr);
}

}  // namespace
}  // namespace quill::platform

namespace quill::platform {
namespace {

TEST(ProviderTest, ListenerMayCancelItsOwnSubscription) {
    ProviderContainer c;
    int calls = 0;
    Subscription sub;
    // sub exists before this call so that the callback can name it; it is assigned by the time of
    // the first change.
    sub = c.listen(counterProvider, [&](const int&) {
        ++calls;
        sub.cancel();
    });
    c.read(counterProvider.notifier()).set(1);
    c.read(counterProvider.notifier()).set(2);
    EXPECT_EQ(calls, 1);
}

TEST(ProviderTest, OwnerDestroyedByItsOwnCallback) {
    ProviderContainer c;
    int calls = 0;
    // A raw pointer, since the callback deletes it and a smart pointer would delete it a second
    // time.
    auto* owner = new QObject();
    c.listen(counterProvider, owner, [&](const int&) {
        ++calls;
        // Ends the object that owns the running subscription, so nothing may use owner from here
        // on, and the change to 2 must not reach this callback.
        delete owner;
    });
    c.read(counterProvider.notifier()).set(1);
    c.read(counterProvider.notifier()).set(2);
    EXPECT_EQ(calls, 1);
}

TEST(ProviderTest, AThrowingListenerDoesNotStopTheOthers) {
    ProviderContainer c;
    int calls = 0;
    Subscription bad = c.listen(counterProvider, [](const int&) { throw std::runtime_error("x"); });
    Subscription good = c.listen(counterProvider, [&](const int&) { ++calls; });
    // The exception from bad must not leave set(), or this test would end here with a failure.
    c.read(counterProvider.notifier()).set(1);
    EXPECT_EQ(calls, 1);
}

TEST(ProviderTest, RefListenLastsAsLongAsTheBuild) {
    const NotifierProvider<CounterNotifier> other{{.name = "other"}};
    std::vector<int> heard;
    const Provider<int> watcher{[&](Ref& ref) {
        ref.listen(other, [&heard](const int& v) { heard.push_back(v); });
        return ref.watch(counterProvider);
    }};
    ProviderContainer c;
    // Makes the counter change rebuild watcher at once; without a listener the rebuild would wait
    // for a read.
    Subscription sub = c.listen(watcher, [](const int&) {});
    c.read(other.notifier()).set(1);
    c.read(counterProvider.notifier()).set(5);  // rebuild: the old listener goes
    c.read(other.notifier()).set(2);
    // 2 is heard once: the second build added its own listener and the first one's is gone. Two
    // live listeners would give {1, 2, 2}.
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

TEST(ProviderTest, InvalidateSelfFromACallback) {
    // Like an entry that checks something again whenever the application comes back.
    std::vector<Ref> refs;
    const Provider<int> check{[&](Ref& ref) {
                                  // Keeps a copy of the Ref past the build; the number of copies
                                  // doubles as the build number.
                                  refs.push_back(ref);
                                  return static_cast<int>(refs.size());
                              },
                              {.autoDispose = true}};
    ProviderContainer c;
    std::vector<int> seen;
    Subscription sub = c.listen(check, [&](const int& v) { seen.push_back(v); });
    refs[0].invalidateSelf();
    EXPECT_EQ(seen, (std::vector<int>{2}));
    // The first build's Ref is stale now.
    EXPECT_FALSE(refs[0].mounted());
    EXPECT_TRUE(refs[1].mounted());
    // A stale Ref is refused, so a callback left over from an older build cannot invalidate the
    // current one.
    EXPECT_THROW(refs[0].invalidateSelf(), DisposedRefError);
}

TEST(ProviderTest, InvalidatingItselfWhileBuildingIsIgnored) {
    int builds = 0;
    const Provider<int> restless{[&](Ref& ref) {
        // Ignored because a build is under way; acting on it would make each build ask for the
        // next.
        ref.invalidateSelf();
        return ++builds;
    }};
    ProviderContainer c;
    Subscription sub = c.listen(restless, [](const int&) {});
    EXPECT_EQ(c.read(restless), 1);
    EXPECT_EQ(builds, 1);
}

TEST(ProviderTest, NotifierOfAnUnwatchedAutoDisposedEntryLastsTheTurn) {
    const NotifierProvider<CounterNotifier> temporary{{.autoDispose = true}};
    ProviderContainer c;
    // No listener holds the entry, so the container keeps it until the event loop turns; otherwise
    // the reference would be dead before increment() ran.
    c.read(temporary.notifier()).increment();
    EXPECT_TRUE(c.exists(temporary));
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.exists(temporary));
}

}  // namespace
}  // namespace quill::platform

namespace quill::platform {
namespace {

class EagerNotifier : public Notifier<int> {
protected:
    int build() override { return state() + 1; }  // reads a state that is not there yet
};

TEST(ProviderTest, ReadingTheStateInsideTheFirstBuildFailsCleanly) {
    const NotifierProvider<EagerNotifier> eager;
    ProviderContainer c;
    // The first build() asks for state() before a state exists, and the error reaches the reader.
    EXPECT_THROW(c.read(eager), StateError);
}

TEST(ProviderTest, AFailedAutoDisposedReadIsLetGo) {
    const Provider<int> failing{[](Ref&) -> int { throw std::runtime_error("no"); },
                                {.autoDispose = true}};
    ProviderContainer c;
    EXPECT_THROW(c.read(failing), std::runtime_error);
    // The failure must not leave the entry behind: no listener holds it, so it goes as after a
    // successful read.
    EXPECT_FALSE(c.exists(failing));
}

}  // namespace
}  // namespace quill::platform

namespace quill::platform {
namespace {

TEST(ProviderDeathTest, UseFromAnotherThreadIsCaughtInDebugBuilds) {
#ifdef QT_NO_DEBUG
    GTEST_SKIP() << "the thread check is an assertion of debug builds";
#else
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    ProviderContainer c;
    // The statement runs in a child process, so the abort does not take the test program along.
    // The empty pattern accepts any error output.
    EXPECT_DEATH(
        {
            std::thread other([&c] { c.read(counterProvider); });
            other.join();
        },
        "");
#endif
}

}  // namespace
}  // namespace quill::platform
