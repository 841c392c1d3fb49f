// Gallery shots of groups: the groups screen with a class of 30 students and a team,
// signed in and out; the groups segment with the group feed; the group link screen
// with a class, signed out and for a code no group has; the organise screen of the
// class (requests, presets, members, totals) and of a new team; and the sheets of
// making, renaming, focusing together, adding a preset and answering requests.

#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/groups.h"
#include "features/groups/focus_together.h"
#include "features/groups/group_link_screen.h"
#include "features/groups/group_sheets.h"
#include "features/groups/groups_screen.h"
#include "features/groups/groups_segment.h"
#include "features/groups/organise_group.h"

#include <QScrollArea>

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace groups = quill::features::groups;

Json person(const char* id, const char* name, const char* handle) {
    return Json{{"id", id},
                {"displayName", name ? Json(name) : Json(nullptr)},
                {"handle", handle ? Json(handle) : Json(nullptr)},
                {"avatarUrl", nullptr}};
}

Json week(const char* day, Json ran, Json minutes, Json onTime) {
    return Json{{"week", day}, {"ran", ran}, {"focusMinutes", minutes}, {"onTime", onTime}};
}

// The class of 30 students: five asking to join, three presets, totals of six weeks.
Json theClass() {
    Json members =
        Json::array({person("u2", "Bo Lindqvist", "bo_reads"),
                     person("u3", "Chidi Obi", "chidi_learns"), person("u4", nullptr, "dara_k"),
                     person("u5", "Emeka", nullptr), person("u6", nullptr, nullptr)});
    return Json{
        {"id", "g-class"},
        {"name", "SS3 Maths"},
        {"kind", "class"},
        {"joinCode", "K7MPQ2XR"},
        {"memberCount", 30},
        {"listed", true},
        {"joinRule", "ask"},
        {"about", "Revision for the May exams, three evenings a week."},
        {"requests", 5},
        {"members", members},
        {"presets",
         Json::array(
             {Json{{"presetId", "p1"}, {"name", "Study block"}},
              Json{{"presetId", "p2"}, {"name", "Past papers"}, {"withSchedules", false}}})},
        {"room", Json{{"code", "QRMS7K2P"}, {"name", "SS3 Maths"}, {"here", 4}}}};
}

Json theTeam() {
    return Json{{"id", "g-team"},         {"name", "Robotics team"}, {"kind", "team"},
                {"joinCode", "T3AM4BOT"}, {"memberCount", 0},        {"listed", false},
                {"joinRule", "open"}};
}

Json dashboard() {
    const Json weeks = Json::array({week("2026-11-02T00:00:00Z", 18, 1260, 72),
                                    week("2026-11-09T00:00:00Z", 21, 1510, 80),
                                    week("2026-11-16T00:00:00Z", nullptr, nullptr, nullptr),
                                    week("2026-11-23T00:00:00Z", 24, 1980, 77),
                                    week("2026-11-30T00:00:00Z", 19, 1320, nullptr),
                                    week("2026-12-07T00:00:00Z", 23, 1740, 81)});
    return Json{{"minMembers", 5},
                {"memberCount", 30},
                {"counted", 24},
                {"weeks", weeks},
                {"presets", Json::array({Json{{"presetId", "p1"},
                                              {"name", "Study block"},
                                              {"scheduled", true},
                                              {"weeks", weeks}},
                                         Json{{"presetId", "p2"},
                                              {"name", "Past papers"},
                                              {"scheduled", false},
                                              {"weeks", weeks}}})}};
}

Json feed() {
    return Json{
        {"groups",
         Json::array(
             {Json{{"id", "f1"},
                   {"name", "Chemistry night owls"},
                   {"kind", "other"},
                   {"about", "Late sessions, cameras off, good company."},
                   {"members", 42},
                   {"live", true},
                   {"here", 6},
                   {"followed", Json::array({Json{{"name", "Ada Eze"}, {"handle", "ada"}},
                                             Json{{"name", "Bo Lindqvist"}, {"handle", "bo"}},
                                             Json{{"name", "Chidi Obi"}, {"handle", "chidi"}}})},
                   {"followedCount", 5}},
              Json{{"id", "f2"},
                   {"name", "JSS2 English"},
                   {"kind", "class"},
                   {"members", 28},
                   {"joinRule", "ask"},
                   {"followed", Json::array({Json{{"name", "Ada Eze"}, {"handle", "ada"}}})},
                   {"followedCount", 1}},
              Json{{"id", "f3"}, {"name", "Med school year 1"}, {"members", 120}, {"full", true}},
              Json{{"id", "f4"},
                   {"name", "Bar exam prep"},
                   {"kind", "team"},
                   {"members", 9},
                   {"joinRule", "ask"},
                   {"requested", true}}})},
        {"seed", 7},
        {"more", false}};
}

Json requests() {
    return Json::array(
        {Json{{"id", "r1"},
              {"displayName", "Funke Ade"},
              {"handle", "funke"},
              {"askedAt", "2026-12-14T08:10:00Z"}},
         Json{{"id", "r2"}, {"handle", "gbenga_o"}, {"askedAt", "2026-12-13T18:00:00Z"}},
         Json{{"id", "r3"}, {"askedAt", "2026-12-09T12:00:00Z"}}});
}

// The maker's API in memory, answering the group endpoints at once.
class GroupsCast final : public cloud::HttpTransport {
public:
    explicit GroupsCast(bool missing) : m_missing(missing) {}
    QCoro::Task<cloud::HttpResponse> send(cloud::HttpRequest request) override {
        const QString path = request.url.path();
        if (m_missing && path == QStringLiteral("/groups/peek"))
            co_return cloud::HttpResponse{404, QByteArray(R"({"detail":"No group"})")};
        co_return cloud::HttpResponse{200, QByteArray::fromStdString(answer(path).dump())};
    }

private:
    static Json answer(const QString& path) {
        if (path == QStringLiteral("/auth/refresh"))
            return Json{{"accessToken", "a"},
                        {"refreshToken", "r"},
                        {"user", Json{{"id", "user-1"}, {"ageBand", "18-plus"}}}};
        if (path == QStringLiteral("/groups")) {
            Json joined = Json::array(
                {Json{{"id", "g-class"},
                      {"name", "SS3 Maths"},
                      {"kind", "class"},
                      {"counted", true},
                      {"room", Json{{"code", "QRMS7K2P"}, {"name", "SS3 Maths"}, {"here", 4}}}},
                 Json{{"id", "g-team"}, {"name", "Robotics team"}, {"kind", "team"}}});
            Json owned = Json::array({theClass()});
            return Json{{"owned", owned}, {"joined", joined}};
        }
        if (path == QStringLiteral("/groups/g-class")) return theClass();
        if (path == QStringLiteral("/groups/g-team")) return theTeam();
        if (path == QStringLiteral("/groups/g-class/dashboard")) return dashboard();
        if (path == QStringLiteral("/groups/g-team/dashboard"))
            return Json{{"memberCount", 0}, {"counted", nullptr}};
        if (path == QStringLiteral("/groups/g-class/requests")) return requests();
        if (path == QStringLiteral("/feed/groups")) return feed();
        if (path == QStringLiteral("/groups/peek"))
            return Json{{"id", "g-class"},
                        {"name", "SS3 Maths"},
                        {"kind", "class"},
                        {"about", "Revision for the May exams, three evenings a week."},
                        {"members", 30}};
        return Json::object();
    }
    bool m_missing;
};

void castOf(GalleryEnv& env, bool signedIn, bool missing = false) {
    auto tokens = std::make_shared<cloud::MemoryTokenStore>();
    if (signedIn) finish(tokens->write(std::string("r")));
    env.extraOverrides.push_back(cloud::apiProvider.overrideWithValue(
        std::make_shared<cloud::ApiClient>(QStringLiteral("https://api.example.com"), tokens,
                                           std::make_shared<GroupsCast>(missing))));
    std::optional<cloud::Account> account;
    if (signedIn)
        account = cloud::Account{.id = "user-1", .displayName = "Ada Eze", .ageBand = "18-plus"};
    env.extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(account));
}

QUILL_GALLERY_SHOT(groupsScreen, {
                                     .name = "groups",
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         castOf(env, true);
                                         return new groups::GroupsScreen(env.container(), {});
                                     },
                                 });

QUILL_GALLERY_SHOT(groupsSignedOut, {
                                        .name = "groups-signed-out",
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            castOf(env, false);
                                            return new groups::GroupsScreen(env.container(), {});
                                        },
                                    });

QUILL_GALLERY_SHOT(groupsSegment, {
                                      .name = "groups-segment",
                                      .widths = {460, 1240},
                                      .height = 1400,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          castOf(env, true);
                                          auto* scroll = new QScrollArea();
                                          scroll->setWidgetResizable(true);
                                          scroll->setFrameShape(QFrame::NoFrame);
                                          scroll->setWidget(padded(
                                              groups::makeGroupsSegment(env.container(), {})));
                                          return scroll;
                                      },
                                  });

QUILL_GALLERY_SHOT(groupLink, {
                                  .name = "group-link",
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      castOf(env, true);
                                      return new groups::GroupLinkScreen(
                                          env.container(), {}, QStringLiteral("k7mp-q2xr"));
                                  },
                              });

QUILL_GALLERY_SHOT(groupLinkSignedOut, {
                                           .name = "group-link-signed-out",
                                           .build = [](GalleryEnv& env, int) -> QWidget* {
                                               castOf(env, false);
                                               return new groups::GroupLinkScreen(
                                                   env.container(), {}, QStringLiteral("K7MPQ2XR"));
                                           },
                                       });

QUILL_GALLERY_SHOT(groupLinkNotFound, {
                                          .name = "group-link-not-found",
                                          .build = [](GalleryEnv& env, int) -> QWidget* {
                                              castOf(env, true, true);
                                              return new groups::GroupLinkScreen(
                                                  env.container(), {}, QStringLiteral("NOPE2345"));
                                          },
                                      });

QUILL_GALLERY_SHOT(organiseClass, {
                                      .name = "organise-group",
                                      .widths = {460, 1240},
                                      .height = 2600,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          castOf(env, true);
                                          return new groups::OrganiseGroupScreen(
                                              env.container(), {}, "g-class", false);
                                      },
                                  });

QUILL_GALLERY_SHOT(organiseTeam, {
                                     .name = "organise-group-new-team",
                                     .height = 1900,
                                     .build = [](GalleryEnv& env, int) -> QWidget* {
                                         castOf(env, true);
                                         return new groups::OrganiseGroupScreen(env.container(), {},
                                                                                "g-team", false);
                                     },
                                 });

QUILL_GALLERY_SHOT(askingSheet, {
                                    .name = "sheet-group-asking",
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        castOf(env, true);
                                        return new groups::OrganiseGroupScreen(env.container(), {},
                                                                               "g-class", true);
                                    },
                                });

QUILL_GALLERY_SHOT(newGroupSheet, {
                                      .name = "sheet-new-group",
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          castOf(env, true);
                                          auto* container = &env.container();
                                          return withSheet(
                                              new groups::GroupsScreen(*container, {}),
                                              [container](const quill::ui::SheetHandle& handle) {
                                                  return new groups::NewGroupSheet(*container,
                                                                                   handle);
                                              });
                                      },
                                  });

QUILL_GALLERY_SHOT(renameSheet, {
                                    .name = "sheet-group-rename",
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        castOf(env, true);
                                        return withSheet(new groups::OrganiseGroupScreen(
                                                             env.container(), {}, "g-class", false),
                                                         [](const quill::ui::SheetHandle& handle) {
                                                             return new groups::RenameSheet(
                                                                 QStringLiteral("SS3 Maths"),
                                                                 handle);
                                                         });
                                    },
                                });

QUILL_GALLERY_SHOT(addPresetSheet,
                   {
                       .name = "sheet-group-add-preset",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           castOf(env, true);
                           savePreset(env, kStudyBlock, "Study block");
                           savePreset(env, kStudyBlock, "Evening reading");
                           auto* container = &env.container();
                           const cloud::OwnedGroup group = cloud::OwnedGroup::fromJson(theTeam());
                           return withSheet(
                               new groups::OrganiseGroupScreen(*container, {}, "g-team", false),
                               [container, group](const quill::ui::SheetHandle& handle) {
                                   return new groups::AddPresetSheet(*container, group, handle);
                               });
                       },
                   });

QUILL_GALLERY_SHOT(groupRoomSheet,
                   {
                       .name = "sheet-group-room",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           castOf(env, true);
                           savePreset(env, kStudyBlock, "Study block");
                           auto* container = &env.container();
                           const cloud::JoinedGroup group{"g-team", "Robotics team", "team"};
                           return withSheet(
                               new groups::GroupsScreen(*container, {}),
                               [container, group](const quill::ui::SheetHandle& handle) {
                                   return new groups::GroupRoomSheet(*container, group, {}, handle);
                               });
                       },
                   });

}  // namespace
