/*
 * Checks the task apps screen against a test API server and a local store that holds two presets.
 * A test shapes the account's apps in the server model, opens the screen, waits for texts and
 * rows, then acts through buttons, rows and keys. It reads the result from both ends: what the
 * screen shows and which requests the server recorded. Apps are arranged before the screen opens,
 * and since presets reach it separately from the store, tests that need a preset row wait for it
 * on its own.
 */
#include "features/tasks/task_apps_screen.h"

#include "features/account_fixture.h"
#include "l10n/texts_entry.h"
#include "screen_checks.h"
#include "ui/buttons.h"
#include "ui/rows.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace quill;
using apitest::ScriptedReply;
using apitest::spinUntil;
using data::testing::presetInsert;
using features::tasks::TaskAppsScreen;

namespace {

// Builds one app entry as the server would list it: available and without links, unless extra says
// otherwise.
Json app(const char* provider, const char* name, Json extra = Json::object()) {
    Json out{{"provider", provider}, {"name", name}, {"available", true}, {"links", Json::array()}};
    // Keys in extra replace the defaults, so a "links" entry there takes the place of the empty
    // array instead of adding to it.
    for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
    return out;
}

// The tests pair an empty preset id with all = true for the link that serves every preset, and a
// real id with the default false for a link of that preset alone.
Json linkTo(const char* list, const char* listName, const char* preset, bool all = false) {
    return Json{
        {"listId", list}, {"listName", listName}, {"presetId", preset}, {"allPresets", all}};
}

class TaskAppsScreenTest : public AccountFixture {
protected:
    void SetUp() override {
        // Set in the model before signIn, so it is in place by the time the sign-in talks to the
        // server.
        server.model().account("ada@example.com").user["ageBand"] = "18-plus";
        account = signIn();
        // The links in the tests refer to these two presets by their ids, p1 for Essays and p2 for
        // Lab work.
        wait(db->savePreset(presetInsert("p1", 20, "Essays")));
        wait(db->savePreset(presetInsert("p2", 10, "Lab work")));
    }
    // Replaces the account's whole list, so a second call drops the apps of the first. It needs
    // the account id, which SetUp fills in.
    void setApps(std::vector<Json> apps) {
        auto& space = server.model().tasks().space(account.id);
        space.apps.clear();
        for (Json& object : apps) space.apps.push_back({std::move(object), {}});
    }
    // Call it after the server is arranged. Another call would destroy the first screen and leave
    // the reference it returned dangling.
    TaskAppsScreen& open() {
        screen = std::make_unique<TaskAppsScreen>(container(), navigation());
        screen->resize(460, 1400);
        screen->show();
        featuretest::settle();
        return *screen;
    }
    bool waitForText(const QString& text) {
        return spinUntil([&] { return hasText(screen.get(), text); });
    }
    // The presets come from the store on their own: their rows may follow the apps.
    bool waitForRow(const QString& title) {
        return spinUntil([&] { return row(title) != nullptr; });
    }
    // The value shown at the end of the row titled `title`, or none.
    std::optional<QString> rowValue(const QString& title) {
        // Pending updates are let through first, so the rows read are those that remain after
        // them.
        featuretest::settle();
        for (auto* row : screen->findChildren<ui::NavRow*>()) {
            if (!row->isVisibleTo(screen.get())) continue;
            QStringList texts;
            for (auto* label : row->findChildren<ui::KitLabel*>()) texts << label->text();
            // The first label is the title and the last one the value, so a row with a single
            // label would give back its own title. When several rows share a title, the first one
            // found decides.
            if (!texts.isEmpty() && texts.front() == title) return texts.back();
        }
        return std::nullopt;
    }
    // Looks the row up afresh on every call, so one that was made again is found under the same
    // title. It gives null when no visible row matches; wait with waitForRow before using the
    // result.
    ui::NavRow* row(const QString& title) {
        featuretest::settle();
        for (auto* row : screen->findChildren<ui::NavRow*>()) {
            const auto labels = row->findChildren<ui::KitLabel*>();
            if (row->isVisibleTo(screen->window()) && !labels.isEmpty() &&
                labels.front()->text() == title)
                return row;
        }
        return nullptr;
    }

    cloud::Account account;
    // Belongs to the derived fixture, so it is destroyed before the members of the base fixture.
    std::unique_ptr<TaskAppsScreen> screen;
};

// One app for each state: linked, revoked, failing, synced but without links, and unavailable.
TEST_F(TaskAppsScreenTest, ConnectedRevokedAndFailingApps) {
    setApps({app("todo", "To-do",
                 {{"connected", true},
                  {"lastSyncAt", "2026-03-01T09:30:00Z"},
                  {"links", {linkTo("l1", "School", "p1"), linkTo("l9", "Inbox", "", true)}}}),
             app("cards", "Cards", {{"connected", true}, {"revoked", true}}),
             app("broken", "Broken", {{"connected", true}, {"error", "<i>Token expired</i>"}}),
             app("fresh", "Fresh", {{"connected", true}, {"lastSyncAt", "2026-03-01T09:30:00Z"}}),
             app("gone", "Gone", {{"available", false}, {"connected", true}})});
    auto& s = open();
    ASSERT_TRUE(waitForText(QStringLiteral("To-do")));
    ASSERT_TRUE(waitForRow(QStringLiteral("Essays")));
    EXPECT_TRUE(hasText(&s, en().taskAppsIntro()));
    EXPECT_FALSE(hasText(&s, QStringLiteral("Gone"))) << "not available: not shown";
    EXPECT_TRUE(hasText(&s, en().taskAppsEveryNote()));

    // The linked app: its last sync, the every-preset row and each preset's list.
    const QString synced = features::tasks::taskAppStatus(
        en(), cloud::TaskApp::fromJson(server.model().tasks().state(account.id)["apps"][0]),
        QDateTime::currentDateTime());
    EXPECT_TRUE(synced.startsWith(QStringLiteral("Last synced ")));
    EXPECT_TRUE(hasText(&s, synced));
    EXPECT_EQ(rowValue(en().taskAppsEveryPreset()), QStringLiteral("Inbox"));
    // Essays has a row under several apps; rowValue returns the first, which is the one of To-do.
    EXPECT_EQ(rowValue(QStringLiteral("Essays")), QStringLiteral("School"));

    // Revoked: connect again and disconnect, no preset rows of its own.
    EXPECT_NE(button(&s, en().taskAppsConnectAgain()), nullptr);
    EXPECT_NE(button(&s, en().taskAppsDisconnect(QStringLiteral("Cards"))), nullptr);
    // The server's error as it wrote it; without links the choose-a-list note wins
    // over a reported sync.
    EXPECT_TRUE(hasText(&s, QStringLiteral("<i>Token expired</i>")));
    EXPECT_TRUE(hasText(&s, en().taskAppsChooseList()));
    // Preset rows: once per connected app that is not revoked (To-do, Broken, Fresh).
    int essays = 0;
    // Counts the rows itself, since row() and rowValue() stop at the first match.
    for (auto* r : s.findChildren<ui::NavRow*>()) {
        const auto labels = r->findChildren<ui::KitLabel*>();
        if (r->isVisibleTo(&s) && !labels.isEmpty() && labels.front()->text() == "Essays") ++essays;
    }
    EXPECT_EQ(essays, 3);
}

TEST_F(TaskAppsScreenTest, TheKeyboardAlonePicksAListAndTheTextsFollowALanguageChange) {
    featuretest::LanguageSwitch language(container());
    setApps({app("todo", "To-do", {{"connected", true}, {"links", {linkTo("l1", "School", "p1")}}}),
             app("cards", "Cards")});
    auto& s = open();
    ASSERT_TRUE(waitForText(QStringLiteral("To-do")));
    ASSERT_TRUE(waitForRow(QStringLiteral("Lab work")));
    // Qt gives keyboard focus only within the active window, so this must come before the walk
    // with Tab.
    QApplication::setActiveWindow(&s);
    // The row is looked up again at each step, so the comparison is with the widget that stands
    // there now.
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == row("Lab work"); }));
    EXPECT_TRUE(row("Lab work")->showsFocusRing());
    featuretest::pressKey(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return hasText(&s, en().taskAppsPickListSubtitle()); }));
    featuretest::settle();
    featuretest::pressKey(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !hasText(&s, en().taskAppsPickListSubtitle()); }));
    // Leaving the picker with Escape is not a choice, so no links were sent.
    EXPECT_TRUE(server.requestsTo("PUT", "/me/task-apps/todo/links").empty());

    // Kept to show later that the old text is gone, not just that a new one has appeared.
    const QString english = en().taskAppsIntro();
    // Puts the focus at a known place again after the picker, for the last check to find it there.
    row("Lab work")->setFocus(Qt::TabFocusReason);
    wait(language.to("yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));
    EXPECT_TRUE(hasText(&s, yo->taskAppsIntro()));
    EXPECT_FALSE(hasText(&s, english));
    // The only link belongs to Essays, so Lab work reads as not linked, now in the new language.
    EXPECT_EQ(rowValue(QStringLiteral("Lab work")), yo->taskAppsNotLinked());
    EXPECT_NE(button(&s, yo->taskAppsConnect(QStringLiteral("Cards"))), nullptr);
    // Preset names are not translated, so the same title still finds the row.
    EXPECT_EQ(s.window()->focusWidget(), row("Lab work")) << "the keyboard stays on its row";
}

TEST_F(TaskAppsScreenTest, LockedTitlesDisableConnectingAndLinkingButNotDisconnecting) {
    // The lock is on the server and this test stores no key for it on the device.
    server.model().tasks().space(account.id).lock = Json{{"salt", "x"}};
    setApps({app("todo", "To-do", {{"connected", true}, {"links", {linkTo("l1", "School", "p1")}}}),
             app("cards", "Cards")});
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskAppsLocked()));
    auto* connect = button(&s, en().taskAppsConnect(QStringLiteral("Cards")));
    ASSERT_NE(connect, nullptr);
    EXPECT_FALSE(connect->isTapEnabled());
    // The preset rows stay visible while locked and only stop reacting, so the test can wait for
    // one as usual.
    ASSERT_TRUE(waitForRow(QStringLiteral("Essays")));
    EXPECT_FALSE(row(QStringLiteral("Essays"))->isTapEnabled());
    auto* disconnect = button(&s, en().taskAppsDisconnect(QStringLiteral("To-do")));
    ASSERT_NE(disconnect, nullptr);
    EXPECT_TRUE(disconnect->isTapEnabled());
}

TEST_F(TaskAppsScreenTest, ConnectingOpensOnlyAnHttpsConsentPage) {
    setApps({app("todo", "To-do")});
    auto& s = open();
    ASSERT_TRUE(waitForText(QStringLiteral("To-do")));
    ASSERT_TRUE(tapButton(&s, en().taskAppsConnect(QStringLiteral("To-do"))));
    ASSERT_TRUE(waitForText(en().taskAppsFinishInBrowser()));
    // The list collects the pages handed over for opening; asserting its size first keeps the
    // index below in bounds.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://tasks.example.com/consent/todo"));
    EXPECT_EQ(server.requestsTo("POST", "/me/task-apps/todo").at(0).json(),
              (Json{{"from", "app"}}));
    // The screen remembers which app it sent to the browser, by provider id.
    EXPECT_EQ(s.handoff(), "todo");

    // Coming back asks again; until the server says connected, the caption stays.
    server.model().tasks().consentBase = "http://tasks.example.com/consent";
    ASSERT_TRUE(tapButton(&s, en().taskAppsConnect(QStringLiteral("To-do"))));
    ASSERT_TRUE(spinUntil([&] {
        featuretest::settle();
        return toastOver(&s) == en().taskAppsCouldNotOpen();
    }));
    EXPECT_EQ(opened.size(), 1u) << "a plain-http page is never opened";
}

// The id must be percent-encoded as a single path segment: a/../b?x becomes a%2F..%2Fb%3Fx. Left
// raw, its slashes would split the path, the dots would climb a level and the question mark would
// begin a query.
TEST_F(TaskAppsScreenTest, ProviderIdsStayOneSegment) {
    setApps({app("a/../b?x", "Odd")});
    auto& s = open();
    ASSERT_TRUE(waitForText(QStringLiteral("Odd")));
    ASSERT_TRUE(tapButton(&s, en().taskAppsConnect(QStringLiteral("Odd"))));
    ASSERT_TRUE(spinUntil(
        [&] { return !server.requestsTo("POST", "/me/task-apps/a%2F..%2Fb%3Fx").empty(); }));
}

TEST_F(TaskAppsScreenTest, PickingAListMovesItAndNewListsAreMadeFirst) {
    setApps({app("todo", "To-do",
                 {{"connected", true},
                  {"links", {linkTo("l1", "School", "p2"), linkTo("l9", "Inbox", "", true)}}})});
    // These are the lists the picker offers. The app is looked up in the model by its provider, so
    // this has to follow setApps.
    server.model().tasks().app(account.id, "todo")->lists = {Json{{"id", "l1"}, {"name", "School"}},
                                                             Json{{"id", "l2"}, {"name", "Home"}}};
    auto& s = open();
    ASSERT_TRUE(waitForText(QStringLiteral("To-do")));
    ASSERT_TRUE(waitForRow(QStringLiteral("Essays")));
    // The link for every preset does not count as the preset's own, so Essays still reads as not
    // linked.
    EXPECT_EQ(rowValue(QStringLiteral("Essays")), en().taskAppsNotLinked());

    // "School" belongs to Lab work; choosing it for Essays moves it.
    row(QStringLiteral("Essays"))->activate();
    ASSERT_TRUE(waitForText(en().taskAppsPickList(QStringLiteral("Essays"))));
    // Rows are matched by title, so this is the picker's entry and not the Lab work row, which has
    // School only as its value.
    row(QStringLiteral("School"))->activate();
    ASSERT_TRUE(
        spinUntil([&] { return rowValue(QStringLiteral("Essays")) == QStringLiteral("School"); }));
    EXPECT_EQ(rowValue(QStringLiteral("Lab work")), en().taskAppsNotLinked());
    EXPECT_EQ(rowValue(en().taskAppsEveryPreset()), std::nullopt) << "the every-preset link went";
    // The request carries the full set of links, not a change to it: of the two links before, one
    // now points to p1 and the other is left out.
    EXPECT_EQ(server.requestsTo("PUT", "/me/task-apps/todo/links").back().json(),
              (Json{{"links", {linkTo("l1", "School", "p1")}}}));

    // A new list is made on the server, then linked.
    row(QStringLiteral("Lab work"))->activate();
    ASSERT_TRUE(waitForText(en().taskAppsNewList(QStringLiteral("Lab work"))));
    row(en().taskAppsNewList(QStringLiteral("Lab work")))->activate();
    // The new list takes the preset's name, so title and value are the same text here; an unlinked
    // row would show the not-linked text instead.
    ASSERT_TRUE(spinUntil(
        [&] { return rowValue(QStringLiteral("Lab work")) == QStringLiteral("Lab work"); }));
    EXPECT_EQ(server.requestsTo("POST", "/me/task-apps/todo/lists").at(0).json(),
              (Json{{"name", "Lab work"}}));

    // When making the list fails, no links are sent.
    const size_t puts = server.requestsTo("PUT", "/me/task-apps/todo/links").size();
    server.script("POST", "/me/task-apps/todo/lists",
                  ScriptedReply::json(400, {{"detail", "Too many lists"}}));
    row(QStringLiteral("Essays"))->activate();
    ASSERT_TRUE(waitForText(en().taskAppsNewList(QStringLiteral("Essays"))));
    row(en().taskAppsNewList(QStringLiteral("Essays")))->activate();
    // Waiting for the server's message first makes sure the failed reply has been handled before
    // the requests are counted again.
    ASSERT_TRUE(spinUntil([&] {
        featuretest::settle();
        return toastOver(&s) == QStringLiteral("Too many lists");
    }));
    EXPECT_EQ(server.requestsTo("PUT", "/me/task-apps/todo/links").size(), puts);
}

TEST_F(TaskAppsScreenTest, DisconnectingAsksFirst) {
    setApps({app("todo", "To-do", {{"connected", true}})});
    auto& s = open();
    ASSERT_TRUE(waitForText(QStringLiteral("To-do")));
    // The same label is on the screen's button and on the one that confirms in the question, so it
    // serves for both taps.
    const QString label = en().taskAppsDisconnect(QStringLiteral("To-do"));
    ASSERT_TRUE(tapButton(&s, label));
    ASSERT_TRUE(waitForText(en().taskAppsDisconnectQuestion(QStringLiteral("To-do"))));
    ASSERT_TRUE(tapButton(&s, en().taskAppsKeep()));
    featuretest::settle();
    // Keeping the app closes the question without telling the server.
    EXPECT_TRUE(server.requestsTo("DELETE", "/me/task-apps/todo").empty());
    ASSERT_TRUE(tapButton(&s, label));
    ASSERT_TRUE(waitForText(en().taskAppsDisconnectQuestion(QStringLiteral("To-do"))));
    ASSERT_TRUE(tapButton(&s, label));
    // The connect button comes back once the app is no longer shown as connected, which marks the
    // end of the request.
    ASSERT_TRUE(spinUntil(
        [&] { return button(&s, en().taskAppsConnect(QStringLiteral("To-do"))) != nullptr; }));
    EXPECT_EQ(server.requestsTo("DELETE", "/me/task-apps/todo").size(), 1u);
}

TEST_F(TaskAppsScreenTest, AFailingServerShowsTheOfflineState) {
    // Every ask fails (coming back to the window asks again).
    server.route("GET", "/me/task-apps", [](const apitest::RecordedRequest&, apitest::ApiModel&) {
        return ScriptedReply::json(500, {{"detail", "Down"}});
    });
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskAppsCouldNotReach()));
    // The body text is the one the task lock screen shows when it is offline.
    EXPECT_TRUE(hasText(&s, en().taskLockOfflineBody()));
}

// The server does send an app here, but an unavailable one is left out, so the screen counts as
// empty and drops the note about every preset too.
TEST_F(TaskAppsScreenTest, NoAvailableAppSaysSo) {
    setApps({app("gone", "Gone", {{"available", false}})});
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskAppsNone()));
    EXPECT_FALSE(hasText(&s, en().taskAppsEveryNote()));
}

}  // namespace
