#pragma once

#include "cloud/task_apps.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "state/app_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

// "/settings/task-apps": connects the account to outside to-do services and links
// each preset to one of a service's lists. Everything shown is what the server
// reports; its texts are plain text, and a consent page opens only when its address
// is https. UI thread only.
namespace quill::features::tasks {

// The status caption of a connected app: the server's error, else "choose a list"
// without links, else the last sync, else the first-sync note.
QString taskAppStatus(const l10n::AppLocalizations& texts, const cloud::TaskApp& app,
                      const QDateTime& now);

class TaskAppsScreen : public QWidget {
    Q_OBJECT
public:
    TaskAppsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                   QWidget* parent = nullptr);
    ~TaskAppsScreen() override;

    bool busy() const { return m_busy; }
    const std::optional<std::string>& handoff() const { return m_handoff; }

    QCoro::Task<> connectApp(std::string provider);
    QCoro::Task<> pick(std::string provider, state::StoredPreset preset,
                       std::vector<cloud::TaskAppLink> links);
    QCoro::Task<> disconnectApp(std::string provider, QString name);

private:
    using Action = std::function<QCoro::Task<>()>;

    void rebuild();
    QWidget* appSection(const cloud::TaskApp& app, bool locked);
    QCoro::Task<> runNow(Action action);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_body;
    platform::AsyncValue<cloud::TaskAppsState> m_state;
    std::vector<state::StoredPreset> m_presets;
    bool m_busy = false;
    bool m_signedIn = true;
    std::optional<std::string> m_handoff;
    std::optional<platform::Consumer> m_watch;
};

// The screen of "/settings/task-apps".
QWidget* taskAppsScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::tasks
