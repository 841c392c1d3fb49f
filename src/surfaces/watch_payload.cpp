/*
 * Turns a run into the JSON sent to a watch. The payload is built afresh from the run's session
 * and timeline on each call, with one object per log event and one per period. Absent values of a
 * period are written as null so its keys stay the same, whereas a log event leaves out "seconds"
 * when it has none.
 */
#include "surfaces/watch_payload.h"

#include "l10n/l10n.h"
#include "surfaces/lamplight_colours.h"

namespace quill::surfaces {

namespace {

Json orNull(const std::optional<int64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json periodJson(const engine::Period& p) {
    Json map = Json::object();
    map["name"] = l10n::periodName(QString::fromStdString(p.kind), QString::fromStdString(p.label))
                      .toStdString();
    map["kind"] = p.kind;
    // A colour set on the period wins over the one of its kind, but the ink below comes from the
    // kind in both cases.
    map["color"] =
        static_cast<int64_t>(p.color ? lamplightSwatchFill(*p.color) : lamplightKindFill(p.kind));
    map["ink"] = static_cast<int64_t>(lamplightKindAccent(p.kind));
    map["duration"] = p.duration;
    map["confirm"] = p.confirm;
    map["grace"] = orNull(p.grace);
    // "openMax" is null both for a period that is not open and for an open one without a limit;
    // this flag tells the two apart.
    map["open"] = p.open.has_value();
    map["openMax"] = p.open ? orNull(p.open->max) : Json(nullptr);
    map["round"] = p.round ? Json(*p.round) : Json(nullptr);
    map["of"] = p.of ? Json(*p.of) : Json(nullptr);
    Json cues = Json::array();
    for (const auto& cue : p.cues) {
        Json c = Json::object();
        c["at"] = cue.at;
        c["duration"] = cue.duration;
        c["pause"] = cue.mode == engine::CueMode::pause;
        cues.push_back(std::move(c));
    }
    map["cues"] = std::move(cues);
    return map;
}

}  // namespace

Json watchPayload(const run::ActiveRun* run) {
    Json payload = Json::object();
    payload["v"] = 1;
    if (!run) {
        payload["run"] = nullptr;
        return payload;
    }
    Json r = Json::object();
    r["id"] = run->id();
    r["name"] = run->name();
    r["startedAt"] = run->session().startedAt;
    Json log = Json::array();
    for (const auto& event : run->session().log) {
        Json e = Json::object();
        e["type"] = engine::logTypeName(event.type);
        e["at"] = event.at;
        // The reason a pause was tagged with stays on this device.
        if (event.seconds) e["seconds"] = *event.seconds;
        log.push_back(std::move(e));
    }
    r["log"] = std::move(log);
    r["warn"] = true;
    Json periods = Json::array();
    // Periods keep the timeline's order, so their place in the array is their place in the
    // session.
    for (const auto& p : run->timeline().periods) periods.push_back(periodJson(p));
    r["periods"] = std::move(periods);
    payload["run"] = std::move(r);
    return payload;
}

// The payload is built and dropped, and the task finishes without waiting for anything.
QCoro::Task<> NoWatchLink::follow(run::RunPtr run) {
    (void)watchPayload(run.get());
    co_return;
}

}  // namespace quill::surfaces
