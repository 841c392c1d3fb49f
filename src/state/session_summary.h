#pragma once

#include "data/db_g.h"
#include "engine/json.h"
#include "engine/run.h"
#include "engine/types.h"
#include "state/session_record.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::state {

// A pause as the session's log tells it, paired with what ended it.
struct LoggedPause {
    double start = 0;
    double seconds = 0;                 // up to the resume or end after it, or the session's end
    std::optional<std::string> reason;  // the reason code given when pausing
    bool operator==(const LoggedPause&) const = default;
};

// What the history lists, Insights, the calendar, the week card and the review
// cache read of a finished session, without its log: the row's small fields, what
// its replay walked and its pauses. A history of years holds tens of thousands of
// these, so each is one allocation, as small as it can be: the fields many
// sessions repeat (the preset's id, name and document, the status, the ratings)
// are one value shared by every summary that holds the same, and the session's
// own fields, its id's characters and what the replay walked and the pauses,
// packed, follow one another in one block that copies share. A session without
// an end keeps its whole record in its block, as what it walked still depends on
// the time asked about. Immutable; copies share everything. Any thread.
class SessionSummary {
public:
    // The summary of a decoded record.
    static SessionSummary of(const SessionRecord& record);
    // The summary of a sessions row; throws what SessionRecord::fromRow throws.
    static SessionSummary fromRow(const data::SessionRow& row);

    SessionSummary(const SessionSummary& other) noexcept;
    SessionSummary(SessionSummary&& other) noexcept;
    SessionSummary& operator=(const SessionSummary& other) noexcept;
    SessionSummary& operator=(SessionSummary&& other) noexcept;
    ~SessionSummary();

    // The session's id; valid while a copy of this summary lives.
    std::string_view id() const { return {m_block->tail() + m_block->idAt(), m_block->idSize}; }
    const std::optional<std::string>& presetId() const { return m_block->shared->presetId; }
    const std::string& presetName() const { return m_block->shared->presetName; }
    double startedAt() const { return m_block->startedAt; }
    const std::optional<double>& endedAt() const { return m_block->endedAt; }
    // "running", "done" or "ended", as stored.
    const std::string& status() const { return m_block->shared->status; }
    // Period index to stars (1 to 5).
    const std::map<int, int>& ratings() const { return m_block->shared->ratings; }
    // How many distractions the review recorded.
    size_t distractionCount() const;
    // The preset document as the session ran it, shared with every session of the
    // same stored text.
    const Json& preset() const { return *m_block->shared->document->json; }
    // The timeline of the preset document, or none; computed once.
    const std::optional<engine::Timeline>& timeline() const {
        return m_block->shared->document->timeline.get();
    }

    // Whether both are copies of one summary (a row summed up again, even to the
    // same values, is another). Caches of derived values key on it.
    bool sameAs(const SessionSummary& other) const { return m_block == other.m_block; }

    // What happened up to the end, or up to `now` while there is none; equal to
    // the record's replayUntil(now). Requires a timeline (check timeline() first).
    engine::Replay replayUntil(double now) const;
    // The wall-clock spans spent in focus periods, pauses cut out, in order; empty
    // without a timeline.
    std::vector<std::pair<double, double>> focusSpans(double now) const;
    // The summed length of focusSpans(now).
    double focusSeconds(double now) const;
    // The pauses of the log in time order, each closed by the resume or end after
    // it, or by the session's end (`now` while there is none).
    std::vector<LoggedPause> pauses(double now) const;

    // The fields that many sessions hold alike, kept once for all of them.
    struct Shared {
        std::optional<std::string> presetId;
        std::string presetName;
        std::string status;
        std::map<int, int> ratings;
        std::shared_ptr<const SessionRecord::Document> document;
    };

private:
    // The start of one summary's allocation, which its copies count. After it
    // come, without an end, the whole record; then the id's characters; then, with
    // an end, the packed bytes: the distractions, how many periods the replay
    // walked, its pauses and the log's pauses, then each of those.
    struct Block {
        std::atomic<uint32_t> refs{1};
        uint32_t idSize = 0;
        std::shared_ptr<const Shared> shared;
        double startedAt = 0;
        std::optional<double> endedAt;

        const char* tail() const { return reinterpret_cast<const char*>(this + 1); }
        // Where the id's characters begin in the tail.
        size_t idAt() const { return endedAt ? 0 : sizeof(SessionRecord); }
        // The record of a session without an end.
        const SessionRecord& open() const {
            return *std::launder(reinterpret_cast<const SessionRecord*>(tail()));
        }
        const std::byte* packed() const {
            return reinterpret_cast<const std::byte*>(tail() + idSize);
        }
    };
    static_assert(sizeof(Block) % alignof(SessionRecord) == 0);
    explicit SessionSummary(Block* block) noexcept : m_block(block) {}
    void release() noexcept;

    Block* m_block;  // shared by the copies; the last of them to go frees it
};

// The pauses of `session`'s log in time order (events logged at the same time
// keep their order), each closed by the resume or end after it, or at `end`.
std::vector<LoggedPause> loggedPauses(const engine::Session& session, double end);

}  // namespace quill::state
