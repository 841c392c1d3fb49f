// Gallery shots of people: the feed, a published preset, the directory, a
// creator's page, the following list, the profile with its photo sheet and the
// report sheet, each signed in and, where it differs, signed out. A server in
// memory answers with a small cast of makers and presets.

#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/token_store.h"
#include "features/people/creator_screen.h"
#include "features/people/directory_screen.h"
#include "features/people/feed_view.h"
#include "features/people/profile_screen.h"
#include "features/people/published_screen.h"
#include "features/people/report_sheet.h"

#include <QScrollArea>
#include <QTimer>
#include <QUrlQuery>

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace people = quill::features::people;

Json creatorRef(const char* handle, const char* name) {
    return Json{{"handle", handle}, {"name", name}};
}

Json definitionOf(const char* name, const char* sequence) {
    return Json{{"format", "seq/1"}, {"name", name}, {"sequence", Json::parse(sequence)}};
}

constexpr const char* kShortRounds =
    R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]},{"kind":"long-break","duration":"PT20M"}])";
constexpr const char* kLongBlock =
    R"([{"kind":"transition","duration":"PT2M"},{"kind":"focus","duration":"PT90M"},{"kind":"long-break","duration":"PT20M"}])";
constexpr const char* kReading =
    R"([{"kind":"focus","duration":"PT50M","cues":[{"every":"PT20M","label":"Look away"}]},{"kind":"short-break","duration":"PT10M"},{"kind":"focus","duration":"PT50M"}])";

Json card(const char* slug, const char* name, const char* sequence, Json creator, Json tags,
          int usedBy, int likes, int runs, bool liked, bool following) {
    Json out{{"slug", slug},          {"name", name}, {"definition", definitionOf(name, sequence)},
             {"creator", creator},    {"tags", tags}, {"usedBy", usedBy},
             {"likes", likes},        {"runs", runs}, {"liked", liked},
             {"following", following}};
    if (creator.is_null()) out["author"] = "Mr Okafor";
    return out;
}

Json feedCards() {
    return Json::array(
        {card("exam-sprint", "Exam sprint", kShortRounds, creatorRef("ada_studies", "Ada Eze"),
              Json::array({"exam-prep", "maths"}), 1240, 318, 2210, true, true),
         card("deep-reading", "Deep reading", kReading, creatorRef("bo_reads", "Bo Lindqvist"),
              Json::array({"reading", "long-sessions"}), 86, 12, 140, false, false),
         card("lab-block", "Lab block", kLongBlock, nullptr, Json::array({"science"}), 3, 0, 1,
              false, false)});
}

Json refOf(const Json& card, const char* description, const char* publishedAt) {
    Json out{{"slug", card["slug"]},
             {"name", card["name"]},
             {"description", description ? Json(description) : Json(nullptr)},
             {"publishedAt", publishedAt},
             {"creator", card["creator"]},
             {"tags", card["tags"]},
             {"usedBy", card["usedBy"]}};
    if (card.contains("author")) out["author"] = card["author"];
    return out;
}

// The maker's API in memory: every answer at once, from the cast above.
class CastServer final : public cloud::HttpTransport {
public:
    QCoro::Task<cloud::HttpResponse> send(cloud::HttpRequest request) override {
        co_return cloud::HttpResponse{200, QByteArray::fromStdString(answer(request).dump())};
    }

private:
    static Json answer(const cloud::HttpRequest& request) {
        const QString path = request.url.path();
        const Json cards = feedCards();
        if (path == QStringLiteral("/auth/refresh"))
            return Json{{"accessToken", "a"}, {"refreshToken", "r"}, {"user", user()}};
        if (path == QStringLiteral("/feed/presets"))
            return Json{{"presets", cards}, {"more", false}, {"seed", 7}};
        if (path == QStringLiteral("/public/directory")) {
            Json rows = Json::array();
            rows.push_back(
                refOf(cards[0], "Four short rounds before a long break.", "2026-12-10T08:00:00Z"));
            rows.push_back(refOf(cards[1], nullptr, "2026-12-09T08:00:00Z"));
            rows.push_back(refOf(cards[2], "For practical days.", "2026-12-01T08:00:00Z"));
            return Json{{"presets", rows}, {"more", true}};
        }
        if (path.endsWith(QStringLiteral("/like"))) return Json{{"liked", true}, {"likes", 319}};
        if (path.startsWith(QStringLiteral("/public/presets/"))) {
            Json page = cards[0];
            page["description"] =
                "Four short rounds before a long break, for the weeks before exams.";
            page["source"] = Json{{"slug", "pomodoro-classic"},
                                  {"name", "Classic rounds"},
                                  {"author", nullptr},
                                  {"creator", creatorRef("bo_reads", "Bo Lindqvist")}};
            page.erase("liked");
            page.erase("following");
            return page;
        }
        if (path.startsWith(QStringLiteral("/public/creators/"))) {
            return Json{
                {"handle", "ada_studies"},
                {"name", "Ada Eze"},
                {"bio", "Maths teacher, Lagos. Short rounds, long breaks."},
                {"followers", 1204},
                {"presets", Json::array({refOf(cards[0], "Four short rounds before a long break.",
                                               "2026-12-10T08:00:00Z"),
                                         refOf(cards[1], nullptr, "2026-12-09T08:00:00Z")})}};
        }
        if (path == QStringLiteral("/follows"))
            return Json::array(
                {creatorRef("ada_studies", "Ada Eze"), creatorRef("bo_reads", "Bo Lindqvist")});
        if (path == QStringLiteral("/follows/feed")) {
            return Json::array({refOf(cards[0], nullptr, "2026-12-14T08:00:00Z"),
                                refOf(cards[1], nullptr, "2026-12-11T08:00:00Z")});
        }
        if (path == QStringLiteral("/me/profile")) {
            return Json{
                {"handle", "chidi_learns"}, {"name", "Chidi Obi"},
                {"bio", "Medical student"}, {"public", true},
                {"indexable", false},       {"url", "https://quillmere.example/u/chidi_learns"},
                {"followers", 12}};
        }
        return Json::object();
    }
    static Json user() {
        return Json{
            {"id", "user-1"},       {"email", "chidi@example.com"}, {"displayName", "Chidi Obi"},
            {"ageBand", "18-plus"}, {"handle", "chidi_learns"},     {"avatarUrl", nullptr},
            {"ai", false}};
    }
};

// Binds the server in memory, signed in as Chidi or signed out.
void castOf(GalleryEnv& env, bool signedIn) {
    auto tokens = std::make_shared<cloud::MemoryTokenStore>();
    if (signedIn) finish(tokens->write(std::string("r")));
    env.extraOverrides.push_back(
        cloud::apiProvider.overrideWithValue(std::make_shared<cloud::ApiClient>(
            QStringLiteral("https://api.example.com"), tokens, std::make_shared<CastServer>())));
    std::optional<cloud::Account> account;
    if (signedIn) {
        account = cloud::Account{.id = "user-1",
                                 .email = "chidi@example.com",
                                 .displayName = "Chidi Obi",
                                 .ageBand = "18-plus",
                                 .handle = "chidi_learns"};
    }
    env.extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(account));
}

QWidget* feedPage(GalleryEnv& env, bool signedIn) {
    castOf(env, signedIn);
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(padded(new people::PeopleFeedView(env.container(), {})));
    return scroll;
}

QUILL_GALLERY_SHOT(peopleFeed, {
                                   .name = "people-feed",
                                   .widths = {460, 1240},
                                   .build = [](GalleryEnv& env, int) -> QWidget* {
                                       return feedPage(env, true);
                                   },
                               });

QUILL_GALLERY_SHOT(peopleFeedSignedOut, {
                                            .name = "people-feed-signed-out",
                                            .build = [](GalleryEnv& env, int) -> QWidget* {
                                                return feedPage(env, false);
                                            },
                                        });

QUILL_GALLERY_SHOT(publishedPreset, {
                                        .name = "published-preset",
                                        .widths = {460, 1240},
                                        .build = [](GalleryEnv& env, int) -> QWidget* {
                                            castOf(env, true);
                                            return new people::PublishedPresetScreen(
                                                env.container(), {}, "exam-sprint");
                                        },
                                    });

QUILL_GALLERY_SHOT(publishedPresetSignedOut, {
                                                 .name = "published-preset-signed-out",
                                                 .build = [](GalleryEnv& env, int) -> QWidget* {
                                                     castOf(env, false);
                                                     return new people::PublishedPresetScreen(
                                                         env.container(), {}, "exam-sprint");
                                                 },
                                             });

QUILL_GALLERY_SHOT(directory, {
                                  .name = "directory",
                                  .widths = {460, 1240},
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      castOf(env, false);
                                      return new people::DirectoryScreen(env.container(), {},
                                                                         std::string("maths"));
                                  },
                              });

QUILL_GALLERY_SHOT(creator, {
                                .name = "creator",
                                .widths = {460, 1240},
                                .build = [](GalleryEnv& env, int) -> QWidget* {
                                    castOf(env, true);
                                    return new people::CreatorScreen(env.container(), {},
                                                                     "ada_studies");
                                },
                            });

QUILL_GALLERY_SHOT(creatorSignedOut, {
                                         .name = "creator-signed-out",
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             castOf(env, false);
                                             return new people::CreatorScreen(env.container(), {},
                                                                              "ada_studies");
                                         },
                                     });

QUILL_GALLERY_SHOT(following, {
                                  .name = "following",
                                  .build = [](GalleryEnv& env, int) -> QWidget* {
                                      castOf(env, true);
                                      return new people::FollowingScreen(env.container(), {});
                                  },
                              });

QUILL_GALLERY_SHOT(followingSignedOut, {
                                           .name = "following-signed-out",
                                           .build = [](GalleryEnv& env, int) -> QWidget* {
                                               castOf(env, false);
                                               return new people::FollowingScreen(env.container(),
                                                                                  {});
                                           },
                                       });

QUILL_GALLERY_SHOT(
    reportSheet,
    {
        .name = "sheet-report",
        .build = [](GalleryEnv& env, int) -> QWidget* {
            castOf(env, true);
            auto* screen = new people::PublishedPresetScreen(env.container(), {}, "exam-sprint");
            quill::platform::ProviderContainer* c = &env.container();
            return withSheet(screen, [c](const quill::ui::SheetHandle& handle) -> QWidget* {
                auto* sheet = new people::ReportSheet(*c, "preset", "exam-sprint",
                                                      QStringLiteral("@ada_studies"), handle);
                sheet->choose("spam");
                return sheet;
            });
        },
    });

QUILL_GALLERY_SHOT(profile, {
                                .name = "profile",
                                .widths = {460, 1240},
                                .build = [](GalleryEnv& env, int) -> QWidget* {
                                    castOf(env, true);
                                    return new people::ProfileScreen(env.container(), {});
                                },
                            });

QUILL_GALLERY_SHOT(profilePhotoSheet,
                   {
                       .name = "sheet-profile-photo",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           castOf(env, true);
                           auto* screen = new people::ProfileScreen(env.container(), {});
                           QTimer::singleShot(0, screen, [screen] {
                               quill::features::launch(screen, screen->editPhoto());
                           });
                           return screen;
                       },
                   });

}  // namespace
