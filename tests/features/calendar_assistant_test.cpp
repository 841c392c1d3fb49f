#include "features/assistant/assistant_sheets.h"
#include "features/history/insights_screen.h"
#include "features/settings/calendar_screen.h"

#include "api_server/test_api_server.h"
#include "cloud/account.h"
#include "cloud/account_notifier.h"
#include "cloud/ai_help.h"
#include "cloud/api.h"
#include "cloud/calendar.h"
#include "features/common/draft.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "presets_fixture.h"
#include "run/music_link.h"
#include "screen_checks.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace quill;
namespace settings = features::settings;
namespace assistant = features::assistant;

namespace {

// Types into a field of several lines as a person would (every change is seen).
void typeIn(ui::FocusInput* field, const QString& text) {
    auto* edit = qobject_cast<QPlainTextEdit*>(field->editor());
    ASSERT_NE(edit, nullptr);
    edit->setPlainText(text);
}

TEST(AssistantText, NeedsThreeCharactersOnceTrimmed) {
    const std::pair<const char*, bool> cases[] = {
        {"ab", false}, {"  ab  ", false}, {"abc", true}, {"  abc ", true}, {"", false}};
    for (const auto& [text, enough] : cases)
        EXPECT_EQ(assistant::enoughText(QString::fromLatin1(text)), enough) << text;
}

TEST(AssistantTopics, KeepsNewNamesRepeatsAndIgnoresCase) {
    const std::vector<exams::Topic> current = {{"Algebra", exams::Confidence::solid},
                                               {"Vectors", exams::Confidence::shaky}};
    const std::vector<exams::Topic> answered = {{"algebra", exams::Confidence::okay},
                                                {"Calculus", exams::Confidence::okay},
                                                {"Calculus", exams::Confidence::okay}};
    const auto merged = assistant::mergedTopics(current, answered);
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[0], current[0]);
    EXPECT_EQ(merged[2].name, "Calculus");
    EXPECT_EQ(merged[3].name, "Calculus");
    EXPECT_EQ(assistant::mergedTopics(current, {{"VECTORS", exams::Confidence::okay}}), current);
}

// The calendar screen and the assistant's sheets against the test server, with
// the links the screen opens written down instead of opened.
class CalendarAssistantTest : public PresetScreensTest {
protected:
    std::vector<platform::Override> baseOverrides() override {
        auto out = PresetScreensTest::baseOverrides();
        out.push_back(cloud::apiProvider.overrideWithValue(api));
        out.push_back(cloud::initialAccountProvider.overrideWith(
            [this](platform::Ref&) -> std::optional<cloud::Account> {
                return cloud::Account{.id = account, .ageBand = std::string("18-plus"), .ai = true};
            }));
        auto opened = links;
        out.push_back(run::openLinkProvider.overrideWithValue(
            run::OpenLink([opened](QUrl url) -> QCoro::Task<bool> {
                opened->push_back(url.toString().toStdString());
                co_return true;
            })));
        return out;
    }
    platform::TimerService* containerTimers() override { return &timers; }
    static platform::FakeTimers& lastingTimers() {
        static auto* clock = new platform::FakeClock(1000);
        static auto* timers = new platform::FakeTimers(*clock);
        return *timers;
    }
    void SetUp() override {
        server.model().account("ada@example.com").user["ageBand"] = "18-plus";
        host.resize(460, 900);
        host.show();
    }
    void TearDown() override {
        spinUntil([] { return false; }, 100);
    }
    std::string signIn() {
        const std::string token = server.model().issueEmailToken("ada@example.com");
        wait(api->signIn("/auth/email/verify", Json{{"token", token}}));
        return server.model().account("ada@example.com").id;
    }
    settings::CalendarScreen* open(std::optional<QString> code = std::nullopt,
                                   std::optional<QString> state = std::nullopt) {
        screen = std::make_unique<settings::CalendarScreen>(container(), navigation(), code, state,
                                                            &host);
        screen->resize(460, 900);
        screen->show();
        return screen.get();
    }
    size_t asked(const QByteArray& method, const QByteArray& path) {
        return server.requestsTo(method, path).size();
    }

    platform::FakeTimers& timers = lastingTimers();
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    std::string account = signIn();
    std::shared_ptr<std::vector<std::string>> links = std::make_shared<std::vector<std::string>>();
    QWidget host;
    std::unique_ptr<settings::CalendarScreen> screen;
};

TEST_F(CalendarAssistantTest, MakingALinkSendsTheZoneAndShowsTheAddToRows) {
    settings::CalendarScreen* s = open();
    ASSERT_TRUE(spinUntil([&] { return s->footerButtons().size() == 1; }));
    EXPECT_TRUE(s->linkRows().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return s->connectionRows().size() == 2; }));
    features::common::launch(s, s->make(false));
    ASSERT_TRUE(spinUntil([&] { return s->linkRows().size() == 3; }));
    EXPECT_EQ(asked("PATCH", "/me"), 1u);
    EXPECT_EQ(asked("POST", "/me/calendar"), 1u);
    s->linkRows()[0]->activate();
    ASSERT_TRUE(spinUntil([&] { return !links->empty(); }));
    EXPECT_EQ(QString::fromStdString(links->back()).left(8), QStringLiteral("https://"));
    EXPECT_EQ(s->footerButtons().size(), 2u);
}

// With the keyboard alone the link is made and its rows are reached; a change of
// language re-texts the screen in place.
TEST_F(CalendarAssistantTest, TheKeyboardAloneMakesTheLinkAndTheScreenFollowsTheLanguage) {
    featuretest::LanguageSwitch language(container());
    settings::CalendarScreen* s = open();
    ASSERT_TRUE(spinUntil([&] { return s->footerButtons().size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return s->connectionRows().size() == 2; }));
    featuretest::settle();
    QApplication::setActiveWindow(&host);
    QWidget* make = s->footerButtons()[0];
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == make; }));
    EXPECT_TRUE(static_cast<ui::Pressable*>(make)->showsFocusRing());
    featuretest::pressKey(Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return s->linkRows().size() == 3; }));
    EXPECT_EQ(asked("POST", "/me/calendar"), 1u);
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == s->linkRows()[0]; }));
    featuretest::pressKey(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !links->empty(); }));

    wait(language.to("yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));
    const QStringList shown = featuretest::shownTexts(s);
    EXPECT_TRUE(shown.contains(yo->calendarIntro())) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(yo->calendarWarning())) << shown.join(" | ").toStdString();
}

TEST_F(CalendarAssistantTest, ConnectingOpensTheHttpsConsentPageAndAReturnFinishesItOnce) {
    settings::CalendarScreen* s = open();
    ASSERT_TRUE(spinUntil([&] { return s->connectionRows().size() == 2; }));
    s->connectionRows()[0]->toggle()->activate();
    ASSERT_TRUE(spinUntil([&] { return !links->empty(); }));
    const auto state = server.model().calendar().pendingState(account, "google");
    ASSERT_TRUE(state.has_value());
    EXPECT_NE(links->back().find("state=" + *state), std::string::npos);
    spinUntil([&] { return !s->busy(); });
    ASSERT_FALSE(s->connectionRows().isEmpty());

    // The browser comes back with the state this program kept: finished once.
    screen.reset();
    settings::CalendarScreen* back = open(QStringLiteral("code-9"), QString::fromStdString(*state));
    ASSERT_TRUE(spinUntil([&] { return asked("POST", "/me/calendar/connections") == 1; }));
    EXPECT_EQ(server.requestsTo("POST", "/me/calendar/connections")[0].json(),
              Json({{"code", "code-9"}, {"state", *state}}));
    ASSERT_TRUE(
        spinUntil([&] { return server.model().calendar().connections(account)[0].connected; }));
    spinUntil([&] { return !back->busy(); });
}

TEST_F(CalendarAssistantTest, AReturnWithAWrongOrMissingStateIsIgnored) {
    // Nothing was started here: even a state the server knows is not sent.
    const std::string serverState = server.model().calendar().newState(account, "google");
    open(QStringLiteral("code-1"), QString::fromStdString(serverState));
    spinUntil([] { return false; }, 150);
    EXPECT_EQ(asked("POST", "/me/calendar/connections"), 0u);

    // Started here, then returning with another state, or with the code alone.
    container()
        .read(cloud::pendingConsentProvider.notifier())
        .set(cloud::PendingConsent{"google", QStringLiteral("kept")});
    screen.reset();
    open(QStringLiteral("code-1"), QStringLiteral("other"));
    spinUntil([] { return false; }, 150);
    screen.reset();
    open(QStringLiteral("code-1"), std::nullopt);
    spinUntil([] { return false; }, 150);
    EXPECT_EQ(asked("POST", "/me/calendar/connections"), 0u);
}

TEST_F(CalendarAssistantTest, AConsentPageThatIsNotHttpsIsNotOpened) {
    server.model().calendar().consentSite = "http://consent.example.test/authorize";
    settings::CalendarScreen* s = open();
    ASSERT_TRUE(spinUntil([&] { return s->connectionRows().size() == 2; }));
    s->connectionRows()[0]->toggle()->activate();
    ASSERT_TRUE(
        spinUntil([&] { return asked("POST", "/me/calendar/connections/google/start") == 1; }));
    spinUntil([&] { return !s->busy(); });
    EXPECT_TRUE(links->empty());
    EXPECT_FALSE(container().read(cloud::pendingConsentProvider).has_value());
}

TEST_F(CalendarAssistantTest, ADescribedPresetOpensTheEditorAndARefusedOneShowsTheEnginesMessage) {
    // A document the engine refuses: no editor, the engine's message.
    server.model().calendar().presetReply = Json::parse(
        R"({"format":"seq/1","name":"Bad","sequence":[{"kind":"focus","duration":"soon"}]})");
    assistant::DescribeSheet sheet(container(), navigation(), {}, &host);
    typeIn(sheet.field(), QStringLiteral(" ab "));
    EXPECT_FALSE(sheet.button()->isTapEnabled());
    typeIn(sheet.field(), QStringLiteral("  25 on, 5 off  "));
    ASSERT_TRUE(sheet.button()->isTapEnabled());
    sheet.button()->activate();
    ASSERT_TRUE(spinUntil([&] { return asked("POST", "/ai/preset") == 1; }));
    spinUntil([&] { return !sheet.busy(); });
    EXPECT_EQ(server.requestsTo("POST", "/ai/preset")[0].json(), Json({{"text", "25 on, 5 off"}}));
    EXPECT_TRUE(visits().isEmpty()) << "the editor does not open";

    server.model().calendar().presetReply.reset();
    sheet.button()->activate();
    ASSERT_TRUE(spinUntil([&] { return !visits().isEmpty(); }));
    EXPECT_EQ(visits().back(), QStringLiteral("push /edit"));
    const auto& draft = std::any_cast<const features::common::Draft&>(extras().back());
    EXPECT_FALSE(draft.id().has_value());
    EXPECT_EQ(draft.name(), "25 on, 5 off");
    EXPECT_EQ(draft.color(), "lamp");
}

TEST_F(CalendarAssistantTest, TheCoachSyncsThenListsIdeasOrSaysToRunSessionsFirst) {
    assistant::CoachCard card(container(), &host);
    ASSERT_NE(card.button(), nullptr);
    card.button()->activate();
    ASSERT_TRUE(spinUntil([&] { return card.ideas().has_value(); }));
    EXPECT_EQ(*card.ideas(), QStringList{QStringLiteral("Start your first session before 10:00.")});
    EXPECT_EQ(card.button(), nullptr);

    server.model().calendar().suggestions = Json::array();
    assistant::CoachCard empty(container(), &host);
    empty.button()->activate();
    ASSERT_TRUE(spinUntil([&] { return empty.ideas().has_value(); }));
    EXPECT_TRUE(empty.ideas()->isEmpty());
}

// The Insights tab offers the coach while the assistant is on for the account, and
// takes it away at once on signing out.
TEST_F(CalendarAssistantTest, TheInsightsTabShowsTheCoachOnlyWhileTheAssistantIsOn) {
    constexpr const char* kFocus =
        R"({"format":"seq/1","name":"P","sequence":[{"kind":"focus","duration":"PT25M"}]})";
    const double start = container().read(state::clockProvider)() - 7200;
    wait(db->saveSession(
        data::SessionsCompanion::insert("s1", "Deep work", kFocus, start, "[]", "done", 1,
                                        {.endedAt = std::optional(start + 1500)})));
    features::history::HistoryScreen insights(container(), navigation(), &host);
    insights.resize(460, 900);
    insights.show();
    ASSERT_TRUE(spinUntil([&] { return insights.coachCard() != nullptr; }));
    featuretest::settle();
    EXPECT_TRUE(insights.coachCard()->isVisibleTo(&insights));

    wait(container().read(cloud::accountProvider.notifier()).signOut());
    ASSERT_FALSE(container().read(assistant::aiOnProvider));
    EXPECT_TRUE(spinUntil([&] {
        featuretest::settle();
        return insights.coachCard() == nullptr;
    }));
}

}  // namespace
