// Gallery shots of study rooms: a live room of several members with a reaction
// floating, a room waiting for its start, a room the user is invited to and one
// that did not open, the rooms list signed in and signed out, the sheets of
// inviting, reporting, the name for rooms, making a room and joining by code, and
// the shared-session join screen running and with a link that does not open.

#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/rooms.h"
#include "cloud/share.h"
#include "cloud/token_store.h"
#include "features/rooms/make_room_sheet.h"
#include "features/rooms/readiness.h"
#include "features/rooms/room_screen.h"
#include "features/rooms/room_sheets.h"
#include "features/rooms/rooms_screen.h"
#include "features/rooms/together_screen.h"
#include "state/stored_preset.h"

#include <QTimer>

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace rooms = quill::features::rooms;

void signIn(GalleryEnv& env) {
    env.extraOverrides.push_back(
        cloud::initialAccountProvider.overrideWithValue(cloud::Account{.id = "u1"}));
}

QCoro::Task<std::vector<cloud::RoomSummary>> threeRooms() {
    co_return std::vector<cloud::RoomSummary>{
        {"QRMS7K2P", "Maths revision", std::nullopt, true, 5, 4, std::nullopt},
        {"QRMS3XYZ", "Chemistry with Bo", std::nullopt, false, 2, 1, std::nullopt},
        {"QRMS9ABC", "Year 12 physics", "g1", false, 14, 6, std::nullopt}};
}

// Signed in, with three rooms in the list.
void withRooms(GalleryEnv& env) {
    signIn(env);
    env.extraOverrides.push_back(
        cloud::roomListProvider.overrideWith([](quill::platform::Ref&) { return threeRooms(); }));
}

cloud::RoomMember member(const char* id, const char* name, bool here, bool focusing,
                         bool you = false, bool owner = false) {
    cloud::RoomMember m;
    m.id = id;
    m.displayName = name;
    m.here = here;
    m.focusing = focusing;
    m.you = you;
    m.owner = owner;
    return m;
}

// "Maths revision" with five people; live when `startedAgo` is given.
cloud::Room room(GalleryEnv& env, std::optional<double> startedAgo, bool owner) {
    cloud::Room r;
    r.code = "QRMS7K2P";
    r.name = "Maths revision";
    r.url = "https://quillmere.test/r#QRMS7K2P";
    r.preset = Json::parse(kStudyBlock);
    if (startedAgo) {
        r.startedAt = env.now - *startedAgo;
        r.endsAt = *r.startedAt + 3 * 3000 + 1200;
    }
    r.owner = owner;
    r.moderator = owner;
    r.members = {member("u1", "Ada", true, startedAgo.has_value(), true, owner),
                 member("u2", "Bo", true, startedAgo.has_value(), false, !owner),
                 member("u3", "Chidi", true, false), member("u4", "Dara", false, false),
                 member("u5", "Emeka", true, startedAgo.has_value())};
    return r;
}

QUILL_GALLERY_SHOT(roomLive, {
                                 .name = "room-live",
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     signIn(env);
                                     cloud::Room live = room(env, 1500, false);
                                     auto* screen = new rooms::RoomScreen(
                                         env.container(), {}, QStringLiteral("QRMS7K2P"), live);
                                     // Bo waves after the room was entered.
                                     live.reactions = {{"r1", "u2", "wave"}};
                                     QTimer::singleShot(0, screen,
                                                        [screen, live] { screen->receive(live); });
                                     return screen;
                                 },
                             });

QUILL_GALLERY_SHOT(roomWaiting, {
                                    .name = "room-waiting",
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        signIn(env);
                                        return new rooms::RoomScreen(env.container(), {},
                                                                     QStringLiteral("QRMS7K2P"),
                                                                     room(env, std::nullopt, true));
                                    },
                                });

QUILL_GALLERY_SHOT(roomSignedOut, {
                                      .name = "room-signed-out",
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          return new rooms::RoomScreen(env.container(), {},
                                                                       QStringLiteral("QRMS7K2P"));
                                      },
                                  });

// The maker's API in memory, answering every room request with `status`: 404 for a
// room the user is not in yet, anything else for a room that did not open.
class RoomAnswers final : public cloud::HttpTransport {
public:
    explicit RoomAnswers(int status) : m_status(status) {}
    QCoro::Task<cloud::HttpResponse> send(cloud::HttpRequest request) override {
        if (request.url.path() == QStringLiteral("/auth/refresh")) {
            const Json tokens{{"accessToken", "a"},
                              {"refreshToken", "r"},
                              {"user", Json{{"id", "u1"}, {"ageBand", "18-plus"}}}};
            co_return cloud::HttpResponse{200, QByteArray::fromStdString(tokens.dump())};
        }
        const Json detail{{"detail", m_status == 404 ? "Not found" : "The room is resting"}};
        co_return cloud::HttpResponse{m_status, QByteArray::fromStdString(detail.dump())};
    }

private:
    int m_status;
};

// Signed in, with the room's request answered by `status`.
QWidget* roomAnswered(GalleryEnv& env, int status) {
    signIn(env);
    auto tokens = std::make_shared<cloud::MemoryTokenStore>();
    finish(tokens->write(std::string("r")));
    env.extraOverrides.push_back(cloud::apiProvider.overrideWithValue(
        std::make_shared<cloud::ApiClient>(QStringLiteral("https://api.example.com"), tokens,
                                           std::make_shared<RoomAnswers>(status))));
    return new rooms::RoomScreen(env.container(), {}, QStringLiteral("QRMS7K2P"));
}

QUILL_GALLERY_SHOT(roomInvited, {
                                    .name = "room-invited",
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        return roomAnswered(env, 404);
                                    },
                                });

QUILL_GALLERY_SHOT(roomGone, {
                                 .name = "room-gone",
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     return roomAnswered(env, 500);
                                 },
                             });

QUILL_GALLERY_SHOT(roomsList,
                   {
                       .name = "rooms",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signIn(env);
                           env.extraOverrides.push_back(cloud::roomListProvider.overrideWith(
                               [](quill::platform::Ref&) { return threeRooms(); }));
                           return new rooms::RoomsScreen(env.container(), {});
                       },
                   });

QUILL_GALLERY_SHOT(roomsSignedOut, {
                                       .name = "rooms-signed-out",
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           return new rooms::RoomsScreen(env.container(), {});
                                       },
                                   });

QUILL_GALLERY_SHOT(roomInviteSheet,
                   {
                       .name = "sheet-room-invite",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signIn(env);
                           const cloud::Room live = room(env, 1500, false);
                           auto* screen = new rooms::RoomScreen(env.container(), {},
                                                                QStringLiteral("QRMS7K2P"), live);
                           QTimer::singleShot(0, screen, [screen] { screen->openInvite(); });
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(roomReportSheet,
                   {
                       .name = "sheet-room-report",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           signIn(env);
                           const cloud::Room live = room(env, 1500, false);
                           auto* screen = new rooms::RoomScreen(env.container(), {},
                                                                QStringLiteral("QRMS7K2P"), live);
                           QTimer::singleShot(0, screen, [screen] { screen->openReport(); });
                           return screen;
                       },
                   });

QUILL_GALLERY_SHOT(aboutYouSheet,
                   {
                       .name = "sheet-rooms-about-you",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           withRooms(env);
                           auto* container = &env.container();
                           return withSheet(new rooms::RoomsScreen(*container, {}),
                                            [container](const quill::ui::SheetHandle& handle) {
                                                return new rooms::AboutYouSheet(*container, handle);
                                            });
                       },
                   });

QUILL_GALLERY_SHOT(makeRoomSheet, {
                                      .name = "sheet-make-room",
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          withRooms(env);
                                          savePreset(env, kStudyBlock, "Study block");
                                          auto* container = &env.container();
                                          return withSheet(
                                              new rooms::RoomsScreen(*container, {}),
                                              [container](const quill::ui::SheetHandle& handle) {
                                                  return new rooms::MakeRoomSheet(
                                                      *container, std::nullopt, false, handle);
                                              });
                                      },
                                  });

QUILL_GALLERY_SHOT(joinRoomSheet, {
                                      .name = "sheet-join-room",
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          withRooms(env);
                                          return withSheet(
                                              new rooms::RoomsScreen(env.container(), {}),
                                              [](const quill::ui::SheetHandle& handle) {
                                                  return new rooms::JoinRoomSheet(handle);
                                              });
                                      },
                                  });

QString togetherCode(double start) {
    const QString link = cloud::togetherLink(Json::parse(kStudyBlock), start,
                                             QStringLiteral("https://quillmere.test"));
    return link.mid(link.indexOf(u'#') + 1);
}

QUILL_GALLERY_SHOT(together, {
                                 .name = "together",
                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                     return new rooms::TogetherScreen(env.container(), {},
                                                                      togetherCode(env.now - 3300));
                                 },
                             });

QUILL_GALLERY_SHOT(togetherBadLink, {
                                        .name = "together-bad-link",
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            return new rooms::TogetherScreen(
                                                env.container(), {}, QStringLiteral("12.cut"));
                                        },
                                    });

}  // namespace
