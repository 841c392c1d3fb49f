// The assistant in the whole program, signed in against the test server with an
// account made with the assistant on, reached as a person reaches it: the
// techniques' "Describe it", an exam's "Paste a syllabus" and the coach card of
// the Insights tab.

#include "app/walk_fixture.h"

#include "api_server/test_api_server.h"
#include "cloud/account_notifier.h"
#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/token_store.h"
#include "exams/exam_plan_notifier.h"
#include "features/assistant/assistant_sheets.h"
#include "features/history/insights_screen.h"
#include "features/maths_exam.h"
#include "features/screen_checks.h"
#include "l10n/l10n.h"
#include "ui/buttons.h"
#include "ui/input.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace quill::app {
namespace {

constexpr const char* kEmail = "ada@example.com";

// Runs the whole program with its API client pointed at a test server, so a test can check both
// what the window shows and which requests arrived. Each test starts the app, signs in, opens a
// page and then waits for widgets and answers with spin(), because they appear over later turns of
// the event loop.
class AssistantWalk : public WalkFixture {
protected:
    // The members declared below are already built when this body runs, so server and api can be
    // used here. The override has to be in the list before startApp().
    AssistantWalk() {
        // The server makes the account with the assistant on.
        server.model().setAssistant(kEmail, true);
        server.model().account(kEmail).user["ageBand"] = "18-plus";
        extraOverrides.push_back(cloud::apiProvider.overrideWithValue(api));
    }
    // Signs in with the link of a sign-in e-mail, as the sign-in screen does.
    void signIn() {
        // The server issues the token directly, so no e-mail has to be read.
        const std::string token = server.model().issueEmailToken(kEmail);
        wait(container()
                 .read(cloud::accountProvider.notifier())
                 .verifyEmail(QString::fromStdString(token)));
        featuretest::settle();
    }
    // The last `T` shown over the window, once there is one.
    template <class T>
    T* shownOver() {
        // The result of the wait is not checked: if nothing turned up, the function returns null
        // and the caller's ASSERT_NE reports it.
        spin([&] { return !app->findChildren<T*>().isEmpty(); });
        const auto found = app->findChildren<T*>();
        return found.isEmpty() ? nullptr : found.back();
    }
    // ASSERT_NE returns from the function it stands in, so this has to be void, and a failure ends
    // this helper but not the test that called it.
    static void typeIn(ui::FocusInput* field, const QString& text) {
        auto* edit = qobject_cast<QPlainTextEdit*>(field->editor());
        ASSERT_NE(edit, nullptr);
        edit->setPlainText(text);
    }

    // Has to stay above api: members are initialised in the order of their declaration, and api
    // asks the server for its base address.
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
};

TEST_F(AssistantWalk, DescribeItFromTheTechniquesOpensTheDraftInTheEditor) {
    startApp(true);
    signIn();
    // Tells an account without the assistant apart from a page that fails to offer its button.
    ASSERT_TRUE(container().read(cloud::accountProvider)->ai);
    app->router().push(QStringLiteral("/techniques"));
    ui::QuietButton* describe = nullptr;
    // The search is repeated on each check, since the page and its buttons may not be there yet
    // after the push.
    spin([&] {
        for (auto* button : page()->findChildren<ui::QuietButton*>()) {
            if (button->accessibleName() == l10n::current()->templatesDescribe()) describe = button;
        }
        return describe != nullptr;
    });
    ASSERT_NE(describe, nullptr);
    describe->activate();
    auto* sheet = shownOver<features::assistant::DescribeSheet>();
    ASSERT_NE(sheet, nullptr);
    typeIn(sheet->field(), QStringLiteral("25 on, 5 off"));
    sheet->button()->activate();
    ASSERT_TRUE(spin([&] { return path() == QStringLiteral("/edit"); }));
    // One press of the sheet's button sends exactly one request.
    EXPECT_EQ(server.requestsTo("POST", "/ai/preset").size(), 1u);
}

TEST_F(AssistantWalk, PasteASyllabusFromAnExamsTopicsAddsTheNewTopics) {
    startApp(true);
    signIn();
    const quill::exams::Exam exam = featuretest::mathsExam();
    auto& plan = container().read(quill::exams::examPlanProvider.notifier());
    // Saved before the page is opened, so that the topics page has an exam to show.
    wait(plan.saveExam(exam));
    app->router().push(QStringLiteral("/exams/topics"));
    ui::QuietButton* paste = nullptr;
    spin([&] {
        paste = page()->findChild<ui::QuietButton*>(QStringLiteral("pasteSyllabus"));
        return paste != nullptr;
    });
    ASSERT_NE(paste, nullptr);
    paste->activate();
    auto* sheet = shownOver<features::assistant::SyllabusSheet>();
    ASSERT_NE(sheet, nullptr);
    typeIn(sheet->field(), QStringLiteral("algebra\nCalculus"));
    sheet->button()->activate();
    // Reads the plan afresh on each call. While the plan has no value or no exams it gives an
    // empty list, so the wait below goes on instead of reaching into an empty vector.
    const auto topics = [&] {
        const auto plan = container().read(quill::exams::examPlanProvider);
        return plan.hasValue() && !plan.value().exams.empty() ? plan.value().exams[0].topics
                                                              : std::vector<quill::exams::Topic>{};
    };
    ASSERT_TRUE(spin([&] { return topics().size() == 2; }));
    // Only the number of topics and the second name are checked; how the first one is spelled is
    // not.
    EXPECT_EQ(topics()[1].name, "Calculus");
}

TEST_F(AssistantWalk, TheCoachOnTheInsightsTabSyncsThenListsIdeas) {
    constexpr const char* kFocus =
        R"({"format":"seq/1","name":"P","sequence":[{"kind":"focus","duration":"PT25M"}]})";
    // Two hours before the test clock's present. The session ends 1500 s later, the 25 minutes of
    // its one focus block, and so 95 minutes ago.
    const double start = clock.nowSeconds() - 7200;
    // Stored before the app starts and signs in, so the session is made without an account and is
    // there when the coach is asked.
    wait(db->saveSession(
        data::SessionsCompanion::insert("s1", "Deep work", kFocus, start, "[]", "done", 1,
                                        {.endedAt = std::optional(start + 1500)})));
    startApp(true);
    signIn();
    app->router().go(QStringLiteral("/insights"));
    auto* insights = screen<features::history::HistoryScreen>();
    ASSERT_NE(insights, nullptr);
    // Looks the card up again at each use instead of keeping a pointer, so a card replaced in the
    // meantime is not touched.
    auto coach = [&] { return featuretest::shownPart<features::assistant::CoachCard>(insights); };
    // Waits for the button as well as the card, because the card can be there without one.
    ASSERT_TRUE(spin([&] { return coach() && coach()->button(); }));
    coach()->button()->activate();
    const QString idea = QStringLiteral("Start your first session before 10:00.");
    ASSERT_TRUE(spin([&] { return featuretest::shownTexts(coach()).contains(idea); }));
    // Compares the whole list, so another text left on the card beside the title and the idea
    // fails the test.
    EXPECT_EQ(featuretest::shownTexts(coach()),
              (QStringList{l10n::current()->aiCoachTitle(), idea}));
    EXPECT_EQ(server.requestsTo("POST", "/ai/coach").size(), 1u);
}

}  // namespace
}  // namespace quill::app
