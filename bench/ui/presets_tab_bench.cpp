#include "features/presets/presets_screen.h"

#include "data/db_g.h"
#include "state/app_state.h"
#include "state/stored_preset.h"
#include "theme/focus_context.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace quill;

namespace {

// One of four kinds of preset, so rows differ as they do in a real list.
std::string definitionFor(int i, int version) {
    static const char* sequences[] = {
        R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]},{"kind":"long-break","duration":"PT20M"}])",
        R"([{"kind":"focus","duration":"PT50M","cues":[{"every":"PT20M","label":"Look away"}]},{"kind":"short-break","duration":"PT10M"},{"kind":"focus","duration":"PT50M"}])",
        R"([{"kind":"transition","duration":"PT2M"},{"kind":"focus","duration":"PT90M"},{"kind":"long-break","duration":"PT20M"}])",
        R"([{"kind":"focus","duration":"PT45M","open":{}}])"};
    return std::string(R"({"format":"seq/1","name":"Preset )") + std::to_string(i) + "." +
           std::to_string(version) + R"(","sequence":)" + sequences[i % 4] + "}";
}

state::StoredPreset record(int i, int version = 0) {
    static const char* icons[] = {"timer", "book", "none", "typing"};
    static const char* colors[] = {"lamp", "sea", "plum", "rose"};
    data::PresetRow row{};
    row.id = "preset-" + std::to_string(i);
    row.name = "Preset " + std::to_string(i) + (version ? " (changed)" : "");
    row.definition = definitionFor(i, version);
    row.icon = icons[i % 4];
    row.color = colors[i % 4];
    row.createdAt = 0;
    row.updatedAt = 0;
    row.dirty = false;
    return state::StoredPreset::fromRow(row);
}

// Freshly decoded records (their timelines not expanded yet, as after a start).
state::StoredPresets freshList(int n) {
    auto list = std::make_shared<std::vector<state::StoredPreset>>();
    list->reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) list->push_back(record(i));
    return list;
}

void drain() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// From nothing to the first picture of the tab with 200 presets: the screen is
// built with the rows in view and near it, laid out and painted.
void BM_PresetsTabFirstFrame(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    const int n = static_cast<int>(state.range(0));
    QImage frame(460, 820, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        const state::StoredPresets list = freshList(n);
        platform::ProviderContainer container({state::presetsProvider.overrideWithValue(list)});
        state.ResumeTiming();
        {
            features::presets::PresetsScreen screen(container, {});
            screen.resize(460, 820);
            drain();
            screen.render(&frame);
            benchmark::DoNotOptimize(frame.bits());
            state.PauseTiming();
        }
        drain();
        state.ResumeTiming();
    }
    state.counters["presets"] = n;
}
BENCHMARK(BM_PresetsTabFirstFrame)->Arg(200)->Unit(benchmark::kMillisecond);

// One preset of 200 changes (renamed and moved to the top, as a save does): the
// new list reaches the screen, one row is built again, and the tab is painted.
void BM_PresetsTabOnePresetChanged(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    const int n = static_cast<int>(state.range(0));
    platform::StreamController<state::StoredPresets> presets;
    platform::ProviderContainer container(
        {state::presetsProvider.overrideWith([&](platform::Ref&) { return presets.stream(); })});
    features::presets::PresetsScreen screen(container, {});
    screen.resize(460, 820);
    screen.show();
    std::vector<state::StoredPreset> base = *freshList(n);
    presets.add(std::make_shared<const std::vector<state::StoredPreset>>(base));
    drain();
    QImage frame(460, 820, QImage::Format_ARGB32_Premultiplied);
    screen.render(&frame);
    const int builtBefore = screen.rowsBuilt();
    int version = 0;
    int changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The preset in the middle changes; the list is ordered by update time.
        ++version;
        auto next = std::make_shared<std::vector<state::StoredPreset>>();
        next->reserve(base.size());
        next->push_back(record(n / 2, version));
        for (const auto& p : base)
            if (p.id() != next->front().id()) next->push_back(p);
        state.ResumeTiming();
        presets.add(next);
        drain();
        screen.render(&frame);
        benchmark::DoNotOptimize(frame.bits());
        ++changes;
    }
    state.counters["rowsRebuiltPerChange"] =
        changes ? double(screen.rowsBuilt() - builtBefore) / changes : 0.0;
}
BENCHMARK(BM_PresetsTabOnePresetChanged)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
