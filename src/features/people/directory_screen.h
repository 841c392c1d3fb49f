#pragma once

#include "cloud/people.h"
#include "features/common/screen_actions.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "platform/timer_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::l10n {
class AppLocalizations;
}  // namespace quill::l10n

namespace quill::ui {
class FocusInput;
class Pill;
}  // namespace quill::ui

// Searching the public directory of published presets ("/directory", optional
// query key "tag"), open to everyone. UI thread only.
namespace quill::features::people {

class DirectoryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDebounceSeconds = 0.4;

    // `tag` from the route; one that is not a directory tag counts as none.
    DirectoryScreen(platform::ProviderContainer& container, common::Navigation navigation,
                    std::optional<std::string> tag, QWidget* parent = nullptr);
    ~DirectoryScreen() override;

    bool more() const { return m_more; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    uint64_t generation() const { return m_generation; }
    QList<ui::Pill*> pills() const { return m_pills; }

    // Each change of the search text waits 400 ms of quiet before it loads.
    void typed();
    // A tag pill: that tag, or none when it is already chosen; "All": none. Loads at once.
    void pick(std::optional<std::string> tag);
    // Loads the first page (next false) or the page after the rows shown.
    QCoro::Task<> load(bool next);

private:
    void render();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::optional<std::string> m_tag;
    std::vector<cloud::PublishedRef> m_results;
    bool m_more = false;
    bool m_loading = true;
    bool m_failed = false;
    uint64_t m_generation = 0;
    platform::Timer m_debounce;
    ui::FocusInput* m_search = nullptr;
    QList<ui::Pill*> m_pills;
    QPointer<QWidget> m_top;
    const l10n::AppLocalizations* m_texts = nullptr;
    QVBoxLayout* m_list = nullptr;
};

// The row that leads to the directory ("Find presets others made"), 24 px below
// what precedes it; an empty widget in a build without an account server, where the
// directory cannot load. Its texts come from `texts`.
QWidget* directoryLink(platform::ProviderContainer& container, const l10n::AppLocalizations& texts,
                       const common::Navigation& navigation);

// The screen of "/directory".
QWidget* directoryPage(const platform::ScreenContext& ctx);

}  // namespace quill::features::people
