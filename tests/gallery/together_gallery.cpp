// Gallery shots of the together tab: signed out, and signed in on each of its three
// segments (the rooms calendar on its day and on its month, the groups segment, the
// people feed), and the calendar room sheet of a public room. A server in memory
// answers with a small week of rooms and two published presets.

#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/token_store.h"
#include "features/together/calendar_room_sheet.h"
#include "features/together/rooms_calendar.h"
#include "features/together/together_tab.h"

#include <QTimer>
#include <QUrlQuery>

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace together = quill::features::together;

// Monday 14 December 2026, 09:30 UTC is the gallery's now; rooms around it.
constexpr double kMonday = 1'797'206'400.0;  // 00:00 UTC

Json calendarRoom(const char* code, const char* name, double fromHour, double hours,
                  const char* group, bool isPublic, bool going, bool owner, int members, int here,
                  int day = 0) {
    const double start = kMonday + day * 86'400.0 + fromHour * 3600.0;
    Json out{{"code", code},       {"name", name},
             {"startedAt", start}, {"endsAt", start + hours * 3600.0},
             {"host", "Ada Eze"},  {"hostHandle", "ada_studies"},
             {"public", isPublic}, {"going", going},
             {"owner", owner},     {"members", members},
             {"here", here}};
    if (group) {
        out["groupId"] = "g1";
        out["groupName"] = group;
    }
    return out;
}

Json weekOfRooms() {
    return Json::array({
        calendarRoom("QRMS7K2P", "Maths revision", 9, 1.5, "Year 12", false, true, false, 14, 6),
        calendarRoom("QRMS3XYZ", "Chemistry with Bo", 10, 1, nullptr, false, true, true, 2, 0),
        calendarRoom("QRMS9ABC", "Quiet reading", 10.5, 2, nullptr, true, false, false, 31, 0),
        calendarRoom("QRMS4DEF", "Essay sprint", 15, 1, nullptr, true, true, false, 8, 0),
        calendarRoom("QRMS5GHJ", "Physics lab write-up", 11, 1, "Year 12", false, false, false, 9,
                     0, 2),
        calendarRoom("QRMS6KLM", "Early birds", 7, 1, nullptr, true, false, false, 5, 0, 4),
    });
}

Json feedCard(const char* slug, const char* name, const char* handle, const char* creator) {
    return Json{{"slug", slug},
                {"name", name},
                {"definition",
                 Json{{"format", "seq/1"},
                      {"name", name},
                      {"sequence",
                       Json::parse(R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},)"
                                   R"({"kind":"short-break","duration":"PT5M"}]}])")}}},
                {"creator", Json{{"handle", handle}, {"name", creator}}},
                {"tags", Json::array({"exam-prep"})},
                {"usedBy", 120},
                {"likes", 31},
                {"runs", 410},
                {"liked", false},
                {"following", false}};
}

class TogetherServer final : public cloud::HttpTransport {
public:
    QCoro::Task<cloud::HttpResponse> send(cloud::HttpRequest request) override {
        co_return cloud::HttpResponse{200, QByteArray::fromStdString(answer(request).dump())};
    }

private:
    static Json answer(const cloud::HttpRequest& request) {
        const QString path = request.url.path();
        if (path == QStringLiteral("/auth/refresh")) {
            return Json{{"accessToken", "a"},
                        {"refreshToken", "r"},
                        {"user", Json{{"id", "user-1"}, {"displayName", "Chidi Obi"}}}};
        }
        if (path == QStringLiteral("/rooms/calendar")) return weekOfRooms();
        if (path == QStringLiteral("/rooms")) {
            return Json::array({Json{{"code", "QRMS8NPQ"},
                                     {"name", "Friday catch-up"},
                                     {"owner", true},
                                     {"members", 3},
                                     {"here", 1}}});
        }
        if (path == QStringLiteral("/groups")) {
            return Json{
                {"owned", Json::array({Json{{"id", "g1"},
                                            {"name", "Year 12"},
                                            {"kind", "class"},
                                            {"joinCode", "K7MPQ2XR"},
                                            {"memberCount", 14},
                                            {"requests", 2}}})},
                {"joined",
                 Json::array({Json{{"id", "g2"}, {"name", "Robotics team"}, {"kind", "team"}}})}};
        }
        if (path == QStringLiteral("/feed/groups")) {
            return Json{{"groups", Json::array({Json{{"id", "f1"},
                                                     {"name", "Chemistry night owls"},
                                                     {"about", "Late sessions, cameras off."},
                                                     {"members", 42},
                                                     {"live", true},
                                                     {"here", 6}}})},
                        {"more", false},
                        {"seed", 3}};
        }
        if (path == QStringLiteral("/feed/presets")) {
            return Json{
                {"presets",
                 Json::array(
                     {feedCard("exam-sprint", "Exam sprint", "ada_studies", "Ada Eze"),
                      feedCard("deep-reading", "Deep reading", "bo_reads", "Bo Lindqvist")})},
                {"more", false},
                {"seed", 7}};
        }
        return Json::object();
    }
};

void cast(GalleryEnv& env, bool signedIn, int segment) {
    auto tokens = std::make_shared<cloud::MemoryTokenStore>();
    if (signedIn) finish(tokens->write(std::string("r")));
    env.extraOverrides.push_back(cloud::apiProvider.overrideWithValue(
        std::make_shared<cloud::ApiClient>(QStringLiteral("https://api.example.com"), tokens,
                                           std::make_shared<TogetherServer>())));
    std::optional<cloud::Account> account;
    if (signedIn) {
        account = cloud::Account{.id = "user-1",
                                 .email = "chidi@example.com",
                                 .displayName = "Chidi Obi",
                                 .ageBand = "18-plus",
                                 .handle = "chidi_learns"};
    }
    env.extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(account));
    env.container().read(quill::features::togetherSegmentProvider.notifier()).show(segment);
}

QWidget* tab(GalleryEnv& env, bool signedIn, int segment) {
    cast(env, signedIn, segment);
    return new together::TogetherTab(env.container(), {});
}

QUILL_GALLERY_SHOT(togetherSignedOut,
                   {
                       .name = "together-signed-out",
                       .build = [](GalleryEnv& env, int) -> QWidget* { return tab(env, false, 0); },
                   });

QUILL_GALLERY_SHOT(togetherRooms,
                   {
                       .name = "together-rooms",
                       .height = 1500,
                       .build = [](GalleryEnv& env, int) -> QWidget* { return tab(env, true, 0); },
                   });

QUILL_GALLERY_SHOT(togetherMonth,
                   {
                       .name = "together-rooms-month",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           auto* page = tab(env, true, 0);
                           QTimer::singleShot(0, page, [page] {
                               for (auto* calendar : page->findChildren<together::RoomsCalendar*>())
                                   calendar->flipMonth();
                           });
                           return page;
                       },
                   });

QUILL_GALLERY_SHOT(togetherGroups,
                   {
                       .name = "together-groups",
                       .build = [](GalleryEnv& env, int) -> QWidget* { return tab(env, true, 1); },
                   });

QUILL_GALLERY_SHOT(togetherPeople,
                   {
                       .name = "together-people",
                       .build = [](GalleryEnv& env, int) -> QWidget* { return tab(env, true, 2); },
                   });

QUILL_GALLERY_SHOT(calendarRoomSheet,
                   {
                       .name = "sheet-calendar-room",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           cast(env, true, 0);
                           auto* container = &env.container();
                           const cloud::CalendarRoom room =
                               cloud::CalendarRoom::fromJson(weekOfRooms()[2]);
                           return withSheet(
                               new together::TogetherTab(*container, {}),
                               [container, room](const quill::ui::SheetHandle& handle) {
                                   return new together::CalendarRoomSheet(*container, {}, room,
                                                                          handle);
                               });
                       },
                   });

}  // namespace
