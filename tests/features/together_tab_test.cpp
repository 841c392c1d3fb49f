#include "features/together/together_tab.h"

#include "api_server/test_api_server.h"
#include "cloud/account.h"
#include "cloud/api.h"
#include "cloud/groups.h"
#include "cloud/people_feed.h"
#include "cloud/rooms.h"
#include "features/people/feed_view.h"
#include "features/together/rooms_calendar.h"
#include "l10n/l10n.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "presets_fixture.h"
#include "screen_checks.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/rows.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include <gtest/gtest.h>

using namespace quill;
using features::together::TogetherTab;

namespace {

constexpr const char* kDoc =
    R"({"format":"seq/1","name":"Deep work","sequence":[{"kind":"focus","duration":"PT25M"}]})";

// The tab against the test server: 25 published presets (three feed pages), a
// recorded navigation, signed in or out.
class TogetherTabTest : public PresetScreensTest {
protected:
    std::vector<platform::Override> baseOverrides() override {
        auto out = PresetScreensTest::baseOverrides();
        out.push_back(cloud::apiProvider.overrideWithValue(api));
        out.push_back(cloud::initialAccountProvider.overrideWith(
            [this](platform::Ref&) -> std::optional<cloud::Account> {
                if (!signedIn) return std::nullopt;
                return cloud::Account{.id = account, .displayName = std::string("Bo")};
            }));
        return out;
    }
    platform::TimerService* containerTimers() override { return &timers; }
    static platform::FakeTimers& lastingTimers() {
        static auto* clock = new platform::FakeClock(1000);
        static auto* timers = new platform::FakeTimers(*clock);
        return *timers;
    }
    void SetUp() override {
        server.model().people().addCreator("ada", "Ada", "Maths teacher");
        for (int i = 0; i < 25; ++i) {
            apitest::PeopleModel::Published preset;
            preset.slug = "p" + std::to_string(i);
            preset.name = "Preset " + std::to_string(i);
            preset.definition = Json::parse(kDoc);
            preset.creatorHandle = "ada";
            server.model().people().publish(std::move(preset));
        }
        host.resize(460, 700);
        host.show();
    }
    void TearDown() override {
        spinUntil([] { return false; }, 100);
    }

    std::string signIn() {
        const std::string token = server.model().issueEmailToken("bo@example.com");
        wait(api->signIn("/auth/email/verify", Json{{"token", token}}));
        return server.model().account("bo@example.com").id;
    }
    TogetherTab* open() {
        tab = std::make_unique<TogetherTab>(container(), navigation(), &host);
        tab->resize(460, 700);
        tab->show();
        spinUntil([] { return false; }, 20);
        return tab.get();
    }
    size_t asked(const QByteArray& method, const QByteArray& path) {
        return server.requestsTo(method, path).size();
    }
    // The rooms segment's list is in, and no load of it is under way.
    bool roomsLoaded() {
        const auto& list = container().read(cloud::roomListProvider);
        return list.hasValue() && !list.isLoading();
    }
    cloud::PeopleFeedState feed() { return container().read(cloud::peopleFeedProvider); }
    // The tab's page that scrolls below its header: its one scroll area of its own.
    static QScrollArea* page(TogetherTab* t) {
        return t->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    }
    template <class T>
    QList<T*> shown() {
        return featuretest::shownWidgets<T>(tab.get());
    }

    platform::FakeTimers& timers = lastingTimers();
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    std::string account = signIn();
    bool signedIn = true;
    QWidget host;
    std::unique_ptr<TogetherTab> tab;
};

TEST_F(TogetherTabTest, SignedOutShowsTheWordsAndSignInOnly) {
    signedIn = false;
    TogetherTab* t = open();
    EXPECT_FALSE(t->signedIn());
    EXPECT_EQ(t->segments(), nullptr);
    EXPECT_TRUE(shown<ui::IconAction>().isEmpty()) << "no header actions";
    const auto buttons = shown<ui::PrimaryButton>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->label(), QStringLiteral("Sign in"));
    buttons[0]->activate();
    EXPECT_EQ(visits(), QStringList{"push /signin"});
    features::common::launch(t, t->refresh());
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(server.requests().empty() ||
                asked("GET", "/rooms") + asked("GET", "/feed/presets") == 0)
        << "signed out, nothing is asked of the server";
}

TEST_F(TogetherTabTest, SignedInShowsTheThreeSegmentsAndKeepsTheChosenOne) {
    TogetherTab* t = open();
    ASSERT_NE(t->segments(), nullptr);
    ASSERT_EQ(t->segments()->segments().size(), 3);
    EXPECT_EQ(t->segment(), 0);
    EXPECT_NE(featuretest::shownPart<features::together::RoomsCalendar>(t), nullptr);
    // The header, above the page that scrolls, holds each segment's own actions and
    // nothing more (F5 refreshes).
    auto headerActions = [&] {
        QStringList labels;
        for (auto* action : shown<ui::IconAction>())
            if (!page(t)->isAncestorOf(action)) labels << action->accessibleName();
        return labels;
    };
    EXPECT_EQ(headerActions(), QStringList{});

    t->segments()->segments()[1]->activate();
    EXPECT_TRUE(spinUntil([&] { return t->segment() == 1; }));
    // The new header shows on a later turn of the loop.
    const QStringList groupsActions{l10n::current()->groupsNewGroup()};
    EXPECT_TRUE(spinUntil([&] { return headerActions() == groupsActions; }))
        << headerActions().join(QLatin1Char('|')).toStdString();
    // The groups come from the server: the row shows once they are in.
    const auto joinRowShown = [&] {
        for (auto* row : shown<ui::NavRow>()) {
            if (!row->findChildren<ui::KitLabel*>().isEmpty()) return true;
        }
        return false;
    };
    EXPECT_TRUE(spinUntil(joinRowShown)) << "a user without groups sees how to join one";

    t->segments()->segments()[2]->activate();
    features::people::PeopleFeedView* feedView = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        feedView = featuretest::shownPart<features::people::PeopleFeedView>(t);
        return feedView != nullptr;
    }));
    // The first page is in the list; the cards near the shown part are built.
    ASSERT_TRUE(
        spinUntil([&] { return feedView->cardCount() == 10 && !feedView->cardViews().isEmpty(); }));
    const QStringList peopleActions{l10n::current()->directoryOpen()};
    EXPECT_TRUE(spinUntil([&] { return headerActions() == peopleActions; }))
        << headerActions().join(QLatin1Char('|')).toStdString();

    // The tab opens again on the last segment.
    tab.reset();
    TogetherTab* again = open();
    EXPECT_EQ(again->segment(), 2);
}

TEST_F(TogetherTabTest, NearTheEndThePeopleSegmentAsksForTheNextPage) {
    container().read(features::common::togetherSegmentProvider.notifier()).show(2);
    TogetherTab* t = open();
    ASSERT_TRUE(spinUntil([&] { return feed().cards.size() == 10 && !feed().loading; }));
    QScrollBar* bar = page(t)->verticalScrollBar();
    // The cards are laid out on a later turn of the loop.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 800; }))
        << "ten cards are taller than the window";
    const size_t before = asked("GET", "/feed/presets");
    bar->setValue(0);
    t->scrolled();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(asked("GET", "/feed/presets"), before) << "far from the end, no page";
    bar->setValue(bar->maximum() - 100);
    // The cards built near the end may be shorter than the space held for them, which
    // leaves the list at its end again: later pages may follow.
    ASSERT_TRUE(spinUntil([&] { return feed().cards.size() >= 20 && !feed().loading; }));
    EXPECT_GE(asked("GET", "/feed/presets"), before + 1);
}

TEST_F(TogetherTabTest, NearTheEndTheGroupsSegmentAsksForTheNextPageOfGroups) {
    const std::string ada = server.model().account("ada@example.com").id;
    for (int i = 0; i < 25; ++i) server.model().groups().make(ada, "Group " + std::to_string(i));
    const auto groups = [&] { return container().read(cloud::groupFeedProvider); };
    container().read(features::common::togetherSegmentProvider.notifier()).show(1);
    TogetherTab* t = open();
    ASSERT_TRUE(spinUntil([&] { return groups().cards.size() == 10 && !groups().loading; }));
    QScrollBar* bar = page(t)->verticalScrollBar();
    // The cards are laid out on a later turn of the loop.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 800; }))
        << "ten group cards are taller than the window";
    const size_t before = asked("GET", "/feed/groups");
    bar->setValue(0);
    t->scrolled();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(asked("GET", "/feed/groups"), before) << "far from the end, no page";
    bar->setValue(bar->maximum() - 100);
    ASSERT_TRUE(spinUntil([&] { return groups().cards.size() >= 20 && !groups().loading; }));
    const auto pages = server.requestsTo("GET", "/feed/groups");
    ASSERT_GE(pages.size(), before + 1);
    EXPECT_TRUE(pages[before].target.contains("offset=10")) << pages[before].target.toStdString();
    EXPECT_EQ(asked("GET", "/feed/presets"), 0u) << "the people feed is not asked";
}

// With the keyboard alone: Tab reaches the segments with a focus ring, Space
// shows one and the keyboard stays on it, F5 loads the rooms again; a change of
// language re-texts the tab in place.
TEST_F(TogetherTabTest, TheKeyboardAloneChoosesASegmentAndRefreshesAndTheTabFollowsTheLanguage) {
    featuretest::LanguageSwitch language(container());
    TogetherTab* t = open();
    ASSERT_TRUE(spinUntil([&] { return asked("GET", "/rooms") >= 1; }));
    QApplication::setActiveWindow(&host);
    ASSERT_NE(t->segments(), nullptr);
    ASSERT_TRUE(
        featuretest::tabUntil([&](QWidget* w) { return w == t->segments()->segments()[2]; }));
    EXPECT_TRUE(t->segments()->segments()[2]->showsFocusRing());
    featuretest::pressKey(Qt::Key_Space);
    featuretest::settle();
    EXPECT_EQ(t->segment(), 2);
    ASSERT_NE(t->segments(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), t->segments()->segments()[2])
        << "the keyboard stays on the chosen segment";
    // Shift+Tab goes back over "Groups" to "Rooms".
    featuretest::pressKey(Qt::Key_Backtab);
    featuretest::pressKey(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), t->segments()->segments()[0]);
    featuretest::pressKey(Qt::Key_Return);
    featuretest::settle();
    EXPECT_EQ(t->segment(), 0);
    // The segment shown again loads its rooms; F5 is counted once they are in.
    ASSERT_TRUE(spinUntil([&] { return roomsLoaded(); }));
    const size_t rooms = asked("GET", "/rooms");
    // F5 belongs to the active window; a window left by an earlier test may have
    // taken that part.
    QApplication::setActiveWindow(&host);
    ASSERT_EQ(QApplication::activeWindow(), &host);
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &f5);
    ASSERT_TRUE(spinUntil([&] { return asked("GET", "/rooms") == rooms + 1 && roomsLoaded(); }));
    // With the keyboard outside the tab (on the sidebar, say), F5 still refreshes it.
    auto* outside = new ui::QuietButton(
        QStringLiteral("Sidebar"), [] {}, &host);
    outside->show();
    outside->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), outside);
    QApplication::sendEvent(outside, &f5);
    ASSERT_TRUE(spinUntil([&] { return asked("GET", "/rooms") == rooms + 2; }));

    wait(language.to("yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));
    const QStringList shown = featuretest::shownTexts(t);
    EXPECT_TRUE(shown.contains(yo->homeTabTogether())) << shown.join(" | ").toStdString();
    QStringList pills;
    for (auto* pill : t->findChildren<ui::Pill*>())
        if (pill->isVisibleTo(t)) pills << pill->label();
    EXPECT_TRUE(pills.contains(yo->roomsFilterMine())) << pills.join(" | ").toStdString();
}

TEST_F(TogetherTabTest, TheRoomsSegmentNeverPagesAndRefreshLoadsItsRoomsAgain) {
    TogetherTab* t = open();
    ASSERT_TRUE(spinUntil([&] { return asked("GET", "/rooms") >= 1; }));
    const size_t feedAsked = asked("GET", "/feed/presets");
    t->scrolled();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(asked("GET", "/feed/presets"), feedAsked);

    const size_t before = asked("GET", "/rooms");
    bool done = false;
    features::common::launch(t, t->refresh(), [&] { done = true; });
    EXPECT_TRUE(done) << "the rooms segment's refresh ends at once";
    ASSERT_TRUE(spinUntil([&] { return asked("GET", "/rooms") == before + 1; }));

    // F5 does the same.
    const auto shortcuts = t->findChildren<QShortcut*>();
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0]->key(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(shortcuts[0]->context(), Qt::WindowShortcut)
        << "also when the keyboard is outside the tab, on the sidebar say";
    emit shortcuts[0]->activated();
    ASSERT_TRUE(spinUntil([&] { return asked("GET", "/rooms") == before + 2; }));
}

}  // namespace

namespace {

// The rooms segment's week strip is built with the texts the tab watches: a new
// language names its week buttons in its words.
TEST_F(TogetherTabTest, TheRoomsSegmentFollowsALanguageChange) {
    TogetherTab* t = open();
    ASSERT_TRUE(spinUntil([&] { return asked("GET", "/rooms") >= 1; }));
    featuretest::settle();
    const featuretest::Retexted yo = featuretest::changeLanguageAndLook(container(), t, "yo");
    EXPECT_TRUE(yo.stale.isEmpty()) << yo.stale.join(" | ").toStdString();
    EXPECT_TRUE(yo.shown.contains(yo.texts->roomsPreviousWeek()));
    EXPECT_TRUE(yo.shown.contains(yo.texts->roomsNextWeek()));
}

}  // namespace
