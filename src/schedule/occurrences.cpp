/*
 * Turns schedule rows into the instants at which they fall, and from these works out what was
 * missed, what should start now and where an occurrence could move. occurrenceTimes does the
 * calendar work on row indices and milliseconds, and occurrences joins each result to a copy of
 * its row. missedOccurrences, nextFreeSlot and dueToStart each ask occurrences for a window around
 * now and filter it. Nothing is kept between calls, so the answers depend on the arguments and the
 * local zone alone.
 */
#include "schedule/occurrences.h"

#include "l10n/l10n.h"
#include "schedule/local_time.h"
#include "util/format.h"

#include <QStringList>

#include <algorithm>

#include <ctime>

namespace quill::schedule {
namespace {

constexpr int64_t kHourMs = 3'600'000;

// A missing or unreadable date gives none: such a one-off row has no occurrences, and
// describeSchedule falls back to a general text for it.
std::optional<QDate> oneOffDate(const data::ScheduleRow& row) {
    if (!row.date) return std::nullopt;
    const QDate date = QDate::fromString(QString::fromStdString(*row.date), "yyyy-MM-dd");
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace

// Unknown text counts as ask, so dueToStart never picks a row whose mode it cannot read.
StartMode startModeOf(const data::ScheduleRow& row) {
    if (row.start == "start") return StartMode::start;
    if (row.start == "ready") return StartMode::ready;
    return StartMode::ask;
}

std::string startModeName(StartMode mode) {
    switch (mode) {
        case StartMode::ask:
            return "ask";
        case StartMode::start:
            return "start";
        case StartMode::ready:
            return "ready";
    }
    return "ask";
}

// The instant is read from this->at because the parameter of the same name has already been moved
// from. Members are initialised in declaration order, so m_ms has to be declared after at.
Occurrence::Occurrence(data::ScheduleRow schedule, QDateTime at)
    : schedule(std::move(schedule)), at(std::move(at)), m_ms(this->at.toMSecsSinceEpoch()) {}

Occurrence::Occurrence(data::ScheduleRow schedule, QDateTime at, int64_t ms)
    : schedule(std::move(schedule)), at(std::move(at)), m_ms(ms) {}

// missedOccurrences looks this key up among the dismissed ones, so a change of its form would make
// keys saved in the old form stop matching. The instant is part of it, so dismissing one
// occurrence leaves the schedule's others alone.
std::string Occurrence::payload() const {
    return "schedule:" + schedule.id + ":" + std::to_string(m_ms);
}

// Both ends of the window are exclusive: an occurrence exactly at from or at to is left out. A
// caller that wants the first instant included has to start a little earlier, as busyOfDay does.
std::vector<OccurrenceTime> occurrenceTimes(const std::vector<data::ScheduleRow>& rows,
                                            const QDateTime& from, const QDateTime& to) {
    if (!from.isValid() || !to.isValid() || from >= to) return {};
    const int64_t fromMs = from.toMSecsSinceEpoch();
    const int64_t toMs = to.toMSecsSinceEpoch();
    // Occurrences compare by instant, then by row: no row gives one instant twice,
    // so this order is the stable order by instant of the rows walked in turn.
    const auto earlier = [](const OccurrenceTime& a, const OccurrenceTime& b) {
        return a.ms != b.ms ? a.ms < b.ms : a.row < b.row;
    };
    // A row's occurrence on `day` when it lies in the window; a date that the
    // zone skips altogether has none.
    const auto consider = [toMs](const LocalDay& day, size_t row, int64_t minute, int64_t after,
                                 std::vector<OccurrenceTime>& out) {
        const auto ms = day.msAt(minute);
        if (!ms || *ms <= after || *ms >= toMs || !day.holds(*ms)) return;
        out.push_back({row, *ms, day.date()});
    };

    // What the day walk needs of a repeating row. The index leads back to the row and also breaks
    // ties between rows at the same time.
    struct Weekly {
        size_t row = 0;
        int64_t minute = 0;
        int64_t after = 0;
        int64_t days = 0;
    };
    std::vector<Weekly> weekly;
    std::vector<OccurrenceTime> oneOffs;
    for (size_t index = 0; index < rows.size(); ++index) {
        const data::ScheduleRow& row = rows[index];
        if (row.deletedAt || row.minute < 0 || row.minute > 1439) continue;
        // The skip limit is exclusive like the window's start, so an occurrence exactly at
        // skipUntil is skipped too.
        const int64_t after = row.skipUntil ? std::max(fromMs, *row.skipUntil) : fromMs;
        if (row.days == 0) {
            if (const auto date = oneOffDate(row)) {
                consider(LocalDay(*date), index, row.minute, after, oneOffs);
            }
            continue;
        }
        // Only the low seven bits name weekdays. A value such as 128 is not zero, so the row is no
        // one-off, yet it falls on no day.
        if ((row.days & 127) == 0) continue;
        weekly.push_back({index, row.minute, after, row.days});
    }
    std::sort(oneOffs.begin(), oneOffs.end(), earlier);
    if (weekly.empty()) return oneOffs;
    // Within a day, rows by time of day give their occurrences nearly in order.
    std::sort(weekly.begin(), weekly.end(), [](const Weekly& a, const Weekly& b) {
        return a.minute != b.minute ? a.minute < b.minute : a.row < b.row;
    });

    // Calendar days from the date of `from` while the day starts before `to`;
    // each day's start moves forward even where a change of offset happens at
    // midnight. The zone's rules are read once for the whole walk.
    tzset();
    std::vector<OccurrenceTime> found;
    for (QDate date = from.date(); date.isValid(); date = date.addDays(1)) {
        const LocalDay day(date, LocalDay::ZoneRead{});
        const auto start = day.msAt(0);
        if (!start || *start >= toMs) break;
        // Qt numbers the weekdays from Monday as 1 to Sunday as 7, so Monday is bit 0 and a
        // Wednesday gives 1 << 2, which is 4.
        const int64_t bit = int64_t{1} << (date.dayOfWeek() - 1);
        for (const Weekly& w : weekly) {
            if (w.days & bit) consider(day, w.row, w.minute, w.after, found);
        }
    }
    // Out of order only where a change of offset moves a time of day past
    // another (a time in a skipped hour) or a clock turned back over midnight.
    if (!std::is_sorted(found.begin(), found.end(), earlier)) {
        std::sort(found.begin(), found.end(), earlier);
    }
    if (!oneOffs.empty()) {
        // The boundary is kept as a count because the insert may reallocate and invalidate
        // iterators. Both halves are already sorted, as inplace_merge requires.
        const auto middle = static_cast<std::ptrdiff_t>(found.size());
        found.insert(found.end(), oneOffs.begin(), oneOffs.end());
        std::inplace_merge(found.begin(), found.begin() + middle, found.end(), earlier);
    }
    return found;
}

std::vector<Occurrence> occurrences(const std::vector<data::ScheduleRow>& rows,
                                    const QDateTime& from, const QDateTime& to) {
    std::vector<Occurrence> out;
    std::vector<OccurrenceTime> times = occurrenceTimes(rows, from, to);
    out.reserve(times.size());
    for (const OccurrenceTime& t : times) {
        out.emplace_back(rows[t.row], QDateTime::fromMSecsSinceEpoch(t.ms), t.ms);
    }
    return out;
}

QString describeSchedule(const data::ScheduleRow& row) {
    const auto texts = l10n::current();
    // The clamp keeps the QTime valid for a row whose minute is out of range; 570 gives 09:30.
    const int64_t minute = std::clamp<int64_t>(row.minute, 0, 1439);
    const QString time = util::fmtTimeOfDay(QDateTime(
        QDate(2024, 1, 1), QTime(static_cast<int>(minute / 60), static_cast<int>(minute % 60))));
    QString days;
    if (row.days == 0) {
        const auto date = oneOffDate(row);
        days = date ? util::fmtDate(QDateTime(*date, QTime(12, 0))) : texts->scheduleOnce();
    } else {
        // Bit 0 is Monday: 31 is the five bits from Monday to Friday, and 96 is 32 + 64, Saturday
        // and Sunday.
        const int64_t bits = row.days & 127;
        if (bits == 127) {
            days = texts->plannerEveryDay();
        } else if (bits == 31) {
            days = texts->plannerWeekdays();
        } else if (bits == 96) {
            // Clearing the lowest set bit leaves zero only when a single day is set: 4 & 3 is 0,
            // but 5 & 4 is 4.
            days = texts->plannerWeekends();
        } else if (bits != 0 && (bits & (bits - 1)) == 0) {
            const QString plural[] = {texts->plannerEveryMonday(),    texts->plannerEveryTuesday(),
                                      texts->plannerEveryWednesday(), texts->plannerEveryThursday(),
                                      texts->plannerEveryFriday(),    texts->plannerEverySaturday(),
                                      texts->plannerEverySunday()};
            int index = 0;
            while (!(bits & (int64_t{1} << index))) ++index;
            days = plural[index];
        } else {
            QStringList names;
            // 1 January 2024 is a Monday.
            for (int i = 0; i < 7; ++i) {
                if (bits & (int64_t{1} << i)) {
                    names << util::weekdayShort(QDateTime(QDate(2024, 1, 1 + i), QTime(12, 0)));
                }
            }
            days = names.join(", ");
        }
    }
    QStringList parts{texts->plannerAt(days, time)};
    if (row.remindMinutes) {
        parts << texts->plannerReminderBefore(
            util::fmtDuration(static_cast<double>(*row.remindMinutes) * 60));
    }
    switch (startModeOf(row)) {
        case StartMode::ask:
            break;
        case StartMode::ready:
            parts << texts->plannerReadyCheckFirst();
            break;
        case StartMode::start:
            parts << texts->plannerStartsByItself();
            break;
    }
    return parts.join(QStringLiteral(" · "));
}

// A session keeps an occurrence when it has the same preset and began from half an hour before to
// two hours after it, both ends included: for 18:00, from 17:30 to 20:00.
bool keptBy(const Occurrence& occurrence, const SessionStart& session) {
    if (!session.first || *session.first != occurrence.schedule.presetId) return false;
    const int64_t at = occurrence.ms();
    const int64_t started = session.second.toMSecsSinceEpoch();
    return started >= at - kHourMs / 2 && started <= at + 2 * kHourMs;
}

std::vector<Occurrence> missedOccurrences(const std::vector<data::ScheduleRow>& rows,
                                          const std::vector<SessionStart>& sessions,
                                          const QDateTime& now,
                                          const std::set<std::string>& dismissed) {
    std::vector<Occurrence> out;
    // The window ends two hours ago because until then a session could still keep the occurrence:
    // one at 18:00 can count as missed only after 20:00. Those 72 hours old or older are no longer
    // reported.
    for (auto& o : occurrences(rows, now.addSecs(-72 * 3600), now.addSecs(-2 * 3600))) {
        // A schedule cannot have been missed at a time before it was created.
        if (o.schedule.createdAt >= o.ms()) continue;
        if (dismissed.count(o.payload())) continue;
        // A match does not use the session up, so one session can keep two close occurrences of
        // the same preset.
        const bool kept = std::any_of(sessions.begin(), sessions.end(),
                                      [&](const SessionStart& s) { return keptBy(o, s); });
        if (!kept) out.push_back(std::move(o));
    }
    return out;
}

// Tries the occurrence's time of day on each of the seven days after its date and returns the
// first that is in the future and clear of the other occurrences, or none.
std::optional<QDateTime> nextFreeSlot(const Occurrence& occurrence,
                                      const std::vector<data::ScheduleRow>& rows,
                                      const QDateTime& now) {
    std::vector<int64_t> taken;
    // For an occurrence already past, the last candidate lies about seven days ahead at most, so
    // eight days also take in what follows within two hours of it.
    for (const auto& o : occurrences(rows, now, now.addSecs(8 * 86400))) {
        taken.push_back(o.ms());
    }
    const QDate day = occurrence.at.date();
    const int64_t minute = occurrence.at.time().hour() * 60 + occurrence.at.time().minute();
    const int64_t nowMs = now.toMSecsSinceEpoch();
    for (int i = 1; i <= 7; ++i) {
        const QDateTime candidate = localAt(day.addDays(i), minute);
        if (!candidate.isValid()) continue;
        const int64_t ms = candidate.toMSecsSinceEpoch();
        if (ms <= nowMs) continue;
        // Exactly two hours apart is clear: with 18:00 taken, 19:59 is refused and 20:00 accepted.
        const bool clear = std::all_of(taken.begin(), taken.end(),
                                       [ms](int64_t t) { return std::abs(ms - t) >= 2 * kHourMs; });
        if (clear) return candidate;
    }
    return std::nullopt;
}

std::optional<Occurrence> dueToStart(const std::vector<data::ScheduleRow>& rows,
                                     const QDateTime& now, const LengthOf& lengthOf) {
    std::optional<Occurrence> last;
    const int64_t nowMs = now.toMSecsSinceEpoch();
    // The end is exclusive, so the extra second lets an occurrence at exactly now count, along
    // with one less than a second ahead.
    for (auto& o : occurrences(rows, now.addSecs(-24 * 3600), now.addMSecs(1000))) {
        if (startModeOf(o.schedule) != StartMode::start) continue;
        // An occurrence whose session would be over by now is dropped: at 1500 seconds, one from
        // 18:00 is out at 18:25. Where no length is known it stays due for the whole 24 hours.
        if (lengthOf) {
            if (const auto length = lengthOf(o.schedule.presetId)) {
                if (o.ms() + *length * 1000 <= nowMs) continue;
            }
        }
        // Occurrences come in ascending order, so overwriting leaves the latest one that is still
        // due.
        last = std::move(o);
    }
    return last;
}

}  // namespace quill::schedule
