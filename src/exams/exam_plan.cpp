/*
 * Copies the exam planner's records and converts them to and from JSON. ExamPlanState is the root:
 * its toJson and fromJson call those of the exams, the options and the applied plan, and an exam
 * does the same for its topics. Reading throws std::invalid_argument at the first value of a wrong
 * type, so one bad exam rejects the whole state, but an unknown confidence or an option out of
 * range falls back to a default.
 */
#include "exams/exam_plan.h"

#include "schedule/local_time.h"

#include <QString>

#include <stdexcept>

namespace quill::exams {

namespace {

// Treats null like an absent key. The pointer leads into the map and is valid only while that map
// lives unchanged.
const Json* present(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return nullptr;
    return &*found;
}

// For required fields: absent, null and non-text values all throw, while an empty text passes. The
// reference points into the map.
const std::string& text(const Json& map, const char* key) {
    const Json* value = present(map, key);
    if (!value || !value->is_string()) {
        throw std::invalid_argument(std::string("The exam has no text \"") + key + "\"");
    }
    return value->get_ref<const std::string&>();
}

void requireObject(const Json& map, const char* what) {
    if (!map.is_object()) throw std::invalid_argument(std::string(what) + " is not an object");
}

// Accepts a null pointer and returns an empty map for it, so the result of present() can be passed
// straight in. A single item that is not text rejects the whole map.
std::map<std::string, std::string> textMap(const Json* value, const char* what) {
    std::map<std::string, std::string> out;
    if (!value) return out;
    requireObject(*value, what);
    for (const auto& [key, item] : value->items()) {
        if (!item.is_string()) throw std::invalid_argument(std::string(what) + " holds a non-text");
        out.emplace(key, item.get<std::string>());
    }
    return out;
}

}  // namespace

const char* confidenceName(Confidence confidence) {
    switch (confidence) {
        case Confidence::shaky:
            return "shaky";
        case Confidence::okay:
            return "okay";
        case Confidence::solid:
            return "solid";
    }
    // Reached only by a value outside the enumerators; it matches the fallback of
    // confidenceFromName.
    return "okay";
}

// A null pointer and any unknown name both give okay, which is why "okay" itself needs no test.
Confidence confidenceFromName(const std::string* name) {
    if (name && *name == "shaky") return Confidence::shaky;
    if (name && *name == "solid") return Confidence::solid;
    return Confidence::okay;
}

Json Topic::toJson() const {
    return Json{{"name", name}, {"confidence", confidenceName(confidence)}};
}

// An empty optional keeps the current value, so clearing the topics takes an empty vector, not
// nullopt. The id cannot be changed here.
Exam Exam::copyWith(std::optional<std::string> newSubject, std::optional<QDate> newDate,
                    std::optional<std::vector<Topic>> newTopics) const {
    return {id, newSubject ? std::move(*newSubject) : subject, newDate.value_or(date),
            newTopics ? std::move(*newTopics) : topics};
}

Json Exam::toJson() const {
    Json list = Json::array();
    for (const Topic& topic : topics) list.push_back(topic.toJson());
    return Json{{"id", id}, {"subject", subject}, {"date", schedule::ymd(date)}, {"topics", list}};
}

Exam Exam::fromJson(const Json& map) {
    requireObject(map, "An exam");
    Exam exam;
    exam.id = text(map, "id");
    exam.subject = text(map, "subject");
    // QDate gives an invalid date for text it cannot read or a day that does not exist, such as
    // 2023-02-30, and the check below turns that into an error.
    exam.date = QDate::fromString(QString::fromStdString(text(map, "date")), Qt::ISODate);
    if (!exam.date.isValid()) throw std::invalid_argument("The exam date does not read");
    // An exam without topics is valid and keeps an empty list.
    if (const Json* topics = present(map, "topics")) {
        if (!topics->is_array()) throw std::invalid_argument("The topics are not a list");
        for (const Json& topic : *topics) {
            requireObject(topic, "A topic");
            // The name of a topic is required, but its confidence is not: a missing one or one
            // that is not text is passed on as a null pointer and reads as okay.
            const Json* confidence = present(topic, "confidence");
            exam.topics.push_back(
                {text(topic, "name"),
                 confidenceFromName(confidence && confidence->is_string()
                                        ? &confidence->get_ref<const std::string&>()
                                        : nullptr)});
        }
    }
    return exam;
}

// Values are taken as given, without a range check; sanitized() is a separate step. The returned
// list is positional, so its order must follow the members of PlanOptions.
PlanOptions PlanOptions::copyWith(std::optional<int> daily, std::optional<bool> build,
                                  std::optional<bool> sundays, std::optional<int> start) const {
    return {daily.value_or(dailyMinutes), build.value_or(buildUp), sundays.value_or(sundaysFree),
            start.value_or(startMinute)};
}

// Works on a copy and replaces each bad value on its own, so a wrong start leaves a good daily
// time alone. A start counts minutes from 0 to 1439, which is 23:59; 1440 already falls back to
// the default.
PlanOptions PlanOptions::sanitized() const {
    PlanOptions o = *this;
    if (o.dailyMinutes < 1) o.dailyMinutes = kDefaultDailyMinutes;
    if (o.startMinute < 0 || o.startMinute > 1439) o.startMinute = kDefaultStartMinute;
    return o;
}

Json PlanOptions::toJson() const {
    return Json{{"dailyMinutes", dailyMinutes},
                {"buildUp", buildUp},
                {"sundaysFree", sundaysFree},
                {"startMinute", startMinute}};
}

PlanOptions PlanOptions::fromJson(const Json& map) {
    requireObject(map, "The options");
    auto integer = [&map](const char* key, int fallback) {
        const Json* value = present(map, key);
        if (!value) return fallback;
        // A number with a fraction part in its JSON form, even 30.0, is not an integer here and
        // throws.
        if (!value->is_number_integer()) {
            throw std::invalid_argument(std::string("The option ") + key + " is not a number");
        }
        const int64_t n = value->get<int64_t>();
        // A plain cast could wrap 5000000000 to 705032704, which would pass as a daily time.
        // INT32_MIN is below both lower limits, so sanitized() replaces it with the default for
        // either field.
        return n < INT32_MIN || n > INT32_MAX ? INT32_MIN : static_cast<int>(n);
    };
    auto flag = [&map](const char* key, bool fallback) {
        const Json* value = present(map, key);
        if (!value) return fallback;
        if (!value->is_boolean()) {
            throw std::invalid_argument(std::string("The option ") + key + " is not a flag");
        }
        return value->get<bool>();
    };
    // Wrong types have thrown by the time sanitized() runs, so it only has to deal with range.
    PlanOptions options;
    options.dailyMinutes = integer("dailyMinutes", kDefaultDailyMinutes);
    options.buildUp = flag("buildUp", true);
    options.sundaysFree = flag("sundaysFree", true);
    options.startMinute = integer("startMinute", kDefaultStartMinute);
    // A daily time below a minute would divide by zero when planning, and a start
    // outside the day names no time: both read as the defaults.
    return options.sanitized();
}

// The containers start as an explicit array and objects, so empty ones are written as [] and {}
// and not as null.
Json AppliedPlan::toJson() const {
    Json ids = Json::array();
    for (const std::string& id : scheduleIds) ids.push_back(id);
    Json presets = Json::object();
    for (const auto& [exam, preset] : presetIds) presets[exam] = preset;
    Json labelMap = Json::object();
    for (const auto& [schedule, label] : labels) labelMap[schedule] = label;
    return Json{{"scheduleIds", ids}, {"presetIds", presets}, {"labels", labelMap}};
}

// All three parts are optional: a missing one reads as empty.
AppliedPlan AppliedPlan::fromJson(const Json& map) {
    requireObject(map, "The applied plan");
    AppliedPlan plan;
    if (const Json* ids = present(map, "scheduleIds")) {
        if (!ids->is_array()) throw std::invalid_argument("The schedule ids are not a list");
        for (const Json& id : *ids) {
            if (!id.is_string()) throw std::invalid_argument("A schedule id is not a text");
            plan.scheduleIds.push_back(id.get<std::string>());
        }
    }
    plan.presetIds = textMap(present(map, "presetIds"), "The preset ids");
    plan.labels = textMap(present(map, "labels"), "The labels");
    return plan;
}

// The applied plan is carried over unchanged even when the exams or options are replaced, so it
// can differ from what they would now give.
ExamPlanState ExamPlanState::copyWith(std::optional<std::vector<Exam>> newExams,
                                      std::optional<PlanOptions> newOptions) const {
    return {newExams ? std::move(*newExams) : exams, newOptions.value_or(options), applied};
}

Json ExamPlanState::toJson() const {
    Json list = Json::array();
    for (const Exam& exam : exams) list.push_back(exam.toJson());
    Json map{{"exams", list}, {"options", options.toJson()}};
    // The key is written only when a plan has been applied; fromJson reads its absence as no
    // applied plan.
    if (applied) map["applied"] = applied->toJson();
    return map;
}

ExamPlanState ExamPlanState::fromJson(const Json& map) {
    requireObject(map, "The exam plan");
    ExamPlanState state;
    if (const Json* exams = present(map, "exams")) {
        if (!exams->is_array()) throw std::invalid_argument("The exams are not a list");
        for (const Json& exam : *exams) state.exams.push_back(Exam::fromJson(exam));
    }
    // Without options in the map, the state keeps those of a default-constructed PlanOptions.
    if (const Json* options = present(map, "options")) {
        state.options = PlanOptions::fromJson(*options);
    }
    if (const Json* applied = present(map, "applied")) {
        state.applied = AppliedPlan::fromJson(*applied);
    }
    return state;
}

}  // namespace quill::exams
