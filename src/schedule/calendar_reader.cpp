/*
 * Answers permission questions and lists busy times through a calendar service, by way of two free
 * coroutines that the reader's methods start. A permission failure becomes false, while a failure
 * to list events reaches the caller, so an unreadable calendar is not mistaken for an empty one.
 */
#include "schedule/calendar_reader.h"

namespace quill::schedule {
namespace {

// The service is taken by value: the coroutine's own copy keeps it alive while suspended, even if
// the reader is destroyed meanwhile.
QCoro::Task<bool> grantedOrFalse(std::shared_ptr<DeviceCalendarService> service, bool ask) {
    try {
        const bool granted = ask ? co_await service->request() : co_await service->granted();
        co_return granted;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<std::vector<BusySpan>> busyOf(std::shared_ptr<DeviceCalendarService> service,
                                          QDateTime from, QDateTime to) {
    const auto events = co_await service->events(std::move(from), std::move(to));
    std::vector<BusySpan> out;
    for (const auto& e : events) {
        if (e.allDay || e.free || e.cancelled) continue;
        BusySpan span;
        span.start = e.start.toLocalTime();
        span.end = e.end.toLocalTime();
        span.label = e.title;
        span.kind = BusyKind::event;
        out.push_back(std::move(span));
    }
    co_return out;
}

}  // namespace

QCoro::Task<bool> NoDeviceCalendar::granted() {
    throw NoDeviceCalendarError();
    // The unreachable co_return makes this function a coroutine, so the exception is held in the
    // task and thrown where it is awaited, not at the call.
    co_return false;
}

QCoro::Task<bool> NoDeviceCalendar::request() {
    throw NoDeviceCalendarError();
    co_return false;
}

QCoro::Task<std::vector<CalendarEvent>> NoDeviceCalendar::events(QDateTime, QDateTime) {
    throw NoDeviceCalendarError();
    co_return {};
}

DeviceCalendarReader::DeviceCalendarReader(std::shared_ptr<DeviceCalendarService> service)
    : m_service(std::move(service)) {}

QCoro::Task<bool> DeviceCalendarReader::hasAccess() {
    return grantedOrFalse(m_service, false);
}

QCoro::Task<bool> DeviceCalendarReader::requestAccess() {
    return grantedOrFalse(m_service, true);
}

QCoro::Task<std::vector<BusySpan>> DeviceCalendarReader::busyBetween(QDateTime from, QDateTime to) {
    return busyOf(m_service, std::move(from), std::move(to));
}

const platform::Provider<std::shared_ptr<CalendarReader>> calendarReaderProvider{
    [](platform::Ref&) -> std::shared_ptr<CalendarReader> {
        return std::make_shared<DeviceCalendarReader>();
    },
    {.name = "calendarReaderProvider"}};

}  // namespace quill::schedule
