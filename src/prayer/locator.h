#pragma once

#include "prayer/prayer_settings.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <variant>

// Finding the device's position for the prayer times. Every problem becomes a
// NotLocated answer with a text for the user; locating never fails outright. UI
// thread only.
namespace quill::prayer {

// The device's position as a place named "Your location".
struct Located {
    Place place;
    bool operator==(const Located&) const = default;
};

// No position, with the reason for the user.
struct NotLocated {
    QString message;
    bool operator==(const NotLocated&) const = default;
};

using LocateResult = std::variant<Located, NotLocated>;

// What a position source answered.
struct PositionAnswer {
    enum class Kind { fix, off, denied, failed };
    Kind kind = Kind::failed;
    double lat = 0;
    double lng = 0;
};

// A source of one position fix.
class PositionSource {
public:
    virtual ~PositionSource() = default;
    // One fix, or why there is none. May throw; a throw counts as failed.
    virtual QCoro::Task<PositionAnswer> current() = 0;
};

// This platform's source: Qt Positioning's default source (GeoClue on Linux).
// No source at all counts as location off, an access error as denied, and a
// closed service as off; a time-out or any other error as failed.
class SystemPositionSource final : public PositionSource {
public:
    explicit SystemPositionSource(int timeoutMs = 15000) : m_timeoutMs(timeoutMs) {}
    QCoro::Task<PositionAnswer> current() override;

private:
    int m_timeoutMs;
};

// The answer of `source`: Located with the position rounded to two decimals
// (half away from zero) and named by the catalogue's prayerYourLocation, or
// NotLocated with the text of the off, denied or failed case, taken from the
// catalogue current at the moment of the answer.
QCoro::Task<LocateResult> locateWith(std::shared_ptr<PositionSource> source);

// A degree value rounded to two decimals, halves away from zero.
double roundToHundredths(double value);

}  // namespace quill::prayer
