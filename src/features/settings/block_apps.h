#pragma once

#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "run/followers.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quill::ui {
class FocusInput;
class Pressable;
class ToggleRow;
}  // namespace quill::ui

// "/settings/block-apps": switch program blocking on and pick the programs to keep
// closed during focus. UI thread only.
namespace quill::features::settings {

// The grid's columns for an available width: floor((width + 8) / 84), 4 to 8.
int blockGridColumns(double width);
// Whether the search field shows: more than 12 listed programs.
bool blockShowsSearch(size_t listed);
// The programs shown: the listed ones, then the chosen ids not among them (id as
// label) in the order they were chosen; filtered by the trimmed, lower-cased search
// text in the label; the chosen first, each group in that order.
std::vector<quill::run::BlockableApp> blockShownApps(
    const std::vector<quill::run::BlockableApp>& listed, const std::vector<std::string>& blocked,
    const QString& search);

class BlockAppsScreen : public QWidget {
    Q_OBJECT
public:
    BlockAppsScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                    QWidget* parent = nullptr);
    ~BlockAppsScreen() override;

    ui::ToggleRow* switchRow() const { return m_switch; }
    // The tiles shown, in order, with the id each stands for.
    const std::vector<std::pair<std::string, ui::Pressable*>>& tiles() const { return m_tiles; }
    int columns() const;
    // Reads the missing rights and the programs again (also on every return to the
    // foreground).
    QCoro::Task<> refresh();

private:
    void rebuildList();
    // The switch in its group, in the current language and with the stored value.
    QWidget* switchGroup();
    // Builds the parts with texts again in the current language; the search field
    // keeps its text and focus.
    void retext();
    QCoro::Task<> change(std::function<void(std::vector<std::string>&, bool&)> edit);

    platform::ProviderContainer& m_container;
    std::function<void()> m_onBack;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<std::vector<quill::run::BlockableApp>> m_apps;
    bool m_rebuilding = false;
    std::vector<quill::run::BlockAccess> m_missing;
    QPointer<QWidget> m_top;
    QPointer<QWidget> m_switchGroup;
    ui::ToggleRow* m_switch = nullptr;
    ui::FocusInput* m_search = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_grid = nullptr;
    std::vector<std::pair<std::string, ui::Pressable*>> m_tiles;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* blockAppsScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::settings
