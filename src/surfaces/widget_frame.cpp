/*
 * Turns a widget frame into JSON and a short text, and compares frames by what they show. The JSON
 * map is the base of the comparison, so a key added there also counts in it.
 */
#include "surfaces/widget_frame.h"

#include "engine/rounding.h"

namespace quill::surfaces {

const char* widgetTargetName(WidgetTarget target) {
    switch (target) {
        case WidgetTarget::run:
            return "run";
        case WidgetTarget::presets:
            return "presets";
    }
    // Reached only for a value outside the enumerators.
    return "run";
}

std::string toString(WidgetTarget target) {
    return std::string("WidgetTarget.") + widgetTargetName(target);
}

// Scaling comes before rounding, so 2.0006 s becomes 2000.6 and then 2001; a bare cast would cut
// it to 2000.
int64_t epochMs(double seconds) {
    return static_cast<int64_t>(roundHalfAway(seconds * 1000));
}

namespace {

Json msOrNull(const std::optional<double>& seconds) {
    return seconds ? Json(epochMs(*seconds)) : Json(nullptr);
}

}  // namespace

Json WidgetFrame::toJson() const {
    Json map = Json::object();
    map["from"] = epochMs(from);
    map["label"] = label.toStdString();
    map["tone"] = tone;
    map["title"] = title.toStdString();
    map["caption"] = caption.toStdString();
    map["open"] = widgetTargetName(open);
    map["countdownTo"] = msOrNull(countdownTo);
    map["countUpFrom"] = msOrNull(countUpFrom);
    map["clock"] = clock ? Json(clock->toStdString()) : Json(nullptr);
    map["icon"] = icon ? Json(*icon) : Json(nullptr);
    return map;
}

std::string WidgetFrame::toString() const {
    return std::to_string(epochMs(from)) + " " + label.toStdString() + " | " + title.toStdString() +
           " | " + caption.toStdString();
}

// Times are compared after rounding to milliseconds, so countdowns to 10.0001 and 10.0002 count as
// the same here, though operator== tells them apart.
bool WidgetFrame::sameAs(const WidgetFrame& other) const {
    Json a = toJson();
    Json b = other.toJson();
    a.erase("from");
    b.erase("from");
    return a == b;
}

}  // namespace quill::surfaces
