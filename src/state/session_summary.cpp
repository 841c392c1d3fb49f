#include "state/session_summary.h"

#include "state/focus_spans.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace quill::state {
namespace {

using Shared = SessionSummary::Shared;

size_t hashOf(const Shared& fields) {
    size_t hash = std::hash<const void*>{}(fields.document.get());
    const auto mix = [&hash](size_t value) {
        hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(fields.presetId ? std::hash<std::string>{}(*fields.presetId) : 0);
    mix(fields.presetId.has_value());
    mix(std::hash<std::string>{}(fields.presetName));
    mix(std::hash<std::string>{}(fields.status));
    for (const auto& [index, stars] : fields.ratings) {
        mix(std::hash<int>{}(index));
        mix(std::hash<int>{}(stars));
    }
    return hash;
}

bool sameFields(const Shared& a, const Shared& b) {
    return a.document == b.document && a.presetId == b.presetId && a.presetName == b.presetName &&
           a.status == b.status && a.ratings == b.ratings;
}

// The shared value equal to `fields`: the one summaries already hold, or `fields`
// made shared. Kept weakly, so a value no summary holds any more is freed.
std::shared_ptr<const Shared> sharedOf(Shared&& fields) {
    static std::mutex mutex;
    static std::unordered_multimap<size_t, std::weak_ptr<const Shared>> held;
    static size_t pruneAt = 64;
    const size_t hash = hashOf(fields);
    std::lock_guard lock(mutex);
    const auto [first, last] = held.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (auto other = it->second.lock(); other && sameFields(*other, fields)) return other;
    }
    auto made = std::make_shared<const Shared>(std::move(fields));
    held.emplace(hash, made);
    if (held.size() >= pruneAt) {
        std::erase_if(held, [](const auto& item) { return item.second.expired(); });
        pruneAt = std::max<size_t>(64, held.size() * 2);
    }
    return made;
}

bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// How a time is packed against a time before it (its base): as the same time,
// as whole seconds or milliseconds after it (only where adding them to the base
// gives back the very same bits), or as all its bits. Times a session logs are
// mostly whole seconds or milliseconds apart, so most take two to four bytes.
enum class TimeForm : uint8_t { same = 0, seconds = 1, milliseconds = 2, bits = 3 };

double timeAfter(double base, TimeForm form, int64_t steps) {
    const auto apart = static_cast<double>(steps);
    return form == TimeForm::seconds ? base + apart : base + apart / 1000.0;
}

// A time as a form and, for seconds or milliseconds, how many.
struct PackedTime {
    TimeForm form = TimeForm::bits;
    int64_t steps = 0;
};

PackedTime packedTime(double base, double time) {
    if (sameBits(time, base)) return {TimeForm::same};
    // Step counts beyond 2^53 are no longer whole numbers a double holds exactly.
    constexpr double kMostSteps = 9007199254740992.0;
    const double apart = time - base;
    for (const auto& [form, scale] :
         {std::pair{TimeForm::seconds, 1.0}, std::pair{TimeForm::milliseconds, 1000.0}}) {
        const double steps = std::round(apart * scale);
        if (!(std::fabs(steps) < kMostSteps)) continue;  // also NaN
        const auto count = static_cast<int64_t>(steps);
        if (sameBits(timeAfter(base, form, count), time)) return {form, count};
    }
    return {};
}

// Appends values to one buffer, which Unpacker reads back in the same order.
class Packer {
public:
    template <class T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const std::byte*>(&value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof(T));
    }
    // Seven bits a byte, low bits first; the top bit says another byte follows.
    void putCount(uint64_t value) {
        for (; value >= 0x80; value >>= 7) put(static_cast<uint8_t>(value | 0x80));
        put(static_cast<uint8_t>(value));
    }
    void putSigned(int64_t value) {
        // Small values of either sign take few bytes.
        putCount((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
    }
    void putText(const std::string& text) {
        putCount(text.size());
        const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
        m_bytes.insert(m_bytes.end(), bytes, bytes + text.size());
    }
    // What packedTime(base, time) said of `time`, after the form's bits.
    void putTime(const PackedTime& packed, double time) {
        switch (packed.form) {
            case TimeForm::same:
                break;
            case TimeForm::seconds:
            case TimeForm::milliseconds:
                putSigned(packed.steps);
                break;
            case TimeForm::bits:
                put(time);
                break;
        }
    }
    const std::vector<std::byte>& bytes() const { return m_bytes; }

private:
    std::vector<std::byte> m_bytes;
};

class Unpacker {
public:
    explicit Unpacker(const std::byte* at) : m_at(at) {}
    template <class T>
    T get() {
        T value;
        std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    uint64_t getCount() {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = get<uint8_t>();
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return value;
        }
    }
    int64_t getSigned() {
        const uint64_t value = getCount();
        return static_cast<int64_t>((value >> 1) ^ (~(value & 1) + 1));
    }
    std::string getText() {
        const auto size = static_cast<size_t>(getCount());
        std::string text(reinterpret_cast<const char*>(m_at), size);
        m_at += size;
        return text;
    }
    double getTime(double base, TimeForm form) {
        switch (form) {
            case TimeForm::same:
                return base;
            case TimeForm::seconds:
            case TimeForm::milliseconds:
                return timeAfter(base, form, getSigned());
            case TimeForm::bits:
                return get<double>();
        }
        return base;
    }

private:
    const std::byte* m_at;
};

// The form of a time at `shift` in a byte of flags.
uint8_t formBits(const PackedTime& packed, int shift) {
    return static_cast<uint8_t>(static_cast<uint8_t>(packed.form) << shift);
}
TimeForm formAt(uint8_t flags, int shift) {
    return static_cast<TimeForm>((flags >> shift) & 3);
}

// A walked period is packed as a byte of these flags and the forms of its start
// (against the time packed before it: the end of the period before, or the
// session's start) and its end (against its start), then its index unless it
// follows the one before, then its start and end as their forms say. The replay
// walks periods one after the other, so most periods take a byte and their end.
constexpr uint8_t kHasEnd = 1;
constexpr uint8_t kNextIndex = 2;
constexpr int kStartShift = 2;
constexpr int kEndShift = 4;
constexpr int kEndedByShift = 6;  // the EndedBy plus one; none is 0
static_assert(static_cast<int>(engine::EndedBy::end) + 1 < 4);

void packPeriods(Packer& packer, const std::vector<engine::ActualPeriod>& periods, double base) {
    int64_t lastIndex = -1;
    for (const engine::ActualPeriod& period : periods) {
        const PackedTime start = packedTime(base, period.start);
        const PackedTime end = period.end ? packedTime(period.start, *period.end) : PackedTime{};
        uint8_t flags = formBits(start, kStartShift);
        if (period.end) flags |= kHasEnd | formBits(end, kEndShift);
        if (period.index == lastIndex + 1) flags |= kNextIndex;
        if (period.endedBy) {
            flags |= static_cast<uint8_t>((static_cast<int>(*period.endedBy) + 1) << kEndedByShift);
        }
        packer.put(flags);
        if (!(flags & kNextIndex)) packer.putSigned(period.index);
        packer.putTime(start, period.start);
        if (period.end) packer.putTime(end, *period.end);
        lastIndex = period.index;
        base = period.end.value_or(period.start);
    }
}

// Reads `count` packed periods, handing each to `each`.
template <class Each>
void unpackPeriods(Unpacker& unpacker, uint64_t count, double base, Each each) {
    int64_t lastIndex = -1;
    for (uint64_t i = 0; i < count; ++i) {
        const auto flags = unpacker.get<uint8_t>();
        engine::ActualPeriod period;
        period.index = (flags & kNextIndex) ? static_cast<int>(lastIndex + 1)
                                            : static_cast<int>(unpacker.getSigned());
        period.start = unpacker.getTime(base, formAt(flags, kStartShift));
        if (flags & kHasEnd) period.end = unpacker.getTime(period.start, formAt(flags, kEndShift));
        if (const int endedBy = flags >> kEndedByShift; endedBy > 0) {
            period.endedBy = static_cast<engine::EndedBy>(endedBy - 1);
        }
        lastIndex = period.index;
        base = period.end.value_or(period.start);
        each(period);
    }
}

// A pause the replay walked is a byte with the forms of its start (against the
// time packed before it: the pause before, or the session's start) and of its
// end (against its start), then those times.
constexpr uint8_t kPauseHasEnd = 4;
constexpr int kPauseStartShift = 0;
constexpr int kPauseEndShift = 3;

void packWalkedPauses(Packer& packer, const std::vector<engine::ActualPause>& pauses, double base) {
    for (const engine::ActualPause& pause : pauses) {
        const PackedTime start = packedTime(base, pause.start);
        const PackedTime end = pause.end ? packedTime(pause.start, *pause.end) : PackedTime{};
        uint8_t flags = formBits(start, kPauseStartShift);
        if (pause.end) flags |= kPauseHasEnd | formBits(end, kPauseEndShift);
        packer.put(flags);
        packer.putTime(start, pause.start);
        if (pause.end) packer.putTime(end, *pause.end);
        base = pause.end.value_or(pause.start);
    }
}

template <class Each>
void unpackWalkedPauses(Unpacker& unpacker, uint64_t count, double base, Each each) {
    for (uint64_t i = 0; i < count; ++i) {
        const auto flags = unpacker.get<uint8_t>();
        engine::ActualPause pause;
        pause.start = unpacker.getTime(base, formAt(flags, kPauseStartShift));
        if (flags & kPauseHasEnd) {
            pause.end = unpacker.getTime(pause.start, formAt(flags, kPauseEndShift));
        }
        base = pause.end.value_or(pause.start);
        each(pause);
    }
}

// A pause of the log is a byte with the forms of its start (against the start
// of the pause before, or the session's start) and of its length (against none),
// and whether it has a reason, then those times and the reason.
constexpr int kLoggedStartShift = 0;
constexpr int kLoggedSecondsShift = 2;
constexpr uint8_t kLoggedHasReason = 16;

void packLoggedPauses(Packer& packer, const std::vector<LoggedPause>& pauses, double base) {
    for (const LoggedPause& pause : pauses) {
        const PackedTime start = packedTime(base, pause.start);
        const PackedTime seconds = packedTime(0, pause.seconds);
        uint8_t flags = formBits(start, kLoggedStartShift) | formBits(seconds, kLoggedSecondsShift);
        if (pause.reason) flags |= kLoggedHasReason;
        packer.put(flags);
        packer.putTime(start, pause.start);
        packer.putTime(seconds, pause.seconds);
        if (pause.reason) packer.putText(*pause.reason);
        base = pause.start;
    }
}

std::vector<LoggedPause> unpackLoggedPauses(Unpacker& unpacker, uint64_t count, double base) {
    std::vector<LoggedPause> pauses;
    pauses.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const auto flags = unpacker.get<uint8_t>();
        LoggedPause pause;
        pause.start = unpacker.getTime(base, formAt(flags, kLoggedStartShift));
        pause.seconds = unpacker.getTime(0, formAt(flags, kLoggedSecondsShift));
        if (flags & kLoggedHasReason) pause.reason = unpacker.getText();
        base = pause.start;
        pauses.push_back(std::move(pause));
    }
    return pauses;
}

// The counts at the start of the packed bytes.
struct PackedCounts {
    uint64_t distractions = 0;
    uint64_t walked = 0;
    uint64_t walkedPauses = 0;
    uint64_t pauses = 0;

    static PackedCounts read(Unpacker& unpacker) {
        PackedCounts counts;
        counts.distractions = unpacker.getCount();
        counts.walked = unpacker.getCount();
        counts.walkedPauses = unpacker.getCount();
        counts.pauses = unpacker.getCount();
        return counts;
    }
};

}  // namespace

std::vector<LoggedPause> loggedPauses(const engine::Session& session, double end) {
    // The log in time order: a log appended out of order (a pause recorded late
    // from another device) still pairs each pause with the resume after it.
    std::vector<const engine::LogEvent*> events;
    events.reserve(session.log.size());
    for (const engine::LogEvent& event : session.log) events.push_back(&event);
    std::stable_sort(
        events.begin(), events.end(),
        [](const engine::LogEvent* a, const engine::LogEvent* b) { return a->at < b->at; });

    std::vector<LoggedPause> pauses;
    const engine::LogEvent* open = nullptr;
    auto close = [&](double at) {
        pauses.push_back({open->at, at - open->at, open->reason});
        open = nullptr;
    };
    for (const engine::LogEvent* event : events) {
        switch (event->type) {
            case engine::LogType::pause:
                if (!open) open = event;
                break;
            case engine::LogType::resume:
            case engine::LogType::end:
                if (open) close(event->at);
                break;
            case engine::LogType::advance:
            case engine::LogType::extend:
                break;
        }
    }
    if (open) close(end);
    return pauses;
}

SessionSummary SessionSummary::of(const SessionRecord& record) {
    const std::string& id = record.id();
    const std::optional<double>& endedAt = record.endedAt();
    const double startedAt = record.session().startedAt;
    Packer packer;
    if (endedAt) {
        // With an end the replay stops there, whatever the time asked about.
        const double end = *endedAt;
        std::optional<engine::Replay> replay;
        if (record.timeline()) replay = record.replayUntil(end);
        const std::vector<LoggedPause> pauses = loggedPauses(record.session(), end);
        packer.putCount(record.distractions().size());
        packer.putCount(replay ? replay->periods.size() : 0);
        packer.putCount(replay ? replay->pauses.size() : 0);
        packer.putCount(pauses.size());
        if (replay) {
            packPeriods(packer, replay->periods, startedAt);
            packWalkedPauses(packer, replay->pauses, startedAt);
        }
        packLoggedPauses(packer, pauses, startedAt);
    }
    const std::vector<std::byte>& packed = packer.bytes();
    auto shared = sharedOf({record.presetId(), record.presetName(), record.status(),
                            record.ratings(), record.document()});

    // Nothing after the allocation throws.
    const size_t recordSize = endedAt ? 0 : sizeof(SessionRecord);
    void* memory = ::operator new(sizeof(Block) + recordSize + id.size() + packed.size());
    auto* block = new (memory) Block;
    block->idSize = static_cast<uint32_t>(id.size());
    block->shared = std::move(shared);
    block->startedAt = startedAt;
    block->endedAt = endedAt;
    auto* tail = reinterpret_cast<char*>(block + 1);
    if (!endedAt) new (tail) SessionRecord(record);
    std::memcpy(tail + recordSize, id.data(), id.size());
    if (!packed.empty()) std::memcpy(tail + recordSize + id.size(), packed.data(), packed.size());
    return SessionSummary(block);
}

SessionSummary SessionSummary::fromRow(const data::SessionRow& row) {
    return of(SessionRecord::fromRow(row));
}

SessionSummary::SessionSummary(const SessionSummary& other) noexcept : m_block(other.m_block) {
    // A new copy only needs the count to grow; what the block holds was written
    // before any copy reached another thread.
    if (m_block) m_block->refs.fetch_add(1, std::memory_order_relaxed);
}

SessionSummary::SessionSummary(SessionSummary&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)) {}

SessionSummary& SessionSummary::operator=(const SessionSummary& other) noexcept {
    SessionSummary copy(other);
    std::swap(m_block, copy.m_block);
    return *this;
}

SessionSummary& SessionSummary::operator=(SessionSummary&& other) noexcept {
    SessionSummary taken(std::move(other));
    std::swap(m_block, taken.m_block);
    return *this;
}

SessionSummary::~SessionSummary() {
    release();
}

void SessionSummary::release() noexcept {
    if (!m_block) return;
    // The last copy to let go sees every other copy's reads done before it frees.
    if (m_block->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (!m_block->endedAt) m_block->open().~SessionRecord();
    m_block->~Block();
    ::operator delete(m_block);
    m_block = nullptr;
}

size_t SessionSummary::distractionCount() const {
    if (!m_block->endedAt) return m_block->open().distractions().size();
    Unpacker unpacker(m_block->packed());
    return static_cast<size_t>(unpacker.getCount());
}

engine::Replay SessionSummary::replayUntil(double now) const {
    if (!m_block->endedAt) return m_block->open().replayUntil(now);
    assert(timeline() && "replayUntil needs a timeline");
    engine::Replay replay;
    Unpacker unpacker(m_block->packed());
    const PackedCounts counts = PackedCounts::read(unpacker);
    replay.periods.reserve(counts.walked);
    unpackPeriods(
        unpacker, counts.walked, startedAt(),
        [&replay](const engine::ActualPeriod& period) { replay.periods.push_back(period); });
    replay.pauses.reserve(counts.walkedPauses);
    unpackWalkedPauses(
        unpacker, counts.walkedPauses, startedAt(),
        [&replay](const engine::ActualPause& pause) { replay.pauses.push_back(pause); });
    return replay;
}

std::vector<std::pair<double, double>> SessionSummary::focusSpans(double now) const {
    if (!timeline()) return {};
    return focusSpansOf(*this, replayUntil(now), now);
}

std::vector<std::pair<double, double>> focusSpansOf(const SessionSummary& session,
                                                    const engine::Replay& replay, double now) {
    return focusSpansOf(session.timeline(), session.endedAt(), replay, now);
}

double SessionSummary::focusSeconds(double now) const {
    double total = 0;
    for (const auto& [start, end] : focusSpans(now)) total += end - start;
    return total;
}

std::vector<LoggedPause> SessionSummary::pauses(double now) const {
    if (!m_block->endedAt) return loggedPauses(m_block->open().session(), now);
    Unpacker unpacker(m_block->packed());
    const PackedCounts counts = PackedCounts::read(unpacker);
    // Past what the replay walked.
    unpackPeriods(unpacker, counts.walked, startedAt(), [](const engine::ActualPeriod&) {});
    unpackWalkedPauses(unpacker, counts.walkedPauses, startedAt(),
                       [](const engine::ActualPause&) {});
    return unpackLoggedPauses(unpacker, counts.pauses, startedAt());
}

}  // namespace quill::state
