/*
 * Decodes a stored session row into an immutable record and works out from it when the user was in
 * focus periods. Preset texts go through a process-wide cache, so records with equal text share
 * one document and its lazily built timeline. For focus time, the log is replayed against that
 * timeline, and the resulting periods and pauses are turned into spans, which are then summed.
 */
#include "state/session_record.h"

#include "state/focus_spans.h"

#include "data/db.h"
#include "state/review.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <unordered_map>

namespace quill::state {

const std::optional<engine::Timeline>& SessionRecord::Data::timeline() const {
    return document->timeline.get();
}

// The documents that some record still holds, by their stored text. Any thread.
std::shared_ptr<const SessionRecord::Document> SessionRecord::documentOf(const std::string& text) {
    static std::mutex mutex;
    // Weak pointers let a document die with its last record; the cache alone keeps none alive. The
    // mutex guards both this map and the prune threshold.
    static std::unordered_map<std::string, std::weak_ptr<const Document>> documents;
    static size_t pruneAt = 64;
    {
        std::lock_guard lock(mutex);
        if (auto found = documents.find(text); found != documents.end()) {
            if (auto document = found->second.lock()) return document;
        }
    }
    // Read outside the lock; a text that does not read throws and is not kept.
    auto document = std::make_shared<const Document>(makeJson(data::decodeJson(text)));
    std::lock_guard lock(mutex);
    // The lock was released while decoding, so two threads may both have missed the same text.
    // Whichever stores first wins and the other drops its own copy, which keeps one document per
    // text.
    auto& slot = documents[text];
    if (auto other = slot.lock()) return other;  // read by another thread meanwhile
    slot = document;
    // Expired entries keep their text as key until a sweep. The next sweep waits for twice the
    // surviving count, but at least 64: 50 survivors give 100, 20 give 64. This spreads the cost
    // of sweeping over many insertions.
    if (documents.size() >= pruneAt) {
        std::erase_if(documents, [](const auto& item) { return item.second.expired(); });
        pruneAt = std::max<size_t>(64, documents.size() * 2);
    }
    return document;
}

SessionRecord SessionRecord::fromRow(const data::SessionRow& row) {
    auto record = std::make_shared<Data>();
    record->id = row.id;
    record->presetId = row.presetId;
    record->presetName = row.presetName;
    record->document = documentOf(row.preset);
    record->preset = record->document->json;
    record->session.startedAt = row.startedAt;
    const std::optional<Json> log = json::parse(row.log);
    if (!log) {
        throw data::DbError(data::DbError::Kind::format, "The stored session log is not JSON");
    }
    if (!log->is_array()) {
        throw data::DbError(data::DbError::Kind::type,
                            "The stored session log does not hold a list");
    }
    record->session.log.reserve(log->size());
    for (const Json& event : *log) {
        record->session.log.push_back(engine::LogEvent::fromJson(event));
    }
    record->endedAt = row.endedAt;
    record->status = row.status;
    record->ratings = ratingsOf(row.review);
    record->distractions = distractionsOf(row.review);
    return SessionRecord(std::move(record));
}

engine::Replay SessionRecord::replayUntil(double now) const {
    const auto& timeline = this->timeline();
    assert(timeline && "replayUntil needs a timeline");
    return engine::replay(*timeline, m_data->session, m_data->endedAt.value_or(now));
}

std::vector<std::pair<double, double>> SessionRecord::focusSpans(double now) const {
    const auto& timeline = this->timeline();
    // replayUntil dereferences the timeline, so its absence has to be handled before the call.
    if (!timeline) {
        return {};
    }
    return focusSpansOf(*this, replayUntil(now), now);
}

std::vector<std::pair<double, double>> focusSpansOf(const SessionRecord& session,
                                                    const engine::Replay& replay, double now) {
    return focusSpansOf(session.timeline(), session.endedAt(), replay, now);
}

// Walks each focus period with a cursor marking where unpaused time resumes. For a period 0 to 100
// with pauses 20 to 40 and 30 to 50, the first pause emits (0, 20) and moves the cursor to 40, the
// second only moves it to 50, and the tail adds (50, 100).
std::vector<std::pair<double, double>> focusSpansOf(const std::optional<engine::Timeline>& timeline,
                                                    std::optional<double> endedAt,
                                                    const engine::Replay& replay, double now) {
    if (!timeline) {
        return {};
    }
    std::vector<engine::ActualPause> pauses = replay.pauses;
    // The cursor only moves forward, so pauses must come in order of start; an earlier pause met
    // late would no longer be cut out.
    std::stable_sort(pauses.begin(), pauses.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    std::vector<std::pair<double, double>> spans;
    for (const engine::ActualPeriod& actual : replay.periods) {
        // The index is range-checked before it is used to look up the period's kind.
        if (actual.index < 0 || actual.index >= static_cast<int>(timeline->periods.size()) ||
            timeline->periods[static_cast<size_t>(actual.index)].kind != "focus") {
            continue;
        }
        // A period still open runs to the session's end, or to `now` while the session has none.
        const double end = actual.end ? *actual.end : endedAt.value_or(now);
        double cursor = actual.start;
        for (const engine::ActualPause& pause : pauses) {
            const double clippedStart = std::max(pause.start, cursor);
            // A pause without an end covers the rest of the period.
            const double clippedEnd = pause.end ? std::min(*pause.end, end) : end;
            // Clipping leaves nothing of a pause that lies outside the period or was already
            // covered by an earlier one, so it is passed over.
            if (clippedStart < clippedEnd) {
                if (cursor < clippedStart) {
                    spans.emplace_back(cursor, clippedStart);
                }
                cursor = clippedEnd;
            }
        }
        // No tail is added when a pause reaches the period's end.
        if (end > cursor) {
            spans.emplace_back(cursor, end);
        }
    }
    return spans;
}

double SessionRecord::focusSeconds(double now) const {
    double total = 0;
    for (const auto& [start, end] : focusSpans(now)) {
        total += end - start;
    }
    return total;
}

}  // namespace quill::state
