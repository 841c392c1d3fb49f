#include "features/account/age_band.h"
#include "features/assistant/assistant_sheets.h"
#include "features/history/insights_screen.h"
#include "features/settings/calendar_screen.h"

#include "api_server/test_api_server.h"
#include "cloud/account.h"
#include "cloud/account_notifier.h"
#include "cloud/ai_help.h"
#include "cloud/api.h"
#include "cloud/calendar.h"
#include "cloud/http_transport.h"
#include "exams/exam_plan_notifier.h"
#include "features/common/age_gate.h"
#include "features/common/draft.h"
#include "l10n/l10n.h"
#include "maths_exam.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "presets_fixture.h"
#include "run/music_link.h"
#include "screen_checks.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/kit_texts.h"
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

// The real transport, counting the replies it has handed on: once the count moves,
// whoever awaited that reply has run up to its next wait.
class CountingTransport final : public cloud::HttpTransport {
public:
    explicit CountingTransport(platform::TimerService& timers) : m_inner(timers) {}
    QCoro::Task<cloud::HttpResponse> send(cloud::HttpRequest request) override {
        cloud::HttpResponse response = co_await m_inner.send(std::move(request));
        ++answered;
        co_return response;
    }
    int answered = 0;

private:
    cloud::NetworkTransport m_inner;
};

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
        out.push_back(features::common::ageGateProvider.overrideWithValue(
            features::common::AgeGate(&features::account::ensureAgeBand)));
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
                                   std::optional<QString> state = std::nullopt,
                                   platform::ProviderContainer* in = nullptr,
                                   QWidget* over = nullptr) {
        screen = std::make_unique<settings::CalendarScreen>(in ? *in : container(), navigation(),
                                                            code, state, over ? over : &host);
        screen->resize(460, 900);
        screen->show();
        return screen.get();
    }
    size_t asked(const QByteArray& method, const QByteArray& path) {
        return server.requestsTo(method, path).size();
    }
    // A new start of the program over the same store: a container of its own.
    std::unique_ptr<platform::ProviderContainer> restarted() {
        return std::make_unique<platform::ProviderContainer>(baseOverrides(), containerTimers());
    }

    platform::FakeTimers& timers = lastingTimers();
    apitest::TestApiServer server;
    std::shared_ptr<CountingTransport> transport = std::make_shared<CountingTransport>(timers);
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(), transport);
    std::string account = signIn();
    std::shared_ptr<std::vector<std::string>> links = std::make_shared<std::vector<std::string>>();
    QWidget host;
    std::unique_ptr<settings::CalendarScreen> screen;

    // The calendar screen's link rows as shown: one to add the feed to each web
    // calendar, then the one that copies it.
    static QList<ui::NavRow*> linkRows(QWidget* s) {
        return featuretest::shownWidgets<ui::NavRow>(s);
    }
    // The link's actions the footer offers, by their labels: make the link (or the
    // word that it is being made), or make a new one and turn it off.
    static QStringList linkActions(QWidget* s) {
        const l10n::AppLocalizations& t = *l10n::current();
        QStringList out;
        for (const QString& label :
             {t.calendarMake(), t.calendarMaking(), t.calendarMakeNew(), t.calendarTurnOff()}) {
            if (featuretest::shownControl(s, label)) out << label;
        }
        return out;
    }
    // The switches of the calendar connections as shown, in the server's order.
    static QList<ui::Pressable*> connectionSwitches(QWidget* s) {
        QList<ui::Pressable*> out;
        for (auto* control : s->findChildren<ui::Pressable*>()) {
            if (control->isVisibleTo(s) && ui::accessibleRoleOf(control) == QAccessible::CheckBox)
                out << control;
        }
        return out;
    }
};

TEST_F(CalendarAssistantTest, MakingALinkSendsTheZoneAndShowsTheAddToRows) {
    const l10n::AppLocalizations& t = *l10n::current();
    settings::CalendarScreen* s = open();
    ASSERT_TRUE(spinUntil([&] { return linkActions(s) == QStringList{t.calendarMake()}; }));
    EXPECT_TRUE(linkRows(s).isEmpty());
    ASSERT_TRUE(spinUntil([&] { return connectionSwitches(s).size() == 2; }));
    features::common::launch(s, s->make(false));
    ASSERT_TRUE(spinUntil([&] { return linkRows(s).size() == 3; }));
    EXPECT_EQ(asked("PATCH", "/me"), 1u);
    EXPECT_EQ(asked("POST", "/me/calendar"), 1u);
    linkRows(s)[0]->activate();
    ASSERT_TRUE(spinUntil([&] { return !links->empty(); }));
    EXPECT_EQ(QString::fromStdString(links->back()).left(8), QStringLiteral("https://"));
    EXPECT_EQ(linkActions(s), (QStringList{t.calendarMakeNew(), t.calendarTurnOff()}));
}

// With the keyboard alone the link is made and its rows are reached; a change of
// language re-texts the screen in place.
TEST_F(CalendarAssistantTest, TheKeyboardAloneMakesTheLinkAndTheScreenFollowsTheLanguage) {
    featuretest::LanguageSwitch language(container());
    settings::CalendarScreen* s = open();
    const QString makeLabel = l10n::current()->calendarMake();
    ASSERT_TRUE(spinUntil([&] { return linkActions(s) == QStringList{makeLabel}; }));
    ASSERT_TRUE(spinUntil([&] { return connectionSwitches(s).size() == 2; }));
    featuretest::settle();
    QApplication::setActiveWindow(&host);
    ui::Pressable* make = featuretest::shownControl(s, makeLabel);
    ASSERT_NE(make, nullptr);
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == make; }));
    EXPECT_TRUE(make->showsFocusRing());
    featuretest::pressKey(Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return linkRows(s).size() == 3; }));
    EXPECT_EQ(asked("POST", "/me/calendar"), 1u);
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == linkRows(s)[0]; }));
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

// The screen's words come from the catalogue it watches, even while the process's
// own catalogue is still the old one.
TEST_F(CalendarAssistantTest, ANewLanguageReachesTheScreenThroughTheCatalogueItWatches) {
    settings::CalendarScreen* s = open();
    ASSERT_TRUE(spinUntil([&] { return connectionSwitches(s).size() == 2; }));
    featuretest::settle();
    const featuretest::Retexted seen = featuretest::changeLanguageAndLook(container(), s, "yo");
    EXPECT_EQ(seen.stale, QStringList());
    EXPECT_TRUE(featuretest::shownTexts(s).contains(seen.texts->calendarIntro()));
}

TEST_F(CalendarAssistantTest, ConnectingOpensTheHttpsConsentPageAndAReturnFinishesItOnce) {
    settings::CalendarScreen* s = open();
    ASSERT_TRUE(spinUntil([&] { return connectionSwitches(s).size() == 2; }));
    connectionSwitches(s)[0]->activate();
    ASSERT_TRUE(spinUntil([&] { return !links->empty(); }));
    const auto state = server.model().calendar().pendingState(account, "google");
    ASSERT_TRUE(state.has_value());
    EXPECT_NE(links->back().find("state=" + *state), std::string::npos);
    spinUntil([&] { return !s->busy(); });
    // The screen lays out its connections again once the work is done; they show
    // after their queued events.
    ASSERT_TRUE(spinUntil([&] { return !connectionSwitches(s).isEmpty(); }));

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

// A connection started before the program was ended finishes when the browser
// returns to the next start, once; the kept state is used up with it.
TEST_F(CalendarAssistantTest, AConnectionStartedBeforeARestartFinishesOnTheReturn) {
    settings::CalendarScreen* s = open();
    ASSERT_TRUE(spinUntil([&] { return connectionSwitches(s).size() == 2; }));
    connectionSwitches(s)[1]->activate();
    ASSERT_TRUE(spinUntil([&] { return !links->empty(); }));
    const auto state = server.model().calendar().pendingState(account, "outlook");
    ASSERT_TRUE(state.has_value());
    spinUntil([&] { return !s->busy(); });
    screen.reset();

    auto next = restarted();
    now += 20 * 60;  // twenty minutes in the browser
    settings::CalendarScreen* back =
        open(QStringLiteral("code-7"), QString::fromStdString(*state), next.get());
    ASSERT_TRUE(spinUntil([&] { return asked("POST", "/me/calendar/connections") == 1; }));
    EXPECT_EQ(server.requestsTo("POST", "/me/calendar/connections")[0].json(),
              Json({{"code", "code-7"}, {"state", *state}}));
    spinUntil([&] { return !back->busy(); });
    EXPECT_FALSE(wait(cloud::keptConsent(db)).has_value());
    screen.reset();
}

// A return this program cannot match sends nothing and says that the calendar is
// not connected: nothing was started here, another state, a connection started too
// long ago, a consent page that carried no state, or one of the two values missing.
TEST_F(CalendarAssistantTest, AReturnThatCannotBeMatchedSendsNothingAndSaysSo) {
    const std::string serverState = server.model().calendar().newState(account, "google");
    const QString known = QString::fromStdString(serverState);
    struct Case {
        const char* name;
        std::optional<cloud::PendingConsent> kept;
        std::optional<QString> code;
        std::optional<QString> state;
        bool stillKept;
    };
    const Case cases[] = {
        {"nothing started", std::nullopt, QStringLiteral("c"), known, false},
        {"another state", cloud::PendingConsent{"google", "kept", now}, QStringLiteral("c"), known,
         true},
        {"too old", cloud::PendingConsent{"google", known, now - 2 * 3600}, QStringLiteral("c"),
         known, false},
        {"no state on the page", cloud::PendingConsent{"google", "", now}, QStringLiteral("c"),
         known, true},
        {"code alone", cloud::PendingConsent{"google", known, now}, QStringLiteral("c"),
         std::nullopt, true},
        {"state alone", cloud::PendingConsent{"google", known, now}, std::nullopt, known, true},
    };
    const QString said = l10n::current()->calendarSyncNotConnected();
    for (const Case& c : cases) {
        wait(cloud::keepConsent(db, c.kept));
        // Each case on a window of its own, so only its own toast is counted.
        QWidget window;
        window.resize(460, 900);
        window.show();
        open(c.code, c.state, nullptr, &window);
        const auto shown = [&] {
            for (ui::ToastHost* h : window.findChildren<ui::ToastHost*>()) {
                if (h->serial() > 0 && h->current() && h->current()->message == said) return true;
            }
            return false;
        };
        EXPECT_TRUE(spinUntil(shown)) << c.name;
        EXPECT_EQ(asked("POST", "/me/calendar/connections"), 0u) << c.name;
        EXPECT_EQ(wait(cloud::keptConsent(db)).has_value(), c.stillKept) << c.name;
        screen.reset();
    }
}

TEST_F(CalendarAssistantTest, AConsentPageThatIsNotHttpsIsNotOpened) {
    server.model().calendar().consentSite = "http://consent.example.test/authorize";
    settings::CalendarScreen* s = open();
    ASSERT_TRUE(spinUntil([&] { return connectionSwitches(s).size() == 2; }));
    connectionSwitches(s)[0]->activate();
    ASSERT_TRUE(
        spinUntil([&] { return asked("POST", "/me/calendar/connections/google/start") == 1; }));
    spinUntil([&] { return !s->busy(); });
    EXPECT_TRUE(links->empty());
    EXPECT_FALSE(wait(cloud::keptConsent(db)).has_value());
}

TEST_F(CalendarAssistantTest, ADescribedPresetOpensTheEditorAndARefusedOneShowsTheEnginesMessage) {
    // A document the engine refuses: no editor, the engine's message.
    server.model().calendar().presetReply = Json::parse(
        R"({"format":"seq/1","name":"Bad","sequence":[{"kind":"focus","duration":"soon"}]})");
    assistant::DescribeSheet sheet(container(), *container().read(l10n::textsProvider),
                                   navigation(), {}, &host);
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

// Holds back the removal of the objects it watches, as a sheet still sliding away
// is not removed yet.
class HoldRemoval final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::DeferredDelete;
    }
};

// An answer that arrives after its sheet was closed is dropped, also while the
// sheet is still on its way out: the syllabus sheet stores no topics and the
// describe sheet opens no editor.
TEST_F(CalendarAssistantTest, ASheetClosedBeforeItsAnswerDropsIt) {
    const quill::exams::Exam exam = featuretest::mathsExam();
    auto& plan = container().read(quill::exams::examPlanProvider.notifier());
    wait(plan.saveExam(exam));
    struct Case {
        const char* name;
        QByteArray path;
        Json reply;
        std::function<void(QWidget*)> show;
    };
    const Case cases[] = {
        {"syllabus", "/ai/syllabus", Json{{"topics", Json::array({{{"name", "Calculus"}}})}},
         [&](QWidget* over) { assistant::showSyllabusSheet(over, container(), exam); }},
        {"describe", "/ai/preset",
         Json{{"preset", Json::parse(R"({"format":"seq/1","name":"Late","sequence":[)"
                                     R"({"kind":"focus","duration":"PT25M"}]})")}},
         [&](QWidget* over) { assistant::showDescribeSheet(over, container(), navigation()); }},
    };
    for (const Case& c : cases) {
        apitest::ScriptedReply held = apitest::ScriptedReply::json(200, c.reply);
        held.holdHeaders = true;
        server.script("POST", c.path, held);
        // Each case on a window of its own, so only its own sheet is found.
        QWidget window;
        window.resize(460, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        c.show(&window);
        const auto sheets = window.findChildren<assistant::AskSheet*>();
        ASSERT_EQ(sheets.size(), 1) << c.name;
        assistant::AskSheet* sheet = sheets[0];
        typeIn(sheet->field(), QStringLiteral("Calculus and more"));
        sheet->button()->activate();
        ASSERT_TRUE(spinUntil([&] { return asked("POST", c.path) == 1; })) << c.name;
        const int before = transport->answered;

        // Escape closes the sheet while the assistant still works; then the answer comes
        // while the closed sheet is still there.
        HoldRemoval hold;
        for (QWidget* w = sheet; w && w != &window; w = w->parentWidget())
            w->installEventFilter(&hold);
        sheet->field()->editor()->setFocus();
        ASSERT_TRUE(featuretest::pressKey(Qt::Key_Escape)) << c.name;
        server.release();
        ASSERT_TRUE(spinUntil([&] { return transport->answered > before; })) << c.name;
        // The store answers in order: a read now comes after any write the answer made.
        const data::SettingsMap settings = wait(db->readSettings());
        ASSERT_TRUE(settings.contains("examPlan")) << c.name;
        EXPECT_EQ(settings.at("examPlan").find("Calculus"), std::string::npos) << c.name;
        EXPECT_TRUE(visits().isEmpty()) << c.name << ": the editor does not open";
    }
}

TEST_F(CalendarAssistantTest, TheCoachSyncsThenListsIdeasOrSaysToRunSessionsFirst) {
    assistant::CoachCard card(container(), l10n::current(), &host);
    ASSERT_NE(card.button(), nullptr);
    card.button()->activate();
    // The card shows its title and the ideas, one a line.
    const QString idea = QStringLiteral("Start your first session before 10:00.");
    ASSERT_TRUE(spinUntil([&] { return featuretest::shownTexts(&card).contains(idea); }));
    EXPECT_EQ(featuretest::shownTexts(&card), (QStringList{l10n::current()->aiCoachTitle(), idea}));
    EXPECT_EQ(card.button(), nullptr);

    server.model().calendar().suggestions = Json::array();
    assistant::CoachCard empty(container(), l10n::current(), &host);
    empty.button()->activate();
    ASSERT_TRUE(spinUntil([&] {
        return featuretest::everyShownText(&empty).contains(l10n::current()->aiCoachEmpty());
    }));
    EXPECT_EQ(featuretest::shownTexts(&empty).count(idea), 0);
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
    const auto coach = [&] { return featuretest::shownPart<assistant::CoachCard>(&insights); };
    ASSERT_TRUE(spinUntil([&] { return coach() != nullptr; }));

    wait(container().read(cloud::accountProvider.notifier()).signOut());
    ASSERT_FALSE(container().read(assistant::aiOnProvider));
    EXPECT_TRUE(spinUntil([&] {
        featuretest::settle();
        return coach() == nullptr;
    }));
}

}  // namespace
