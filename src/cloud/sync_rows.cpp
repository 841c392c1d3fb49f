/*
 * Converts synced rows between the local store and the JSON of the sync exchange. Going up, an
 * encode function turns a stored row into one object, with its update time as UTC text and its
 * deletion time reduced to a flag. Coming down, a decode function checks an object and fills a
 * partial row on top of receivedBase, and the matching merge function then weighs it against the
 * stored row and returns the write or nothing. A column left unset by both steps keeps its local
 * value. No state is kept between calls.
 */
#include "cloud/sync_rows.h"

#include "cloud/api_errors.h"
#include "cloud/wire.h"
#include "engine/run.h"
#include "state/preset_source.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace quill::cloud::syncrows {

namespace {

using data::PresetsCompanion;
using data::SchedulesCompanion;
using data::SessionsCompanion;
using data::TasksCompanion;

// Days from 1970-01-01 to the civil date (proleptic Gregorian), and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before. The leap
    // day then comes last and shifts no other month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year. The -3 wraps in unsigned arithmetic and still lands on 0
    // for March. (153 * n + 2) / 5 gives the days before month n: 31 for April (n = 1), 306 for
    // January (n = 10).
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01. For 2024-03-01 the era is 5 and doe is 8766, so the result is 730485 + 8766 -
    // 719468 = 19783.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Undoes daysFromCivil: 19783 gives era 5 and doe 8766, then year 24 of the era and day 0, which
// is 2024-03-01.
Civil civilFromDays(int64_t z) {
    z += 719468;
    // Division truncates toward zero, so a negative z is lowered first to round down. That keeps
    // doe within 0..146096, which the unsigned cast relies on.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far before dividing by 365: 8766 - 6 = 8760 gives year 24.
    // The last term keeps day 146096, the leap day that ends the era, in year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Months 10 and 11 of the March-based year are January and February, and the line below moves
    // those into the next calendar year.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Civil{static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Quotient rounded down instead of toward zero: -1 over 86400000 gives -1, not 0. iso needs this
// for times before 1970.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Quotes at most 40 characters, so an overlong text does not fill the error message.
[[noreturn]] void badTime(const std::string& text) {
    throw BadReplyError("\"" + text.substr(0, 40) + "\" is not a date-time");
}

// Reads exactly `count` digits at `pos`.
int digits(const std::string& text, size_t& pos, size_t count) {
    if (pos + count > text.size()) badTime(text);
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') badTime(text);
        value = value * 10 + (c - '0');
    }
    // The position moves only once the whole group has been read, ready for the separator that
    // follows.
    pos += count;
    return value;
}

void expect(const std::string& text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) badTime(text);
    ++pos;
}

// A stored JSON text as a value; null when it does not read.
Json storedJson(const std::string& text) {
    auto parsed = json::parse(text);
    return parsed ? std::move(*parsed) : Json(nullptr);
}

// A missing member and a JSON null both mean no value. Anything else must pass wire::integer, so a
// wrong type is an error and not an empty column.
std::optional<int64_t> optInteger(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return wire::integer(object, key);
}

std::optional<double> optNumber(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return wire::number(object, key);
}

// The members every received row has: id, time and deletion, and clean.
template <class Companion>
Received<Companion> receivedBase(const Json& object) {
    // Checked before any member is looked up, so the decode functions can call find on the object
    // afterwards.
    if (!object.is_object()) throw BadReplyError("A received row is not an object");
    Received<Companion> out;
    out.id = wire::text(object, "id");
    out.updatedAt = ms(wire::text(object, "updatedAt"));
    out.deleted = wire::flag(object, "deleted");
    out.columns.id = out.id;
    out.columns.updatedAt = out.updatedAt;
    // The object carries only a flag, so the update time stands in as the deletion time.
    out.columns.deletedAt =
        out.deleted ? std::optional<int64_t>(out.updatedAt) : std::optional<int64_t>();
    // A clean row gives way to any later reply in wins, whatever its time; only a dirty one
    // defends itself by its time.
    out.columns.dirty = false;
    return out;
}

}  // namespace

std::string iso(int64_t ms) {
    const int64_t days = floorDiv(ms, 86'400'000);
    // Rounding the days down keeps this within 0..86399999, also before 1970. For ms = -1 the day
    // is -1 and the rest 86399999, which prints as 1969-12-31T23:59:59.999Z.
    const auto inDay = static_cast<unsigned>(ms - days * 86'400'000);
    const Civil date = civilFromDays(days);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02u.%03uZ",
                  static_cast<long long>(date.year), date.month, date.day, inDay / 3'600'000,
                  inDay / 60'000 % 60, inDay / 1000 % 60, inDay % 1000);
    return buffer;
}

// Walks the text once with a shared position: date, time, optional seconds and fraction, then
// zone. Each helper throws on a mismatch, so a value is only returned for a text that was read to
// its end.
int64_t ms(const std::string& text) {
    size_t pos = 0;
    const int year = digits(text, pos, 4);
    expect(text, pos, '-');
    const int month = digits(text, pos, 2);
    expect(text, pos, '-');
    const int day = digits(text, pos, 2);
    // The time part is required, so a bare date is refused. A space or a small t is accepted as
    // separator too.
    if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) {
        badTime(text);
    }
    ++pos;
    const int hour = digits(text, pos, 2);
    expect(text, pos, ':');
    const int minute = digits(text, pos, 2);
    int second = 0;
    int millis = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        second = digits(text, pos, 2);
        if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
            ++pos;
            // Only the first three digits count: the rest is floored away.
            size_t count = 0;
            while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                // Further digits are stepped over without being added, so a long fraction cannot
                // overflow the int.
                if (count < 3) millis = millis * 10 + (text[pos] - '0');
                ++count;
                ++pos;
            }
            if (count == 0) badTime(text);
            // Scales a short fraction up to milliseconds: ".5" is read as 5 with count 1 and
            // becomes 500.
            for (size_t i = count; i < 3; ++i) millis *= 10;
        }
    }
    // The month is tested first because QDate needs a real month to give its length. Year 0000
    // fails here as well, since QDate has no year zero and reports 0 days. A leap second (60) and
    // hour 24 are refused.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59 ||
        day > QDate(year, month, 1).daysInMonth()) {
        badTime(text);
    }
    if (pos == text.size()) {
        // No zone designator: local time.
        const QDateTime local(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
        if (!local.isValid()) badTime(text);
        return local.toMSecsSinceEpoch() + millis;
    }
    int offsetMinutes = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        const int hours = digits(text, pos, 2);
        int minutes = 0;
        // The minutes of the offset may be left out: "+05" is read as five hours. A colon, once
        // there, must be followed by two digits.
        if (pos < text.size()) {
            if (text[pos] == ':') ++pos;
            minutes = digits(text, pos, 2);
        }
        if (hours > 23 || minutes > 59) badTime(text);
        offsetMinutes = sign * (hours * 60 + minutes);
    } else {
        badTime(text);
    }
    // Text left over after the zone makes the whole value invalid.
    if (pos != text.size()) badTime(text);
    const int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is how far local time runs ahead of UTC, so it is subtracted: 10:00+05:30 has
    // offset 330 and becomes 04:30 UTC. The 64-bit days widen the sum.
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    return seconds * 1000 + millis;
}

// publicSlug, groupId and groupName are not sent; decodePreset takes them from the server only.
Json encodePreset(const data::PresetRow& row) {
    Json out{{"id", row.id},
             {"name", row.name},
             {"definition", storedJson(row.definition)},
             {"color", row.color},
             {"icon", row.icon},
             {"updatedAt", iso(row.updatedAt)},
             {"deleted", row.deletedAt.has_value()}};
    // The member is added only when the stored source decodes. It goes up as a bare slug, while
    // decodePreset expects a whole "source" object.
    if (const auto source = state::PresetSource::decode(row.source)) {
        out["sourceSlug"] = source->slug;
    }
    return out;
}

// Start time and log are nested under "run", where decodeSession looks for them. The device id is
// not a column of the row, so the caller supplies it.
Json encodeSession(const data::SessionRow& row, const std::string& deviceId) {
    return Json{{"id", row.id},
                {"presetId", json::optText(row.presetId)},
                {"preset", storedJson(row.preset)},
                {"run", Json{{"startedAt", row.startedAt}, {"log", storedJson(row.log)}}},
                {"endedAt", json::optNumber(row.endedAt)},
                {"status", row.status},
                {"deviceId", deviceId},
                {"updatedAt", iso(row.updatedAt)},
                {"deleted", row.deletedAt.has_value()}};
}

// The row's group is not part of the object, although decodeSchedule reads one.
Json encodeSchedule(const data::ScheduleRow& row) {
    return Json{{"id", row.id},
                {"presetId", row.presetId},
                {"days", row.days},
                {"date", json::optText(row.date)},
                {"minute", row.minute},
                {"start", row.start},
                {"remindMinutes", json::optNumber(row.remindMinutes)},
                {"skipUntil", json::optNumber(row.skipUntil)},
                {"updatedAt", iso(row.updatedAt)},
                {"deleted", row.deletedAt.has_value()}};
}

// Uses the title argument and never reads the row's own title, so the caller decides which form
// leaves the device.
Json encodeTask(const data::TaskRow& row, const std::string& title) {
    return Json{{"id", row.id},
                {"presetId", row.presetId},
                {"title", title},
                {"period", json::optText(row.period)},
                {"round", json::optNumber(row.round)},
                {"roundTo", json::optNumber(row.roundTo)},
                {"every", row.every},
                {"doneAt", json::optNumber(row.doneAt)},
                {"position", row.position},
                {"updatedAt", iso(row.updatedAt)},
                {"deleted", row.deletedAt.has_value()}};
}

// Members fall into two kinds: definition, color, icon and source are left unset when missing and
// so keep the local value, while the slug and group columns are assigned each time, so a missing
// one clears them.
Received<PresetsCompanion> decodePreset(const Json& object) {
    auto out = receivedBase<PresetsCompanion>(object);
    PresetsCompanion& c = out.columns;
    c.name = wire::text(object, "name");
    if (const auto it = object.find("definition"); it != object.end()) {
        // The store reads a preset's document only as an object; anything else
        // would take the place of a working preset and then not read.
        if (!it->is_object())
            throw BadReplyError("A received preset's definition is not a document");
        c.definition = json::dump(*it);
    }
    if (const auto it = object.find("color"); it != object.end() && it->is_string()) {
        c.color = it->get<std::string>();
    }
    if (const auto it = object.find("icon"); it != object.end() && it->is_string()) {
        c.icon = it->get<std::string>();
    }
    c.publicSlug = wire::optText(object, "publicSlug");
    c.groupId = wire::optText(object, "groupId");
    c.groupName = wire::optText(object, "groupName");
    if (const auto it = object.find("source"); it != object.end()) {
        // Decoding and encoding again stores the source in the form encodePreset can decode. The
        // parser's own exception is turned into the one callers of decode functions expect.
        if (it->is_object()) {
            try {
                c.source = std::optional<std::string>(state::PresetSource::fromJson(*it).encode());
            } catch (const std::invalid_argument& error) {
                throw BadReplyError(std::string("A received preset source: ") + error.what());
            }
        } else {
            // A source that is there but not an object, such as null, clears the column. This
            // differs from a missing member, which leaves it alone.
            c.source = std::optional<std::string>();
        }
    }
    return out;
}

Received<SessionsCompanion> decodeSession(const Json& object) {
    auto out = receivedBase<SessionsCompanion>(object);
    SessionsCompanion& c = out.columns;
    const Json& run = wire::objectMember(object, "run");
    const Json& preset = wire::objectMember(object, "preset");
    c.preset = json::dump(preset);
    // The name is copied out of the preset document into its own column. Without a text name the
    // column stays unset and mergeSession fills it for a new row.
    if (const auto name = preset.find("name"); name != preset.end() && name->is_string()) {
        c.presetName = name->get<std::string>();
    }
    c.startedAt = wire::number(run, "startedAt");
    if (const auto log = run.find("log"); log != run.end()) {
        // As the history reads it back: a list of events the engine knows.
        if (!log->is_array()) throw BadReplyError("A received session's log is not a list");
        for (const Json& event : *log) {
            try {
                // The parsed event is thrown away; the call only proves that it reads. One bad
                // event rejects the whole session, and the log is stored as received.
                engine::LogEvent::fromJson(event);
            } catch (const engine::SeqError& error) {
                throw BadReplyError(std::string("A received session's log: ") + error.what());
            }
        }
        c.log = json::dump(*log);
    }
    c.presetId = wire::optText(object, "presetId");
    c.endedAt = optNumber(object, "endedAt");
    c.status = wire::text(object, "status");
    return out;
}

// Sets every column that scheduleChanged compares, with none left to chance. A column made
// conditional here would leave that function reading an absent value.
Received<SchedulesCompanion> decodeSchedule(const Json& object) {
    auto out = receivedBase<SchedulesCompanion>(object);
    SchedulesCompanion& c = out.columns;
    c.presetId = wire::text(object, "presetId");
    c.days = wire::integer(object, "days");
    c.minute = wire::integer(object, "minute");
    c.date = wire::optText(object, "date");
    c.start = wire::optText(object, "start").value_or("ask");
    c.remindMinutes = optInteger(object, "remindMinutes");
    c.skipUntil = optInteger(object, "skipUntil");
    c.groupId = wire::optText(object, "groupId");
    return out;
}

Received<TasksCompanion> decodeTask(const Json& object) {
    auto out = receivedBase<TasksCompanion>(object);
    TasksCompanion& c = out.columns;
    c.title = wire::text(object, "title");
    c.presetId = wire::text(object, "presetId");
    c.period = wire::optText(object, "period");
    c.round = optInteger(object, "round");
    c.roundTo = optInteger(object, "roundTo");
    c.doneAt = optInteger(object, "doneAt");
    c.every = wire::flag(object, "every");
    // A task without a position gets 0, also when it replaces a stored row that had another one.
    c.position = optInteger(object, "position").value_or(0);
    return out;
}

// A dirty row stored at 1000 survives a received time of 999 and gives way at 1000. A clean one is
// replaced even by an older time.
std::optional<PresetsCompanion> mergePreset(const Received<PresetsCompanion>& received,
                                            const std::optional<data::PresetRow>& stored) {
    if (!wins(received.updatedAt, stored)) return std::nullopt;
    PresetsCompanion out = received.columns;
    // Set for a new row only. For a stored row the column stays absent, so its creation time is
    // kept.
    if (!stored) out.createdAt = received.updatedAt;
    return out;
}

std::optional<SessionsCompanion> mergeSession(const Received<SessionsCompanion>& received,
                                              const std::optional<data::SessionRow>& stored) {
    if (!wins(received.updatedAt, stored)) return std::nullopt;
    SessionsCompanion out = received.columns;
    if (!stored) {
        // decodeSession may leave these two unset. A stored row already has values to fall back
        // on, but a new one does not, so it gets a plain name and an empty event list.
        if (!out.presetName.present()) out.presetName = std::string("Session");
        if (!out.log.present()) out.log = std::string("[]");
    }
    return out;
}

std::optional<SchedulesCompanion> mergeSchedule(const Received<SchedulesCompanion>& received,
                                                const std::optional<data::ScheduleRow>& stored) {
    if (!wins(received.updatedAt, stored)) return std::nullopt;
    SchedulesCompanion out = received.columns;
    if (!stored) out.createdAt = received.updatedAt;
    return out;
}

std::optional<TasksCompanion> mergeTask(const Received<TasksCompanion>& received,
                                        const std::optional<data::TaskRow>& stored) {
    if (!wins(received.updatedAt, stored)) return std::nullopt;
    TasksCompanion out = received.columns;
    if (!stored) out.createdAt = received.updatedAt;
    return out;
}

// Expects a value from decodeSchedule, which fills all the columns read here. A different update
// time alone is no change.
bool scheduleChanged(const Received<SchedulesCompanion>& received,
                     const std::optional<data::ScheduleRow>& before) {
    // A deletion of a schedule that was never stored here changes nothing.
    if (!before) return !received.deleted;
    const SchedulesCompanion& c = received.columns;
    return c.presetId.value() != before->presetId || c.days.value() != before->days ||
           c.date.value() != before->date || c.minute.value() != before->minute ||
           c.start.value() != before->start || c.remindMinutes.value() != before->remindMinutes ||
           c.skipUntil.value() != before->skipUntil ||
           received.deleted != before->deletedAt.has_value();
}

}  // namespace quill::cloud::syncrows
