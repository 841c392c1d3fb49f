#pragma once

#include "data/db_g.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "state/stored_preset.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

// "/tasks/backlog": the unfinished one-off tasks of every preset, grouped by preset,
// each of which can be marked done, moved to another preset or removed. UI thread.
namespace quill::features::tasks {

// The backlog's tasks of each preset, the preset with the oldest waiting task
// first; tasks of presets that are gone are left out.
struct BacklogGroup {
    state::StoredPreset preset;
    std::vector<data::TaskRow> tasks;
};
std::vector<BacklogGroup> groupBacklog(const std::vector<data::TaskRow>& backlog,
                                       const std::vector<state::StoredPreset>& presets);

class BacklogScreen : public QWidget {
    Q_OBJECT
public:
    BacklogScreen(platform::ProviderContainer& container, std::function<void()> back,
                  QWidget* parent = nullptr);

    // Opens the action sheet of a task.
    void openActions(const data::TaskRow& task);
    // The action sheet's targets for a task: every other preset, in list order.
    std::vector<state::StoredPreset> moveTargets(const data::TaskRow& task) const;
    void finish(const data::TaskRow& task);
    void moveTo(const data::TaskRow& task, const std::string& presetId);
    void remove(const data::TaskRow& task);

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    std::function<void()> m_back;
    std::vector<state::StoredPreset> m_presets;
    std::vector<BacklogGroup> m_groups;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
    std::optional<platform::Consumer> m_consumer;
};

QWidget* backlogScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::tasks
