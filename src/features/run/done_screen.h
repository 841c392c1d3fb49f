#pragma once

#include "features/common/screen_actions.h"
#include "features/run/session_summary.h"
#include "l10n/app_localizations.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace quill::platform {
class ProviderContainer;
class Consumer;
struct ScreenContext;
}  // namespace quill::platform

namespace quill::features::run {

// What the done screen offers that other areas build; each shows only once bound.
struct DoneScreenHooks {
    // Opens the recap sheet of the summary.
    std::function<void(QWidget* context, const SessionSummary& summary)> recapSheet;
    // The session's tasks section (under the notes), for sessions of a stored preset.
    std::function<QWidget*(const std::string& sessionId, const std::string& presetId)> tasks;
};

// "/done/:id": the summary of the session just finished, with ways on: back to the
// presets, share a recap, start the same session again (ended sessions). Rebuilds
// when the session's record changes; an empty page while it loads; a "cannot be
// shown" page when the record is missing, failed or its document does not expand.
// UI thread only.
class DoneScreen : public QWidget {
    Q_OBJECT
public:
    DoneScreen(platform::ProviderContainer& container, common::Navigation navigation,
               std::string id, DoneScreenHooks hooks = {}, QWidget* parent = nullptr);
    ~DoneScreen() override;

    enum class Page { loading, summary, cannotShow };
    Page page() const { return m_page; }
    // The summary shown, or null.
    const SessionSummary* summary() const { return m_summary.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // `keepPlace`: the page is built again for a new language, where the person was.
    void showPage(Page page, std::optional<state::SessionRecord> record, bool keepPlace);
    QWidget* summaryPage(const SessionSummary& summary);
    QWidget* cannotShowPage();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::string m_id;
    DoneScreenHooks m_hooks;
    Page m_page = Page::loading;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::unique_ptr<SessionSummary> m_summary;
    QWidget* m_content = nullptr;
    std::unique_ptr<platform::Consumer> m_consumer;
};

// The route table's factory for "/done/:id".
QWidget* doneScreen(const platform::ScreenContext& context);

}  // namespace quill::features::run
