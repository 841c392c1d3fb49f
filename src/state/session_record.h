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
// everything, the lazily expanded timeline included. Any thread.
class SessionRecord {
public:
    // The record of a sessions row. Throws data::DbError when the preset text is
    // not a JSON object or the log text is not a JSON array, and
    // engine::SeqError when an event does not read. An unreadable review
    // gives no ratings and no distractions.
    static SessionRecord fromRow(const data::SessionRow& row);

    const std::string& id() const { return m_data->id; }
    const std::optional<std::string>& presetId() const { return m_data->presetId; }
    const std::string& presetName() const { return m_data->presetName; }
    // The preset document as the session ran it.
    const Json& preset() const { return *m_data->preset; }
    const engine::Session& session() const { return m_data->session; }
    const std::optional<double>& endedAt() const { return m_data->endedAt; }
    // "running", "done" or "ended", as stored.
    const std::string& status() const { return m_data->status; }
    // Period index to stars (1 to 5).
    const std::map<int, int>& ratings() const { return m_data->ratings; }
    // Epoch seconds of the recorded distractions.
    const std::vector<double>& distractions() const { return m_data->distractions; }
    // The timeline of the preset document, or none; computed once.
    const std::optional<engine::Timeline>& timeline() const { return m_data->timeline(); }

    // Whether both are copies of one decoded row (a row decoded again, even to the
    // same values, is another record). Caches of derived values key on it.
    bool sameAs(const SessionRecord& other) const { return m_data == other.m_data; }

    // A preset document as stored with sessions, read once. The sessions of one
    // preset store the same text, so their records share the decoded document and
    // its timeline: a history of years expands each document once, not once a
    // session.
    struct Document {
        JsonPtr json;
        LazyTimeline timeline;
        explicit Document(JsonPtr document) : json(document), timeline(std::move(document)) {}
    };
    // The decoded document, shared with every record of the same stored text.
    const std::shared_ptr<const Document>& document() const { return m_data->document; }

    // What happened up to the end, or up to `now` while there is none. Requires a
    // timeline (check timeline() first).
    engine::Replay replayUntil(double now) const;
    // The wall-clock spans spent in focus periods, pauses cut out, in order; empty
    // without a timeline.
    std::vector<std::pair<double, double>> focusSpans(double now) const;
    // The summed length of focusSpans(now).
    double focusSeconds(double now) const;

private:
    static std::shared_ptr<const Document> documentOf(const std::string& text);

    struct Data {
        std::string id;
        std::optional<std::string> presetId;
        std::string presetName;
        JsonPtr preset;
        engine::Session session;
        std::optional<double> endedAt;
        std::string status;
        std::map<int, int> ratings;
        std::vector<double> distractions;
        // The document and its timeline, shared with every record of the same text.
        std::shared_ptr<const Document> document;
        const std::optional<engine::Timeline>& timeline() const;
    };
    explicit SessionRecord(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

    // Shared by every copy, so copying a record is cheap.
    std::shared_ptr<const Data> m_data;
};

}  // namespace quill::state
