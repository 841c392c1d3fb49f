#pragma once

#include "engine/json.h"
#include "engine/run.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::run {

// The session that this device is running: the preset document in its final
// form, its expansion (computed once, when the run is created) and the session
// with its append-only log. An immutable value: every change makes a new run
// that shares the document and the timeline with the old one; a run that a caller
// holds never changes under it. The run's status is never stored: ask stateAt.
// Any thread may read it.
class ActiveRun {
public:
    // `plan` and `timeline` must not be null, and the timeline must be the
    // expansion of the plan.
    ActiveRun(std::string id, std::optional<std::string> presetId, std::string name, JsonPtr plan,
              std::shared_ptr<const engine::Timeline> timeline, engine::Session session);

    // The session's id (a UUID text), also the sessions row's key.
    const std::string& id() const { return m_id; }
    // The stored preset that was started, or none.
    const std::optional<std::string>& presetId() const { return m_presetId; }
    // The preset's name as the user sees it.
    const std::string& name() const { return m_name; }
    // The document being run, parameters resolved and any end anchor fixed.
    const Json& plan() const { return *m_plan; }
    const JsonPtr& planPtr() const { return m_plan; }
    const engine::Timeline& timeline() const { return *m_timeline; }
    const std::shared_ptr<const engine::Timeline>& timelinePtr() const { return m_timeline; }
    const engine::Session& session() const { return m_session; }

    // A copy whose log has one more event at its end. `seconds` only for extend.
    ActiveRun withEvent(engine::LogType type, double at,
                        std::optional<double> seconds = std::nullopt) const;
    // A copy with another session; the other fields stay.
    ActiveRun withSession(engine::Session session) const;

    // The run state at epoch second `t`.
    engine::RunState stateAt(double t) const;
    // How often the latest instance of the period at `index` has been extended,
    // counting extend events from its start up to (not including) its end; 0 for
    // a period that has not begun.
    int snoozesUsed(int index, double t) const;
    // Whether the period at `index` may still be extended: a focus or custom
    // period that is not open-ended, extended fewer than twice in its latest
    // instance. False for an index outside the timeline.
    bool snoozable(int index, double t) const;
    // Whether a snooze is offered now: the current period is snoozable and is
    // either waiting or running with at most 60 seconds left.
    bool canSnooze(const engine::RunState& state, double t) const;

private:
    std::string m_id;
    std::optional<std::string> m_presetId;
    std::string m_name;
    JsonPtr m_plan;
    std::shared_ptr<const engine::Timeline> m_timeline;
    engine::Session m_session;
};

// The run held by the run controller and handed to every follower; null for none.
using RunPtr = std::shared_ptr<const ActiveRun>;

// The seconds a snooze adds to a period.
inline constexpr double snoozeSeconds = 300;

// The reasons a pause can be tagged with, in their fixed order: code to label,
// the labels from `texts`. Any thread.
std::vector<std::pair<std::string, QString>> pauseReasons(const l10n::AppLocalizations& texts);
// The same, the labels read from the current catalogue at every call. UI thread.
std::vector<std::pair<std::string, QString>> pauseReasons();

// The label of a reason code; an unknown code (written by another version of the
// program) is shown as it is. UI thread.
QString pauseReasonLabel(const std::string& code);

}  // namespace quill::run
