// Gallery shots of the calendar connections screen (no link yet, and a link with
// both providers, one connected) and of the assistant: the describe sheet, the
// syllabus sheet and the Insights tab with its coach card.

#include "gallery_registry.h"
#include "gallery_support.h"

#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/token_store.h"
#include "features/assistant/assistant_sheets.h"
#include "features/exams/exam_plan_screen.h"
#include "features/history/insights_screen.h"
#include "features/presets/techniques_screen.h"
#include "features/settings/calendar_screen.h"

namespace {

using quill::Json;
namespace cloud = quill::cloud;
namespace assistant = quill::features::assistant;

class CalendarServer final : public cloud::HttpTransport {
public:
    explicit CalendarServer(bool withLink) : m_withLink(withLink) {}
    QCoro::Task<cloud::HttpResponse> send(cloud::HttpRequest request) override {
        co_return cloud::HttpResponse{200, QByteArray::fromStdString(answer(request).dump())};
    }

private:
    Json answer(const cloud::HttpRequest& request) const {
        const QString path = request.url.path();
        if (path == QStringLiteral("/auth/refresh")) {
            return Json{{"accessToken", "a"},
                        {"refreshToken", "r"},
                        {"user", Json{{"id", "user-1"}, {"ai", true}, {"ageBand", "18-plus"}}}};
        }
        if (path == QStringLiteral("/me/calendar")) {
            return Json{{"url", m_withLink ? Json("https://quillmere.test/cal/k7mpq2xr.ics")
                                           : Json(nullptr)}};
        }
        if (path == QStringLiteral("/me/calendar/connections")) {
            return Json::array({Json{{"provider", "google"},
                                     {"available", true},
                                     {"connected", m_withLink},
                                     {"syncedAt", "2026-12-14T08:05:00Z"}},
                                Json{{"provider", "outlook"}, {"available", true}}});
        }
        return Json::object();
    }
    bool m_withLink;
};

void cast(GalleryEnv& env, bool withLink) {
    auto tokens = std::make_shared<cloud::MemoryTokenStore>();
    finish(tokens->write(std::string("r")));
    env.extraOverrides.push_back(cloud::apiProvider.overrideWithValue(
        std::make_shared<cloud::ApiClient>(QStringLiteral("https://api.example.com"), tokens,
                                           std::make_shared<CalendarServer>(withLink))));
    env.extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(
        std::optional<cloud::Account>(cloud::Account{
            .id = "user-1", .displayName = "Chidi Obi", .ageBand = "18-plus", .ai = true})));
}

QUILL_GALLERY_SHOT(calendarNoLink, {
                                       .name = "calendar-connections-empty",
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           cast(env, false);
                                           return new quill::features::settings::CalendarScreen(
                                               env.container(), {}, std::nullopt, std::nullopt);
                                       },
                                   });

QUILL_GALLERY_SHOT(calendarLinked, {
                                       .name = "calendar-connections",
                                       .build = [](GalleryEnv& env, int) -> QWidget* {
                                           cast(env, true);
                                           return new quill::features::settings::CalendarScreen(
                                               env.container(), {}, std::nullopt, std::nullopt);
                                       },
                                   });

QUILL_GALLERY_SHOT(describeSheet, {
                                      .name = "sheet-describe",
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          cast(env, false);
                                          auto* container = &env.container();
                                          return withSheet(
                                              new quill::features::TechniquesScreen(*container, {}),
                                              [container](const quill::ui::SheetHandle& handle) {
                                                  return new assistant::DescribeSheet(*container,
                                                                                      {}, handle);
                                              });
                                      },
                                  });

QUILL_GALLERY_SHOT(syllabusSheet,
                   {
                       .name = "sheet-syllabus",
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           cast(env, false);
                           auto* container = &env.container();
                           quill::exams::Exam exam;
                           exam.id = "e1";
                           exam.subject = "Further maths";
                           exam.date = QDate(2027, 1, 20);
                           // Offered on the topics screen of the exam.
                           return withSheet(
                               new quill::features::exams::TopicsScreen(*container, {}),
                               [container, exam](const quill::ui::SheetHandle& handle) {
                                   return new assistant::SyllabusSheet(*container, exam, handle);
                               });
                       },
                   });

QUILL_GALLERY_SHOT(insightsCoach, {
                                      .name = "insights-coach",
                                      .widths = {460, 1240},
                                      .height = 1600,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          env.seedProfile();
                                          cast(env, false);
                                          return new quill::features::history::HistoryScreen(
                                              env.container(), {});
                                      },
                                  });

}  // namespace
