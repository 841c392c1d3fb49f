#pragma once

#include "platform/state.h"
#include "schedule/free_time.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Busy times from the device's own calendar. This platform has no device
// calendar service: the default service fails every request, so the reader
// answers that it has no access and its busy times fail. UI thread only.
namespace quill::schedule {

// One event as a device calendar lists it.
struct CalendarEvent {
    QDateTime start;  // in UTC or local time, as the service gives it
    QDateTime end;
    std::optional<QString> title;
    bool allDay = false;
    bool free = false;       // its availability is free
    bool cancelled = false;  // its status is cancelled
    bool operator==(const CalendarEvent&) const = default;
};

// The platform's device-calendar service: permission and the events of a range.
// Each request may fail with an exception.
class DeviceCalendarService {
public:
    virtual ~DeviceCalendarService() = default;
    // Whether calendar access is granted now.
    virtual QCoro::Task<bool> granted() = 0;
    // Asks the user; whether access is granted afterwards.
    virtual QCoro::Task<bool> request() = 0;
    // The events from `from` to `to`, in the service's order.
    virtual QCoro::Task<std::vector<CalendarEvent>> events(QDateTime from, QDateTime to) = 0;
};

// The failure of every request on a platform without a device calendar.
class NoDeviceCalendarError : public std::runtime_error {
public:
    NoDeviceCalendarError() : std::runtime_error("This device has no calendar service") {}
};

// This platform's service: every request fails with NoDeviceCalendarError.
class NoDeviceCalendar final : public DeviceCalendarService {
public:
    QCoro::Task<bool> granted() override;
    QCoro::Task<bool> request() override;
    QCoro::Task<std::vector<CalendarEvent>> events(QDateTime from, QDateTime to) override;
};

// The interface to the device calendar.
class CalendarReader {
public:
    virtual ~CalendarReader() = default;
    // Whether the program may read the calendar.
    virtual QCoro::Task<bool> hasAccess() = 0;
    // Asks the user for access; true when it is granted.
    virtual QCoro::Task<bool> requestAccess() = 0;
    // The busy events between two local date-times.
    virtual QCoro::Task<std::vector<BusySpan>> busyBetween(QDateTime from, QDateTime to) = 0;
};

// The reader over a device-calendar service. hasAccess and requestAccess turn any
// failure into false; busyBetween leaves out all-day, free and cancelled events,
// gives the rest as spans of kind event in local time with their titles, in the
// service's order, and lets a failure of the service through.
class DeviceCalendarReader final : public CalendarReader {
public:
    explicit DeviceCalendarReader(
        std::shared_ptr<DeviceCalendarService> service = std::make_shared<NoDeviceCalendar>());
    QCoro::Task<bool> hasAccess() override;
    QCoro::Task<bool> requestAccess() override;
    QCoro::Task<std::vector<BusySpan>> busyBetween(QDateTime from, QDateTime to) override;

private:
    std::shared_ptr<DeviceCalendarService> m_service;
};

// One reader for the container: a DeviceCalendarReader over this platform's
// service unless replaced.
extern const platform::Provider<std::shared_ptr<CalendarReader>> calendarReaderProvider;

}  // namespace quill::schedule
