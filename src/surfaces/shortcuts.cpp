/*
 * Ranks presets by how recently they were used and hands the list to the launcher's shortcut
 * service. Changes to the presets, the history or the run all lead to update(), which works the
 * list out afresh from the providers and publishes it only when it differs from the last one.
 * Without a service the constructor stops before subscribing, so update() can rely on having one.
 */
#include "surfaces/shortcuts.h"

#include "run/run_controller.h"
#include "state/app_state.h"

#include <algorithm>
#include <limits>
#include <map>

namespace quill::surfaces {

std::vector<state::StoredPreset> shortcutPresets(const std::vector<state::StoredPreset>& presets,
                                                 const std::vector<state::SessionSummary>& history,
                                                 const std::optional<std::string>& running,
                                                 size_t max) {
    std::map<std::string, double> last;
    // Infinity puts the running preset first, and no start time in the history loop can exceed and
    // replace it.
    if (running) last[*running] = std::numeric_limits<double>::infinity();
    for (const auto& record : history) {
        if (!record.presetId()) continue;
        const double startedAt = record.startedAt();
        auto it = last.find(*record.presetId());
        // Keeps the latest start whatever the order of the history: starts of 100, 300 and 200
        // leave 300.
        if (startedAt > (it == last.end() ? 0.0 : it->second)) last[*record.presetId()] = startedAt;
    }
    std::vector<state::StoredPreset> kept;
    // Filtering before the cut to `max` keeps presets without a timeline from taking up places.
    std::copy_if(presets.begin(), presets.end(), std::back_inserter(kept),
                 [](const state::StoredPreset& p) { return p.timeline().has_value(); });
    auto lastOf = [&](const state::StoredPreset& p) -> std::optional<double> {
        auto it = last.find(p.id());
        if (it == last.end()) return std::nullopt;
        return it->second;
    };
    // Used presets come before unused ones, the latest start first; unused ones follow by latest
    // update. Ties keep their incoming order because the sort is stable.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const state::StoredPreset& a, const state::StoredPreset& b) {
                         const auto la = lastOf(a);
                         const auto lb = lastOf(b);
                         if (la && lb) return *la > *lb;
                         if (la || lb) return la.has_value();
                         return a.updatedAt() > b.updatedAt();
                     });
    if (kept.size() > max) kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(max), kept.end());
    return kept;
}

ShortcutSync::ShortcutSync(platform::ProviderContainer& container) : m_container(container) {
    m_service = m_container.read(launcherShortcutsProvider);
    if (!m_service) return;
    // Nothing waits on the preparation; a failing service is tried again at the
    // next publish.
    [](std::shared_ptr<LauncherShortcuts> service) -> QCoro::Task<> {
        try {
            co_await service->prepare();
        } catch (const std::exception&) {
        }
    }(m_service);
    auto onChange = [this](const auto*, const auto&) { update(); };
    m_subscriptions.push_back(
        m_container.listen(state::presetsProvider, onChange, {.fireImmediately = true}));
    m_subscriptions.push_back(
        m_container.listen(state::historyProvider, onChange, {.fireImmediately = true}));
    m_subscriptions.push_back(m_container.listen(run::runProvider, onChange));
}

void ShortcutSync::update() {
    const auto presets = m_container.read(state::presetsProvider);
    const auto history = m_container.read(state::historyProvider);
    // Until both lists have loaded nothing is published, so a half-loaded state does not replace
    // the shortcuts.
    if (!presets.hasValue() || !history.hasValue() || !presets.value() || !history.value()) return;
    const run::RunPtr run = m_container.read(run::runProvider);
    std::vector<Shortcut> shortcuts;
    for (const auto& p : shortcutPresets(*presets.value(), *history.value(),
                                         run ? run->presetId() : std::nullopt)) {
        shortcuts.push_back({p.icon(), p.id(), p.name()});
    }
    if (m_published == shortcuts) return;
    m_published = shortcuts;
    // The service and the list are parameters rather than captures: the coroutine keeps its
    // parameters across the await, while captures would vanish with the temporary lambda at the
    // end of this statement.
    [](std::shared_ptr<LauncherShortcuts> service, std::vector<Shortcut> list) -> QCoro::Task<> {
        try {
            co_await service->publish(std::move(list));
        } catch (const std::exception&) {
        }
    }(m_service, std::move(shortcuts));
}

}  // namespace quill::surfaces
