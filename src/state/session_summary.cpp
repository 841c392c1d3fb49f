#include "state/session_summary.h"

#include "state/focus_spans.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <unordered_map>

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

// Appends values to one buffer, which Unpacker reads back in the same order.
class Packer {
public:
    template <class T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const std::byte*>(&value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof(T));
    }
    void putText(const std::string& text) {
        put(static_cast<uint32_t>(text.size()));
        const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
        m_bytes.insert(m_bytes.end(), bytes, bytes + text.size());
    }
    // The buffer, exactly as long as what was put; none when nothing was.
    std::unique_ptr<const std::byte[]> take() const {
        if (m_bytes.empty()) return nullptr;
        auto packed = std::make_unique_for_overwrite<std::byte[]>(m_bytes.size());
        std::memcpy(packed.get(), m_bytes.data(), m_bytes.size());
        return packed;
    }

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
    std::string getText() {
        const auto size = get<uint32_t>();
        std::string text(reinterpret_cast<const char*>(m_at), size);
        m_at += size;
        return text;
    }

private:
    const std::byte* m_at;
};

// A walked period is packed as a byte of these flags, then its index unless it
// follows the one before, its start unless it is the end of the one before, and
// its end if it has one. The replay walks periods one after the other, so most
// periods take a byte and their end.
constexpr uint8_t kHasEnd = 1;
constexpr uint8_t kNextIndex = 2;
constexpr uint8_t kStartsAtLastEnd = 4;
constexpr int kEndedByShift = 3;  // the EndedBy plus one above the flags; none is 0

bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

void packPeriods(Packer& packer, const std::vector<engine::ActualPeriod>& periods) {
    int64_t lastIndex = -1;
    std::optional<double> lastEnd;
    for (const engine::ActualPeriod& period : periods) {
        uint8_t flags = 0;
        if (period.end) flags |= kHasEnd;
        if (period.index == lastIndex + 1) flags |= kNextIndex;
        if (lastEnd && sameBits(period.start, *lastEnd)) flags |= kStartsAtLastEnd;
        if (period.endedBy) {
            flags |= static_cast<uint8_t>((static_cast<int>(*period.endedBy) + 1) << kEndedByShift);
        }
        packer.put(flags);
        if (!(flags & kNextIndex)) packer.put(static_cast<int32_t>(period.index));
        if (!(flags & kStartsAtLastEnd)) packer.put(period.start);
        if (period.end) packer.put(*period.end);
        lastIndex = period.index;
        lastEnd = period.end;
    }
}

// Reads `count` packed periods, handing each to `each`.
template <class Each>
void unpackPeriods(Unpacker& unpacker, uint32_t count, Each each) {
    int64_t lastIndex = -1;
    std::optional<double> lastEnd;
    for (uint32_t i = 0; i < count; ++i) {
        const auto flags = unpacker.get<uint8_t>();
        engine::ActualPeriod period;
        period.index = (flags & kNextIndex) ? static_cast<int>(lastIndex + 1)
                                            : static_cast<int>(unpacker.get<int32_t>());
        period.start = (flags & kStartsAtLastEnd) ? *lastEnd : unpacker.get<double>();
        if (flags & kHasEnd) period.end = unpacker.get<double>();
        if (const int endedBy = flags >> kEndedByShift; endedBy > 0) {
            period.endedBy = static_cast<engine::EndedBy>(endedBy - 1);
        }
        lastIndex = period.index;
        lastEnd = period.end;
        each(period);
    }
}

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
    auto data = std::make_shared<Data>();
    data->id = record.id();
    data->shared = sharedOf({record.presetId(), record.presetName(), record.status(),
                             record.ratings(), record.document()});
    data->startedAt = record.session().startedAt;
    data->endedAt = record.endedAt();
    data->distractions = static_cast<uint32_t>(record.distractions().size());
    if (!data->endedAt) {
        data->open = std::make_unique<const SessionRecord>(record);
        return SessionSummary(std::move(data));
    }
    // With an end the replay stops there, whatever the time asked about.
    const double end = *data->endedAt;
    Packer packer;
    if (record.timeline()) {
        const engine::Replay replay = record.replayUntil(end);
        packPeriods(packer, replay.periods);
        for (const engine::ActualPause& pause : replay.pauses) {
            packer.put(pause.start);
            packer.put(pause.end.value_or(std::numeric_limits<double>::quiet_NaN()));
        }
        data->walked = static_cast<uint32_t>(replay.periods.size());
        data->walkedPauses = static_cast<uint32_t>(replay.pauses.size());
    }
    const std::vector<LoggedPause> pauses = loggedPauses(record.session(), end);
    for (const LoggedPause& pause : pauses) {
        packer.put(pause.start);
        packer.put(pause.seconds);
        packer.put(static_cast<uint8_t>(pause.reason.has_value()));
        if (pause.reason) packer.putText(*pause.reason);
    }
    data->pauses = static_cast<uint32_t>(pauses.size());
    data->packed = packer.take();
    return SessionSummary(std::move(data));
}

SessionSummary SessionSummary::fromRow(const data::SessionRow& row) {
    return of(SessionRecord::fromRow(row));
}

engine::Replay SessionSummary::replayUntil(double now) const {
    if (m_data->open) return m_data->open->replayUntil(now);
    assert(timeline() && "replayUntil needs a timeline");
    engine::Replay replay;
    if (!m_data->packed) return replay;
    Unpacker unpacker(m_data->packed.get());
    replay.periods.reserve(m_data->walked);
    unpackPeriods(unpacker, m_data->walked, [&replay](const engine::ActualPeriod& period) {
        replay.periods.push_back(period);
    });
    replay.pauses.reserve(m_data->walkedPauses);
    for (uint32_t i = 0; i < m_data->walkedPauses; ++i) {
        engine::ActualPause pause;
        pause.start = unpacker.get<double>();
        if (const auto end = unpacker.get<double>(); !std::isnan(end)) pause.end = end;
        replay.pauses.push_back(pause);
    }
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
    if (m_data->open) return loggedPauses(m_data->open->session(), now);
    std::vector<LoggedPause> pauses;
    if (!m_data->packed) return pauses;
    Unpacker unpacker(m_data->packed.get());
    // Past what the replay walked.
    unpackPeriods(unpacker, m_data->walked, [](const engine::ActualPeriod&) {});
    for (uint32_t i = 0; i < m_data->walkedPauses; ++i) {
        unpacker.get<double>();
        unpacker.get<double>();
    }
    pauses.reserve(m_data->pauses);
    for (uint32_t i = 0; i < m_data->pauses; ++i) {
        LoggedPause pause;
        pause.start = unpacker.get<double>();
        pause.seconds = unpacker.get<double>();
        if (unpacker.get<uint8_t>()) pause.reason = unpacker.getText();
        pauses.push_back(std::move(pause));
    }
    return pauses;
}

}  // namespace quill::state
