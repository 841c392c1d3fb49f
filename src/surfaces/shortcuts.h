#pragma once

#include "platform/state.h"
#include "state/session_summary.h"
#include "state/stored_preset.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The presets offered outside the program's own screens (launcher shortcuts,
// the tray menu and the global key), and the sync that keeps the launcher's
// shortcuts in step with the presets, the history and the running session.
namespace quill::surfaces {

// One launcher shortcut: the preset's icon name, id and name.
struct Shortcut {
    std::string icon;
    std::string presetId;
    std::string title;
    bool operator==(const Shortcut&) const = default;
};

// The presets with a timeline in the order they are offered outside: the one
// that runs now (`running`), then by their last start in `history`, newest
// first, then the never-run ones by their last edit, newest first; at most
// `max`. Ties keep the given order. Any thread.
std::vector<state::StoredPreset> shortcutPresets(const std::vector<state::StoredPreset>& presets,
                                                 const std::vector<state::SessionSummary>& history,
                                                 const std::optional<std::string>& running = {},
                                                 size_t max = 4);

// The launcher's shortcuts of the program's icon.
class LauncherShortcuts {
public:
    virtual ~LauncherShortcuts() = default;
    // Called once when the sync starts.
    virtual QCoro::Task<> prepare() = 0;
    // Hands the launcher the full list, in order.
    virtual QCoro::Task<> publish(std::vector<Shortcut> shortcuts) = 0;
};

// The launcher shortcuts of this platform: both operations do nothing.
class DeviceShortcuts final : public LauncherShortcuts {
public:
    QCoro::Task<> prepare() override { co_return; }
    QCoro::Task<> publish(std::vector<Shortcut>) override { co_return; }
};

// The launcher shortcuts service, or none (the default); start-up binds a
// DeviceShortcuts.
inline const platform::Provider<std::shared_ptr<LauncherShortcuts>> launcherShortcutsProvider{
    [](platform::Ref&) -> std::shared_ptr<LauncherShortcuts> { return nullptr; },
    {.name = "launcherShortcutsProvider"}};

// Keeps the launcher shortcuts in step from the app's start on: with a bound
// service it prepares it, then publishes the shortcut list whenever the
// presets, the history or the running session change it, never the same list
// twice in a row. Without a service it does nothing. Stops listening when
// destroyed. The app's root owns it. UI thread only.
class ShortcutSync {
public:
    explicit ShortcutSync(platform::ProviderContainer& container);
    ShortcutSync(const ShortcutSync&) = delete;
    ShortcutSync& operator=(const ShortcutSync&) = delete;

    // The list last published, or none before the first publish.
    const std::optional<std::vector<Shortcut>>& published() const { return m_published; }

private:
    void update();

    platform::ProviderContainer& m_container;
    std::shared_ptr<LauncherShortcuts> m_service;
    std::optional<std::vector<Shortcut>> m_published;
    std::vector<platform::Subscription> m_subscriptions;
};

}  // namespace quill::surfaces
