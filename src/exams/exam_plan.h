#pragma once

#include "engine/json.h"

#include <QDate>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The exam plan as a value: the exams ahead with their topics and how sure the
// student feels of each, the planning options and what was last put on the
// schedule; and its JSON form, stored as text under the key "examPlan". Pure
// values; any thread.
namespace quill::exams {

// How sure the student feels of a topic; the order is the planning order.
enum class Confidence { shaky, okay, solid };

// "shaky", "okay" or "solid".
const char* confidenceName(Confidence confidence);
// The confidence of a name; okay for a missing or unknown one.
Confidence confidenceFromName(const std::string* name);

struct Topic {
    std::string name;
    Confidence confidence = Confidence::okay;

    Topic withConfidence(Confidence c) const { return {name, c}; }
    Json toJson() const;
    bool operator==(const Topic&) const = default;
};

struct Exam {
    std::string id;  // a version 4 UUID made when the exam is first saved
    std::string subject;
    QDate date;  // the local date of the exam day
    std::vector<Topic> topics;

    // A copy with the fields given replaced; the id always stays.
    Exam copyWith(std::optional<std::string> subject = std::nullopt,
                  std::optional<QDate> date = std::nullopt,
                  std::optional<std::vector<Topic>> topics = std::nullopt) const;
    Json toJson() const;
    // Throws std::invalid_argument without a text "id", "subject" or "date", with a
    // date that is not yyyy-MM-dd, or with a topic that is not an object with a
    // text "name".
    static Exam fromJson(const Json& map);
    bool operator==(const Exam&) const = default;
};

struct PlanOptions {
    static constexpr int kDefaultDailyMinutes = 45;
    static constexpr int kDefaultStartMinute = 1140;  // 19:00

    int dailyMinutes = kDefaultDailyMinutes;  // at least 1
    bool buildUp = true;
    bool sundaysFree = true;
    int startMinute = kDefaultStartMinute;  // 0 to 1439

    PlanOptions copyWith(std::optional<int> dailyMinutes = std::nullopt,
                         std::optional<bool> buildUp = std::nullopt,
                         std::optional<bool> sundaysFree = std::nullopt,
                         std::optional<int> startMinute = std::nullopt) const;
    // The same options with a daily time below 1 minute or a start outside the
    // day replaced by the default.
    PlanOptions sanitized() const;
    Json toJson() const;
    // Missing or null keys, a daily time below 1 and a start minute outside 0 to
    // 1439 take their defaults; a value of another type throws
    // std::invalid_argument.
    static PlanOptions fromJson(const Json& map);
    bool operator==(const PlanOptions&) const = default;
};

// What was last put on the schedule.
struct AppliedPlan {
    std::vector<std::string> scheduleIds;
    std::map<std::string, std::string> presetIds;  // exam id to revision preset id
    std::map<std::string, std::string> labels;     // schedule id to its label

    Json toJson() const;
    // Missing or null lists and maps read as empty; throws std::invalid_argument
    // for entries that are not texts.
    static AppliedPlan fromJson(const Json& map);
    bool operator==(const AppliedPlan&) const = default;
};

struct ExamPlanState {
    std::vector<Exam> exams;  // kept sorted by date
    PlanOptions options;
    std::optional<AppliedPlan> applied;

    // A copy with exams and/or options replaced; the applied plan always stays.
    ExamPlanState copyWith(std::optional<std::vector<Exam>> exams,
                           std::optional<PlanOptions> options = std::nullopt) const;
    Json toJson() const;
    // Throws std::invalid_argument when an exam, the options or the applied plan
    // do not read.
    static ExamPlanState fromJson(const Json& map);
    bool operator==(const ExamPlanState&) const = default;
};

}  // namespace quill::exams
