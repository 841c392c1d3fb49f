#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Free time of a day: the busy record that every source shares (calendars,
// planned sessions, prayer times), the free gaps of a day window around them and
// the placing of sessions into those gaps. Pure functions; any thread.
namespace quill::schedule {

// Where a busy span comes from.
enum class BusyKind { event, planned, prayer };

// One busy interval of local date-times, with what it is when known.
struct BusySpan {
    QDateTime start;
    QDateTime end;
    std::optional<QString> label;
    BusyKind kind = BusyKind::event;
    bool operator==(const BusySpan&) const = default;
};

// A free interval; `end` is strictly after `start`.
struct FreeGap {
    QDateTime start;
    QDateTime end;
    bool operator==(const FreeGap&) const = default;
};

// The free gaps, in time order, of the window from `fromMinute` to `toMinute` of
// `day`'s date, starting no earlier than `now`, around the busy spans widened by
// ten minutes on each side. Spans that ended by the cursor or start after the
// window are ignored. Minutes outside 0..1440 are held to the day; an invalid
// span (either end invalid) is ignored.
std::vector<FreeGap> freeGaps(const QDateTime& day, const std::vector<BusySpan>& busy,
                              int64_t fromMinute, const QDateTime& now, int64_t toMinute);

// Up to `count` start times, ascending, for sessions of `lengthSeconds`: one at
// the start of each gap in turn, then further ones 15 minutes after the previous
// session in the same gap; every start rounded up to five minutes. A length that
// is not positive places nothing.
std::vector<QDateTime> fitSessions(const std::vector<FreeGap>& gaps, int64_t lengthSeconds,
                                   int64_t count);

// `t` with seconds and smaller parts dropped and the minute raised to the next
// multiple of five, unless it already is one with nothing below it.
QDateTime round5(const QDateTime& t);

}  // namespace quill::schedule
