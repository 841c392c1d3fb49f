#pragma once

#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "schedule/occurrences.h"
#include "state/stored_preset.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

// The plan tab: the scheduled sessions of the next seven days by day, the missed
// session to catch up, the planning tools, the unfinished tasks and the evening
// digest switch.
namespace quill::features::plan {

// The exams area's card in the tab's tools. Start-up binds it; unbound, the tab
// shows none.
using ExamCard = std::function<QWidget*(platform::ProviderContainer&, common::Navigation)>;
inline const platform::Provider<ExamCard> examCardProvider{
    [](platform::Ref&) { return ExamCard{}; }, {.name = "examCardProvider"}};

class ScheduleScreen : public QWidget {
    Q_OBJECT
public:
    ScheduleScreen(platform::ProviderContainer& container, common::Navigation navigation,
                   QWidget* parent = nullptr);

    // Whether the two-column layout is shown (760 px or wider).
    bool wide() const { return m_wide; }
    // Opens the preset picker, then the schedule sheet for the picked preset.
    void pickPreset();
    // Switches the evening digest and re-plans the notifications.
    void setDigest(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* occurrenceRow(const schedule::Occurrence& occurrence,
                           const state::StoredPreset& preset);
    QWidget* missedCard(const schedule::Occurrence& occurrence, const state::StoredPreset& preset);
    QWidget* tools();
    // The bound exam card, or null.
    QWidget* examCard();
    QWidget* tasksGroup();
    QWidget* digestToggle();
    QDateTime now() const;

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QVBoxLayout* m_root;
    QPointer<QWidget> m_frame;
    bool m_wide = false;
    bool m_digest = false;
    std::vector<state::StoredPreset> m_presets;
    std::vector<schedule::Occurrence> m_upcoming;
    std::vector<schedule::Occurrence> m_missed;
    std::vector<data::ScheduleRow> m_rows;
    std::map<std::string, std::string> m_labels;            // schedule id to exam label
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::optional<platform::Consumer> m_consumer;
};

// Builds the screen of "/plan".
QWidget* scheduleScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::plan
