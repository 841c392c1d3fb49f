#pragma once

#include "engine/json.h"
#include "exams/exam_plan.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The revision planner: spaced repetition of each exam's topics by confidence, a
// past paper the day before each exam, more time a day in the last week,
// sessions placed from a start time around busy spans and never past 23:00; and
// the revision preset and short texts of the exam screens. Pure functions in
// local time, calendar arithmetic on dates; texts from the current catalogue. UI
// thread.
namespace quill::exams {

enum class SessionKind { topic, general, pastPaper };

// The exam plan's revision session. (The history's planned session is
// history::PlannedSession, a different record.)
struct PlannedSession {
    QDateTime at;  // local start
    int minutes = 0;
    std::string examId;
    SessionKind kind = SessionKind::topic;
    std::optional<std::string> topic;      // kind topic only
    std::optional<Confidence> confidence;  // kind topic only, at planning time
    bool operator==(const PlannedSession&) const = default;
};

// Busy minutes of a day: (start minute, end minute) pairs.
using BusyMinutes = std::vector<std::pair<int, int>>;
using BusyFn = std::function<BusyMinutes(QDate)>;

// Start minutes of up to `count` sessions of `length` minutes from `startMinute`,
// each clear of every busy span, 15 minutes apart, none ending after 23:00.
std::vector<int> placeSessions(int count, int length, int startMinute, BusyMinutes busy);

// Minutes of revision on a day whose nearest exam is `daysToExam` days ahead:
// the daily time, built up towards 120 minutes in the last week when asked.
int minutesForDay(const PlanOptions& options, int daysToExam);

// Days until a topic placed for the `placement`-th time (1 on) is due again.
int spacingDays(Confidence confidence, int placement);

// The revision sessions for `exams` from now up to the day before the last exam,
// in time order. Options outside their range are planned with the defaults.
std::vector<PlannedSession> makePlan(const std::vector<Exam>& exams, const PlanOptions& options,
                                     const QDateTime& now, const BusyFn& busy);

// The earliest exam dated today or later.
std::optional<Exam> nextExam(const std::vector<Exam>& exams, const QDateTime& now);

// "Maths is today", "... is tomorrow", "5 days to Maths".
QString countdown(const Exam& exam, const QDateTime& now);

// Calendar days from a's date to b's date (negative when b is earlier).
int daysBetween(QDate a, QDate b);

// "45 min a day now, up to 2 h in the last week." or "2 h a day."
QString describeOptions(const PlanOptions& options);

// "Revision: " + subject.
QString revisionName(const QString& subject);

// The "seq/1" document of an exam's revision: blocks of at most 50 minutes of
// focus, 10-minute breaks between them, `minutes` in all.
Json revisionPreset(const QString& subject, int minutes);

}  // namespace quill::exams
