/*
 * Checks that a Consumer runs its callback when constructed and again after a change to an entry
 * the callback watched in its latest run. The tests record runs in a ProviderContainer of their
 * own, so the providers at file level carry no value from one test to the next. Expected counts
 * include the run made during construction.
 */
#include "platform/state.h"

#include "platform/counter.h"

#include <gtest/gtest.h>

#include <QObject>

#include <optional>
#include <vector>

namespace quill::platform {
namespace {

using testing::Counter;

const NotifierProvider<Counter> counterProvider;
const Provider<int> squareProvider{[](Ref& ref) {
    const int v = ref.watch(counterProvider);
    return v * v;
}};

TEST(ConsumerTest, RebuildsOncePerChangeOfWhatItWatches) {
    ProviderContainer c;
    std::vector<std::pair<int, int>> builds;
    Consumer consumer(c, [&](Ref& ref) {
        builds.emplace_back(ref.watch(counterProvider), ref.watch(squareProvider));
    });
    c.read(counterProvider.notifier()).set(3);
    c.read(counterProvider.notifier()).set(3);
    // Setting 3 gives a single run that sees 3 together with 9, so the square is fresh by the time
    // the callback runs. The second set(3) is equal and adds no run.
    EXPECT_EQ(builds, (std::vector<std::pair<int, int>>{{0, 0}, {3, 9}}));
}

TEST(ConsumerTest, StopsWhenDestroyed) {
    ProviderContainer c;
    int builds = 0;
    {
        Consumer consumer(c, [&](Ref& ref) {
            ref.watch(counterProvider);
            ++builds;
        });
    }
    c.read(counterProvider.notifier()).set(1);
    EXPECT_EQ(builds, 1);
}

TEST(ConsumerTest, AttachedConsumerEndsWithItsObject) {
    ProviderContainer c;
    int builds = 0;
    auto screen = std::make_unique<QObject>();
    Consumer::attach(c, screen.get(), [&](Ref& ref) {
        ref.watch(counterProvider);
        ++builds;
    });
    c.read(counterProvider.notifier()).set(1);
    screen.reset();
    c.read(counterProvider.notifier()).set(2);
    EXPECT_EQ(builds, 2);
}

TEST(ConsumerTest, LetsGoOfEntriesItNoLongerWatches) {
    int disposed = 0;
    const Provider<int> temporary{[&](Ref& ref) {
                                      ref.onDispose([&] { ++disposed; });
                                      return 5;
                                  },
                                  {.autoDispose = true}};
    ProviderContainer c;
    Consumer consumer(c, [&](Ref& ref) {
        // The run for 1 skips the inner watch, which takes away the last use of the auto-disposed
        // entry.
        if (ref.watch(counterProvider) == 0) ref.watch(temporary);
    });
    EXPECT_TRUE(c.exists(temporary));
    c.read(counterProvider.notifier()).set(1);
    EXPECT_FALSE(c.exists(temporary));
    EXPECT_EQ(disposed, 1);
}

TEST(ConsumerTest, MayDestroyItselfFromItsBuild) {
    ProviderContainer c;
    std::optional<Consumer> consumer;
    int builds = 0;
    consumer.emplace(c, [&](Ref& ref) {
        ++builds;
        // Waiting for 1 keeps the reset out of the first run, which happens while emplace() is
        // still constructing the Consumer.
        if (ref.watch(counterProvider) == 1) consumer.reset();
    });
    c.read(counterProvider.notifier()).set(1);
    c.read(counterProvider.notifier()).set(2);
    EXPECT_EQ(builds, 2);
}

TEST(ConsumerTest, RebuildOnRequest) {
    ProviderContainer c;
    int builds = 0;
    Consumer consumer(c, [&](Ref&) { ++builds; });
    consumer.rebuild();
    EXPECT_EQ(builds, 2);
}

}  // namespace
}  // namespace quill::platform
