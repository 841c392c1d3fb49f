#pragma once

#include "cloud/wire.h"

#include <QString>

// The endpoints of sign-in, the account and the user's own data: one row each, as
// wire::Endpoint values. The areas that call them build their bodies and read their
// replies; the endpoints of rooms, groups and people sit beside these in their
// areas' files.
namespace quill::cloud::endpoints {

using wire::Access;
using wire::Endpoint;

// Sign-in and tokens.
inline constexpr Endpoint emailStart{"POST", "/auth/email/start", Access::anonymous};
inline constexpr Endpoint emailVerify{"POST", "/auth/email/verify", Access::signIn};
inline constexpr Endpoint handoffRedeem{"POST", "/auth/handoff/redeem", Access::signIn};
inline constexpr Endpoint refresh{"POST", "/auth/refresh", Access::tokens};
inline constexpr Endpoint logout{"POST", "/auth/logout", Access::tokens};

// Account and profile.
inline constexpr Endpoint me{"GET", "/me"};
inline constexpr Endpoint updateMe{"PATCH", "/me"};
inline constexpr Endpoint deleteMe{"DELETE", "/me"};
inline constexpr Endpoint profile{"GET", "/me/profile"};
inline constexpr Endpoint avatar{"PUT", "/me/avatar", Access::bytes, kLongRequestTimeout};
inline constexpr Endpoint deleteAvatar{"DELETE", "/me/avatar"};

// Devices, settings, sync, the live session and usage counts.
inline constexpr Endpoint devices{"GET", "/me/devices"};
inline constexpr Endpoint deleteDevice{"DELETE", "/me/devices/{id}"};
inline constexpr Endpoint pushToken{"PUT", "/me/devices/{deviceId}/push"};
inline constexpr Endpoint settings{"PUT", "/me/settings"};
inline constexpr Endpoint sync{"POST", "/sync"};
inline constexpr Endpoint liveSession{"GET", "/sessions/live"};
inline constexpr Endpoint analytics{"POST", "/analytics", Access::anonymous};

// The kept versions of one of the user's presets.
inline constexpr Endpoint presetVersions{"GET", "/presets/{presetId}/versions"};

// Calendar feed and calendar connections.
inline constexpr Endpoint calendar{"GET", "/me/calendar"};
inline constexpr Endpoint makeCalendar{"POST", "/me/calendar"};
inline constexpr Endpoint deleteCalendar{"DELETE", "/me/calendar"};
inline constexpr Endpoint calendarConnections{"GET", "/me/calendar/connections"};
inline constexpr Endpoint startCalendarConnection{"POST",
                                                  "/me/calendar/connections/{provider}/start"};
inline constexpr Endpoint finishCalendarConnection{"POST", "/me/calendar/connections"};
inline constexpr Endpoint deleteCalendarConnection{"DELETE", "/me/calendar/connections/{provider}"};
// With the query members "from" and "to" (wire::isoUtc).
inline constexpr Endpoint calendarBusy{"GET", "/me/calendar/busy"};

// Task apps.
inline constexpr Endpoint taskApps{"GET", "/me/task-apps"};
inline constexpr Endpoint connectTaskApp{"POST", "/me/task-apps/{provider}"};
inline constexpr Endpoint deleteTaskApp{"DELETE", "/me/task-apps/{provider}"};
inline constexpr Endpoint taskAppLists{"GET", "/me/task-apps/{provider}/lists"};
inline constexpr Endpoint makeTaskAppList{"POST", "/me/task-apps/{provider}/lists"};
inline constexpr Endpoint taskAppLinks{"PUT", "/me/task-apps/{provider}/links"};

// Task lock.
inline constexpr Endpoint taskLock{"GET", "/me/task-lock"};
inline constexpr Endpoint setTaskLock{"PUT", "/me/task-lock"};
inline constexpr Endpoint deleteTaskLock{"DELETE", "/me/task-lock"};

// The device object of a sign-in body.
Json deviceObject(const QString& id, const QString& name, const QString& os);
// The device object of a refresh body: name and os only.
Json refreshDevice(const QString& name, const QString& os);

}  // namespace quill::cloud::endpoints
