#pragma once

#include "data/db_g.h"
#include "engine/json.h"
#include "engine/run.h"
#include "engine/types.h"
#include "state/try_expand.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::state {

// A stored session: a sessions row with its JSON texts decoded. The row's tasks
// text is not part of it (the task functions read it). Immutable; copies share
// the document and the lazily expanded timeline. Any thread.
class SessionRecord {
public:
    // The record of a sessions row. Throws data::DbError when the preset text is
    // not a JSON object or the log text is not a JSON array, and
    // std::invalid_argument when an event does not read. An unreadable review
    // gives no ratings and no distractions.
    static SessionRecord fromRow(const data::SessionRow& row);

    const std::string& id() const { return m_id; }
    const std::optional<std::string>& presetId() const { return m_presetId; }
    const std::string& presetName() const { return m_presetName; }
    // The preset document as the session ran it.
    const Json& preset() const { return *m_preset; }
    const engine::Session& session() const { return m_session; }
    const std::optional<double>& endedAt() const { return m_endedAt; }
    // "running", "done" or "ended", as stored.
    const std::string& status() const { return m_status; }
    // Period index to stars (1 to 5).
    const std::map<int, int>& ratings() const { return m_ratings; }
    // Epoch seconds of the recorded distractions.
    const std::vector<double>& distractions() const { return m_distractions; }
    // The timeline of the preset document, or none; computed once.
    const std::optional<engine::Timeline>& timeline() const { return m_timeline->get(); }

    // What happened up to the end, or up to `now` while there is none. Requires a
    // timeline (check timeline() first).
    engine::Replay replayUntil(double now) const;
    // The wall-clock spans spent in focus periods, pauses cut out, in order; empty
    // without a timeline.
    std::vector<std::pair<double, double>> focusSpans(double now) const;
    // The summed length of focusSpans(now).
    double focusSeconds(double now) const;

private:
    SessionRecord() = default;

    std::string m_id;
    std::optional<std::string> m_presetId;
    std::string m_presetName;
    JsonPtr m_preset;
    engine::Session m_session;
    std::optional<double> m_endedAt;
    std::string m_status;
    std::map<int, int> m_ratings;
    std::vector<double> m_distractions;
    std::shared_ptr<const LazyTimeline> m_timeline;
};

}  // namespace quill::state
