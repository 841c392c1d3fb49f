#pragma once

#include "data/db_g.h"
#include "engine/json.h"
#include "state/session_summary.h"
#include "util/zone_guard.h"

#include <QByteArray>
#include <QDateTime>
#include <QTime>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Texts print as themselves in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Shared helpers of the review tests: a local zone for the length of a test,
// local date-times and session records made from a small document and a log.
namespace quill::history::testing {

// Sets the process's local zone for its lifetime.
using ZoneScope = ZoneGuard;

// The two zones every time-dependent table runs in: one whose clock changes at
// 01:00 / 02:00, one whose clock changes at midnight.
inline const char* const kZones[] = {"Europe/London", "America/Santiago"};

inline QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

inline double secs(const QDateTime& t) {
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0;
}

// A document of periods given as (kind, seconds) pairs; "open" as the kind gives
// an open-ended focus period with that maximum, "confirm" a confirm-to-advance
// focus period.
inline std::string document(const std::vector<std::pair<std::string, int>>& periods,
                            const std::string& name = "Study") {
    Json doc = Json::object();
    doc["format"] = "seq/1";
    doc["name"] = name;
    Json sequence = Json::array();
    for (const auto& [kind, seconds] : periods) {
        Json node = Json::object();
        const std::string duration = "PT" + std::to_string(seconds) + "S";
        if (kind == "open") {
            node["kind"] = "focus";
            node["duration"] = duration;
            node["open"] = Json{{"max", duration}};
        } else if (kind == "confirm") {
            node["kind"] = "focus";
            node["duration"] = duration;
            node["advance"] = "confirm";
        } else {
            node["kind"] = kind;
            node["duration"] = duration;
        }
        sequence.push_back(node);
    }
    doc["sequence"] = sequence;
    return doc.dump();
}

// One logged event: type name, time and an optional reason.
struct Event {
    std::string type;
    double at = 0;
    std::optional<std::string> reason;
};

struct SessionSpec {
    std::string id = "s1";
    std::optional<std::string> presetId = std::string("p1");
    std::string name = "Study";
    std::string preset;
    double startedAt = 0;
    std::vector<Event> log;
    std::optional<double> endedAt;
    std::string status = "done";
    std::map<int, int> ratings;
};

inline state::SessionSummary record(const SessionSpec& spec) {
    Json log = Json::array();
    for (const Event& event : spec.log) {
        Json e = Json::object();
        e["type"] = event.type;
        e["at"] = event.at;
        if (event.reason) e["reason"] = *event.reason;
        log.push_back(e);
    }
    std::optional<std::string> review;
    if (!spec.ratings.empty()) {
        Json ratings = Json::object();
        for (const auto& [index, stars] : spec.ratings) ratings[std::to_string(index)] = stars;
        review = Json{{"ratings", ratings}}.dump();
    }
    data::SessionRow row{spec.id,    spec.presetId, spec.name,   spec.preset,  spec.startedAt,
                         log.dump(), spec.endedAt,  spec.status, std::nullopt, review,
                         1,          std::nullopt,  true};
    return state::SessionSummary::fromRow(row);
}

// A finished session of one focus period that ran `seconds` from `start`.
inline state::SessionSummary focusSession(const std::string& id, double start, int seconds,
                                          const std::string& presetId = "p1",
                                          const std::string& name = "Study") {
    SessionSpec spec;
    spec.id = id;
    spec.presetId = presetId;
    spec.name = name;
    spec.preset = document({{"focus", seconds}}, name);
    spec.startedAt = start;
    spec.endedAt = start + seconds;
    spec.status = "done";
    return record(spec);
}

inline data::ScheduleRow scheduleRow(const std::string& id, const std::string& presetId,
                                     int64_t days, int64_t minute, int64_t createdAt,
                                     std::optional<std::string> date = std::nullopt) {
    return data::ScheduleRow{id,        presetId,     days,         std::move(date), minute,
                             "ask",     std::nullopt, std::nullopt, std::nullopt,    createdAt,
                             createdAt, std::nullopt, true};
}

}  // namespace quill::history::testing
