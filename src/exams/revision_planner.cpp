/*
 * Builds the revision sessions one day at a time and provides the texts and preset document that
 * go with them. makePlan turns the day's minutes into a number of slots, asks placeSessions for
 * start times, then fills the slots, past papers first and topics after. Its TopicState records
 * carry each topic's next due date from one day to the next, which is what spaces the repetitions.
 */
#include "exams/revision_planner.h"

#include "engine/duration.h"
#include "l10n/l10n.h"
#include "schedule/local_time.h"
#include "util/format.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace quill::exams {

namespace {

constexpr int kLastEnd = 1380;  // 23:00
constexpr int kGap = 15;
constexpr int kMaxSession = 60;
constexpr int kBuildUpTo = 120;

// Days until a placed topic is due again, by confidence and placement (1st to
// 4th and later).
constexpr int kSpacing[3][4] = {{1, 2, 3, 4}, {2, 3, 5, 7}, {3, 5, 8, 12}};

// One topic's progress while makePlan walks the days, or a whole exam's when it has no topics.
// exam and index are positions in the caller's list.
struct TopicState {
    size_t exam;
    int index;  // -1: the exam as a whole
    Confidence confidence;
    QDate due;
    std::optional<QDate> last;
    int count = 0;
    QDate placedOn;
};

}  // namespace

// Each hit moves p to the end of the span, so p only grows, and the search ends once a full pass
// moves nothing. Touching is allowed: a session may end in the minute a span starts. From 1140
// with length 45 and busy 1170 to 1200, 1185 > 1170 moves p to 1200; the next try starts at 1200 +
// 45 + 15 = 1260.
std::vector<int> placeSessions(int count, int length, int startMinute, BusyMinutes busy) {
    std::stable_sort(busy.begin(), busy.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> found;
    int c = startMinute;
    while (static_cast<int>(found.size()) < count) {
        int p = c;
        bool moved = true;
        while (moved) {
            moved = false;
            for (const auto& [start, end] : busy) {
                if (p < end && p + length > start) {
                    p = end;
                    moved = true;
                }
            }
        }
        // Later tries only start later, so the first session that would end after 23:00 ends the
        // search.
        if (p + length > kLastEnd) break;
        found.push_back(p);
        c = p + length + kGap;
    }
    return found;
}

int minutesForDay(const PlanOptions& given, int daysToExam) {
    const PlanOptions options = given.sanitized();
    const int daily = options.dailyMinutes;
    if (!options.buildUp || daysToExam > 7 || daily >= kBuildUpTo) return daily;
    // Rises evenly from 7 days ahead to 1, where it reaches 120. With 45 a day, 7 days give 45 +
    // round(75 / 7) = 56, 4 days 88 and 1 day 120. makePlan passes 1 or more, as it counts only
    // exams after the day.
    return daily + static_cast<int>(std::round((8.0 - daysToExam) *
                                               static_cast<double>(kBuildUpTo - daily) / 7.0));
}

int spacingDays(Confidence confidence, int placement) {
    // The row is the enum value, so kSpacing must keep the order of Confidence. A topic that is
    // okay at placement 6 clamps to 4 and gets 7 days.
    return kSpacing[static_cast<int>(confidence)][std::clamp(placement, 1, 4) - 1];
}

int daysBetween(QDate a, QDate b) {
    return static_cast<int>(a.daysTo(b));
}

std::vector<PlannedSession> makePlan(const std::vector<Exam>& exams, const PlanOptions& given,
                                     const QDateTime& now, const BusyFn& busy) {
    std::vector<PlannedSession> plan;
    if (exams.empty()) return plan;
    const PlanOptions options = given.sanitized();
    const QDate today = now.date();
    QDate last = exams.front().date;
    for (const Exam& exam : exams) last = std::max(last, exam.date);

    std::vector<TopicState> states;
    for (size_t e = 0; e < exams.size(); ++e) {
        if (exams[e].topics.empty()) {
            states.push_back({e, -1, Confidence::okay, today, std::nullopt, 0, QDate()});
        }
        for (size_t t = 0; t < exams[e].topics.size(); ++t) {
            states.push_back({e, static_cast<int>(t), exams[e].topics[t].confidence, today,
                              std::nullopt, 0, QDate()});
        }
    }

    // Sanitized options have at least 1 minute a day, so len is never 0 in the division below.
    const int len = std::min(options.dailyMinutes, kMaxSession);
    const int64_t nowMs = now.toMSecsSinceEpoch();
    // Stops before the last exam's date, so each day has an exam ahead and d gets a real value.
    for (QDate day = today; day < last; day = day.addDays(1)) {
        if (options.sundaysFree && day.dayOfWeek() == 7) continue;
        std::vector<size_t> ahead;
        int d = INT32_MAX;
        for (size_t e = 0; e < exams.size(); ++e) {
            if (exams[e].date > day) {
                ahead.push_back(e);
                d = std::min(d, daysBetween(day, exams[e].date));
            }
        }
        // Whole sessions only: with 45 a day, 4 days ahead gives 88 / 45 = 1 and 3 days ahead 99 /
        // 45 = 2.
        const int count = minutesForDay(options, d) / len;
        std::vector<int64_t> starts;
        for (int slot :
             placeSessions(count, len, options.startMinute, busy ? busy(day) : BusyMinutes{})) {
            const QDateTime at = schedule::localAt(day, slot);
            // Slots already begun today are dropped, not moved later, so today may get fewer
            // sessions than count.
            if (at.isValid() && at.toMSecsSinceEpoch() > nowMs) {
                starts.push_back(at.toMSecsSinceEpoch());
            }
        }
        if (starts.empty()) continue;

        std::vector<PlannedSession> sessions;
        for (size_t e : ahead) {
            if (sessions.size() < starts.size() && daysBetween(day, exams[e].date) == 1) {
                sessions.push_back({{}, len, exams[e].id, SessionKind::pastPaper, {}, {}});
            }
        }
        while (sessions.size() < starts.size()) {
            std::vector<TopicState*> candidates;
            for (TopicState& s : states) {
                if (exams[s.exam].date > day && s.placedOn != day) candidates.push_back(&s);
            }
            TopicState* taken = nullptr;
            std::vector<TopicState*> due;
            for (TopicState* s : candidates) {
                if (!(s->due > day)) due.push_back(s);
            }
            if (!due.empty()) {
                // Least sure first, then the nearer exam, then the longest overdue; ties keep list
                // order.
                std::stable_sort(due.begin(), due.end(), [&exams](TopicState* a, TopicState* b) {
                    if (a->confidence != b->confidence) return a->confidence < b->confidence;
                    if (exams[a->exam].date != exams[b->exam].date) {
                        return exams[a->exam].date < exams[b->exam].date;
                    }
                    return a->due < b->due;
                });
                taken = due.front();
            } else {
                std::vector<TopicState*> rest;
                for (TopicState* s : candidates) {
                    // With nothing due, a topic may be taken early, but not on the day after its
                    // last session unless its exam is tomorrow.
                    const bool yesterday = s->last && daysBetween(*s->last, day) < 2;
                    const bool examTomorrow = daysBetween(day, exams[s->exam].date) == 1;
                    if (!yesterday || examTomorrow) rest.push_back(s);
                }
                std::stable_sort(rest.begin(), rest.end(), [](TopicState* a, TopicState* b) {
                    if (a->due != b->due) return a->due < b->due;
                    return a->confidence < b->confidence;
                });
                if (!rest.empty()) taken = rest.front();
            }
            if (!taken) break;
            taken->placedOn = day;
            taken->count += 1;
            taken->last = day;
            // Counted from the day it was placed, not the day it fell due: an okay topic first
            // placed on Monday is due on Wednesday and, placed again then, on Saturday.
            taken->due = day.addDays(spacingDays(taken->confidence, taken->count));
            const Exam& exam = exams[taken->exam];
            if (taken->index < 0) {
                sessions.push_back({{}, len, exam.id, SessionKind::general, {}, {}});
            } else {
                const Topic& topic = exam.topics[static_cast<size_t>(taken->index)];
                sessions.push_back(
                    {{}, len, exam.id, SessionKind::topic, topic.name, taken->confidence});
            }
        }
        for (size_t i = 0; i < sessions.size(); ++i) {
            // Both loops above stop at starts.size(), so starts[i] exists. Past papers come first
            // in sessions and so take the earliest slots.
            sessions[i].at = QDateTime::fromMSecsSinceEpoch(starts[i]);
            plan.push_back(std::move(sessions[i]));
        }
    }
    return plan;
}

std::optional<Exam> nextExam(const std::vector<Exam>& exams, const QDateTime& now) {
    std::optional<Exam> next;
    for (const Exam& exam : exams) {
        if (exam.date < now.date()) continue;
        if (!next || exam.date < next->date) next = exam;
    }
    return next;
}

QString countdown(const Exam& exam, const QDateTime& now) {
    const auto texts = l10n::current();
    const QString subject = QString::fromStdString(exam.subject);
    const int n = daysBetween(now.date(), exam.date);
    if (n == 0) return texts->examPlanToday(subject);
    if (n == 1) return texts->examPlanTomorrow(subject);
    return texts->examPlanDaysTo(n, subject);
}

QString describeOptions(const PlanOptions& given) {
    const PlanOptions options = given.sanitized();
    const auto texts = l10n::current();
    const QString daily = util::fmtShort(options.dailyMinutes * 60.0);
    // The same limits as in minutesForDay, so a build-up is mentioned only where the daily time
    // can rise.
    if (!options.buildUp || options.dailyMinutes >= kBuildUpTo) {
        return texts->examPlanPerDay(daily);
    }
    return texts->examPlanPerDayBuildUp(daily, util::fmtShort(kBuildUpTo * 60.0));
}

QString revisionName(const QString& subject) {
    return l10n::current()->examPlanRevisionName(subject);
}

// The breaks count towards the length, so they are taken off before the focus time is shared out.
// 60 minutes make 2 blocks, 60 - 10 = 50 and 25 each; 51 make 2 blocks with 41 of focus, 21 and
// 20, the first block taking the remainder.
Json revisionPreset(const QString& subject, int minutes) {
    const int blocks = minutes > 50 ? (minutes + 49) / 50 : 1;
    const int total = minutes - 10 * (blocks - 1);
    const int each = total / blocks;
    const std::string label = l10n::current()->examPlanRevision().toStdString();
    Json sequence = Json::array();
    for (int b = 0; b < blocks; ++b) {
        if (b > 0) {
            sequence.push_back(
                Json{{"kind", "short-break"}, {"duration", engine::formatDuration(600)}});
        }
        const int length = b == 0 ? each + total % blocks : each;
        sequence.push_back(Json{{"kind", "focus"},
                                {"label", label},
                                {"duration", engine::formatDuration(int64_t{length} * 60)}});
    }
    return Json{
        {"format", "seq/1"}, {"name", revisionName(subject).toStdString()}, {"sequence", sequence}};
}

}  // namespace quill::exams
