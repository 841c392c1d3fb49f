#pragma once

#include "engine/json.h"

#include <QString>

#include <optional>
#include <string>

// One frame of the home-screen timetable: what the widget draws from its start
// until the next frame's start. Immutable value; any thread.
namespace quill::surfaces {

// The screen a tap on the widget opens, in this order.
enum class WidgetTarget { run, presets };

// "run" or "presets".
const char* widgetTargetName(WidgetTarget target);
// "WidgetTarget." followed by the name.
std::string toString(WidgetTarget target);

struct WidgetFrame {
    double from = 0;   // epoch seconds
    QString label;     // the large line
    std::string tone;  // "muted", "focus" or a period kind
    QString title;
    QString caption;
    WidgetTarget open = WidgetTarget::run;
    std::optional<double> countdownTo;  // epoch seconds
    std::optional<double> countUpFrom;  // epoch seconds
    std::optional<QString> clock;       // a fixed clock text, while paused
    std::optional<std::string> icon;    // the preset's icon name

    // Every key always present, in this order: "from", "label", "tone", "title",
    // "caption", "open", "countdownTo", "countUpFrom", "clock", "icon"; times as
    // epoch milliseconds rounded to the nearest integer, absent values as null.
    Json toJson() const;
    // The start in milliseconds, the label, the title and the caption.
    std::string toString() const;
    // Whether the two frames show the same thing: their maps agree on every key but "from".
    bool sameAs(const WidgetFrame& other) const;
    bool operator==(const WidgetFrame&) const = default;
};

// Epoch seconds as epoch milliseconds, rounded to the nearest integer.
int64_t epochMs(double seconds);

}  // namespace quill::surfaces
