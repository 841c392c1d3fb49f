/*
 * Times the state container: how a change of one entry travels to many dependents, and how fast an
 * entry already computed is read. The change benchmarks attach their dependents to counterProvider
 * and then share changeCounterEachIteration as the timed loop. Each benchmark makes its own
 * container, so none sees the dependents of another.
 */
#include "platform/state.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <memory>
#include <vector>

namespace quill::platform {
namespace {

// The state starts at 0 from build, and set is the way in for the timed loop.
class Counter : public Notifier<int> {
public:
    void set(int v) { setState(v); }

protected:
    int build() override { return 0; }
};

const NotifierProvider<Counter> counterProvider;
const Provider<int> cachedProvider{[](Ref&) { return 42; }};
const Family<int, Provider<int>> familyProvider{[](Ref&, const int& n) { return n; }};

// The timed part: the counter takes a new value once per iteration.
void changeCounterEachIteration(benchmark::State& state, ProviderContainer& c) {
    // The notifier is looked up once, so the loop times the change and its delivery, not the
    // lookup.
    auto& counter = c.read(counterProvider.notifier());
    int v = 0;
    for (auto _ : state) {
        // Counting up from 1 makes each value differ from the one before, the initial 0 included,
        // so no iteration sets an unchanged value.
        counter.set(++v);
    }
}

// One change delivered to 1,000 listeners of the changed entry.
void BM_ChangeReachesListeners(benchmark::State& state) {
    ProviderContainer c;
    std::vector<Subscription> subs;
    long long sum = 0;
    for (int i = 0; i < state.range(0); ++i) {
        // The subscriptions are kept in the vector for the whole loop. Adding to sum gives the
        // listeners an effect that is used afterwards.
        subs.push_back(c.listen(counterProvider, [&sum](const int& v) { sum += v; }));
    }
    changeCounterEachIteration(state, c);
    benchmark::DoNotOptimize(sum);
    state.counters["watchers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ChangeReachesListeners)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One change that rebuilds 1,000 screen watchers (Consumers).
void BM_ChangeRebuildsConsumers(benchmark::State& state) {
    ProviderContainer c;
    std::vector<std::unique_ptr<Consumer>> consumers;
    long long sum = 0;
    for (int i = 0; i < state.range(0); ++i) {
        // Watching inside the callback ties the consumer to the counter, so each change runs the
        // callback again.
        consumers.push_back(
            std::make_unique<Consumer>(c, [&sum](Ref& ref) { sum += ref.watch(counterProvider); }));
    }
    changeCounterEachIteration(state, c);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ChangeRebuildsConsumers)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One change that recomputes 1,000 derived entries, each with a listener.
void BM_ChangeRecomputesDerivedEntries(benchmark::State& state) {
    // Entry n is the counter plus n, so a change of the counter changes all of them: at 5, entry 7
    // becomes 12. The family is declared before the container and so outlives it.
    const Family<int, Provider<int>> derived{
        [](Ref& ref, const int& n) { return ref.watch(counterProvider) + n; }};
    ProviderContainer c;
    std::vector<Subscription> subs;
    long long sum = 0;
    for (int i = 0; i < state.range(0); ++i) {
        subs.push_back(c.listen(derived(i), [&sum](const int& v) { sum += v; }));
    }
    changeCounterEachIteration(state, c);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ChangeRecomputesDerivedEntries)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Reading an entry that is already computed.
void BM_ReadCachedEntry(benchmark::State& state) {
    ProviderContainer c;
    // The first read computes the value, which leaves only the repeated read for the loop.
    c.read(cachedProvider);
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.read(cachedProvider));
    }
}
BENCHMARK(BM_ReadCachedEntry);

// The same for an entry backed by a notifier, whose build has run before the loop.
void BM_ReadCachedNotifierState(benchmark::State& state) {
    ProviderContainer c;
    c.read(counterProvider);
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.read(counterProvider));
    }
}
BENCHMARK(BM_ReadCachedNotifierState);

void BM_ReadCachedFamilyMember(benchmark::State& state) {
    ProviderContainer c;
    c.read(familyProvider(7));
    for (auto _ : state) {
        // The provider for key 7 is asked of the family again in each iteration, so that step is
        // part of the figure, unlike in BM_ReadCachedEntry.
        benchmark::DoNotOptimize(c.read(familyProvider(7)));
    }
}
BENCHMARK(BM_ReadCachedFamilyMember);

}  // namespace
}  // namespace quill::platform
