#pragma once

#include "engine/json.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quill::run {

// A further action of a notification: its id and its label.
struct AlarmAction {
    std::string id;
    QString label;
    bool operator==(const AlarmAction&) const = default;
};

// One planned notification of a run or a schedule: when, what it says, on which
// channel, with which actions and payload. A plain value; any thread.
struct PlannedAlarm {
    double at = 0;  // epoch seconds
    QString title;
    QString body;
    std::string channel;                // "focus", "break", "cue", "warn" or "done"
    int again = 0;                      // 0 for a first alert, 1 to 3 for the repeats
    std::optional<std::string> sound;   // the period's sound, on period alerts only
    std::optional<double> countdownTo;  // epoch seconds; on period alerts only
    std::optional<double> timeout;      // seconds after which it may go away
    std::optional<QString> action;      // label of the main action; none for no main action
    std::string actionId = "advance";
    std::vector<AlarmAction> moreActions;
    std::optional<std::string> payload;    // "<run id>:<period index>"
    std::optional<std::string> backupKey;  // key in the alarm backup file

    // The ids of the actions offered: the main one when it has a label, then the others.
    std::vector<std::string> actionIds() const;

    // Every key written, null for an empty field, in the stored order.
    Json toJson() const;
    // Reads the stored form. "at" (a number), "title", "body" and "channel" are
    // required; the others fall back to their defaults. A missing required key or a
    // value of the wrong type throws std::invalid_argument.
    static PlannedAlarm fromJson(const Json& map);
    // For diagnostics: "1700000000 [focus focus again 1] Title: Body".
    std::string toString() const;

    bool operator==(const PlannedAlarm&) const = default;
};

}  // namespace quill::run
