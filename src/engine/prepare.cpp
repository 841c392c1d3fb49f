/*
 * Works on shared documents without changing them: each step returns the pointer it was given when
 * it has nothing to do, and otherwise a changed copy. The anchor step asks slotFor for the time
 * left, puts it into a copy and tries that copy with expand. If there is no slot or the trial
 * fails, the document runs without an anchor.
 */
#include "engine/prepare.h"

#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/expand_detail.h"
#include "engine/params.h"
#include "engine/types.h"

#include <QDateTime>
#include <QTime>

#include <cmath>
#include <stdexcept>

namespace quill::engine {
namespace {

// The local time of day, in whole seconds after midnight, of an epoch time taken
// to the nearest millisecond.
int64_t localSecondOfDay(double now) {
    // Beyond 8.64e15 milliseconds from the epoch there is no date and time.
    constexpr double kLimit = 8.64e15;
    const double ms = std::round(now * 1000.0);
    // This test must come before the cast: converting a NaN, an infinity or a value beyond the
    // integer's range is undefined behaviour.
    if (!std::isfinite(ms) || std::fabs(ms) > kLimit) {
        throw SeqError("the time lies outside the range of dates");
    }
    const QTime time =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::LocalTime).time();
    return int64_t{time.hour()} * 3600 + int64_t{time.minute()} * 60 + time.second();
}

bool hasParams(const Json& document) {
    if (!document.is_object()) return false;
    auto it = document.find("params");
    return it != document.end() && !it->is_null();
}

}  // namespace

JsonPtr plainOf(const JsonPtr& preset) {
    if (!hasParams(*preset)) return preset;
    return resolveParams(*preset);
}

JsonPtr anchoredAt(const JsonPtr& preset, double now) {
    const Json& document = *preset;
    if (!document.is_object()) return preset;
    auto anchor = document.find("anchor");
    if (anchor == document.end() || !anchor->is_object()) return preset;
    auto end = anchor->find("end");
    if (end == anchor->end() || end->is_null()) return preset;

    const std::optional<int64_t> slot = slotFor(document, localSecondOfDay(now));
    // Copying a document recurses once per level, so its depth is tested before the copy on the
    // next line.
    detail::checkNesting(document);
    Json unanchored = document;
    unanchored.erase("anchor");
    if (!slot) return makeJson(std::move(unanchored));

    Json anchored = unanchored;
    anchored["anchor"] = Json::object({{"slot", formatDuration(*slot)}});
    try {
        // Only success or failure matters here; the expanded result is dropped.
        expand(anchored);
    } catch (const SeqError&) {
        return makeJson(std::move(unanchored));
    }
    return makeJson(std::move(anchored));
}

}  // namespace quill::engine
