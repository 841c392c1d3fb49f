/*
 * Checks how a session running on another device is read, timed, offered and taken over. The plain
 * tests send JSON through the cloud reader into a session record and ask which period is under way
 * at a given time. The fixture tests put the same JSON into the test server's model for the
 * signed-in account and let a card on a shown page fetch it, so signing in has to come before
 * setting the live object. Tapping the card must start a run under the same id and open the run
 * page.
 */
#include "features/account/continue_here_card.h"

#include "cloud/sync_notifier.h"
#include "features/account_fixture.h"
#include "features/screen_checks.h"
#include "run/run_controller.h"
#include "util/format.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quill;
using features::account::ContinueHereCard;

namespace {

// A session of 25 minutes of focus and 5 of break that another device started at
// `startedAt`, with nothing logged since.
Json liveSession(double startedAt,
                 Json preset = Json{
                     {"format", "seq/1"},
                     {"name", "Deep work"},
                     {"sequence", Json::array({
                                      Json{{"kind", "focus"}, {"duration", "PT25M"}},
                                      Json{{"kind", "short-break"}, {"duration", "PT5M"}},
                                  })}}) {
    // The total is 1800 seconds, so startedAt alone decides what a test sees: 60 seconds ago is a
    // minute into focus, 3600 seconds ago is finished, and a start in the future has not begun.
    return Json{{"id", "elsewhere-1"},
                {"presetId", "p-1"},
                {"preset", std::move(preset)},
                {"run", Json{{"startedAt", startedAt}, {"log", Json::array()}}}};
}

// The record the card makes of the server's live object, as read by the cloud layer.
std::optional<state::SessionRecord> recordOf(const Json& live) {
    const std::optional<cloud::RemoteLive> read = cloud::readRemoteLive(live);
    // Reading can fail in two places, in the cloud layer or while the record is made, and both
    // come out as an empty optional. "Session" is the title for a preset that has no usable name.
    return read ? features::account::remoteRecord(*read, "Session") : std::nullopt;
}

TEST(RemoteRecordTest, ReadsTheLiveObjectOrNothing) {
    const double t = 1'700'000'000;
    Json noName = liveSession(t);
    noName["preset"].erase("name");
    Json noLog = liveSession(t);
    noLog["run"].erase("log");
    Json badEvent = liveSession(t);
    badEvent["run"]["log"] = Json::array({Json{{"type", "nonsense"}}});
    Json numberName = liveSession(t);
    numberName["preset"]["name"] = 42;
    Json textStart = liveSession(t);
    textStart["run"]["startedAt"] = "soon";
    const struct {
        const char* name;
        Json live;
        // Empty means that no record may be made at all. A missing or non-text name is not such a
        // case: it falls back to "Session", while a missing id, run or log refuses the whole
        // object.
        std::optional<std::string> title;
    } cases[] = {
        {"whole", liveSession(t), "Deep work"},
        {"preset without a name", noName, "Session"},
        {"no id", Json{{"preset", Json::object()}, {"run", Json{{"startedAt", t}}}}, std::nullopt},
        {"no run", Json{{"id", "x"}, {"preset", Json::object()}}, std::nullopt},
        {"no log", noLog, std::nullopt},
        {"an event that does not read", badEvent, std::nullopt},
        {"not an object", Json::array(), std::nullopt},
        {"a name that is not text", numberName, "Session"},
        {"a start that is not a number", textStart, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto record = recordOf(c.live);
        EXPECT_EQ(record.has_value(), c.title.has_value()) << c.name;
        if (record && c.title) {
            EXPECT_EQ(record->presetName(), *c.title) << c.name;
            EXPECT_EQ(record->id(), "elsewhere-1");
            EXPECT_EQ(record->status(), "running");
        }
    }
}

TEST(RemoteNowTest, OnlyAPeriodUnderWayIsOffered) {
    const double t = 1'700'000'000;
    const auto record = recordOf(liveSession(t));
    ASSERT_TRUE(record);
    const struct {
        const char* name;
        double at;
        // Seconds left in the period under way, empty when nothing is to be offered. At 26 minutes
        // the 25 of focus are over and one minute of the break has gone, which leaves 4 * 60; at
        // 31 minutes the whole session of 30 is past.
        std::optional<double> left;
    } cases[] = {
        {"not started yet", t - 60, std::nullopt},
        {"a minute into focus", t + 60, 24 * 60.0},
        {"in the break", t + 26 * 60, 4 * 60.0},
        {"done", t + 31 * 60, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto now = features::account::remoteNow(*l10n::current(), *record, c.at);
        ASSERT_EQ(now.has_value(), c.left.has_value()) << c.name;
        if (now) {
            EXPECT_DOUBLE_EQ(now->left, *c.left) << c.name;
        }
    }
    // A sequence that cannot be expanded still gives a record, since making one does not need the
    // timeline. The failure shows only when remoteNow asks for the current period, and there it
    // must be an empty answer and not an exception.
    Json broken = liveSession(t, Json{{"format", "seq/1"}, {"sequence", "not a sequence"}});
    const auto unreadable = recordOf(broken);
    ASSERT_TRUE(unreadable);
    EXPECT_FALSE(features::account::remoteNow(*l10n::current(), *unreadable, t + 60));
}

class ContinueHereTest : public AccountFixture {
protected:
    // A card in a shown page, as the presets tab holds it.
    ContinueHereCard* card() {
        auto page = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(page.get());
        auto* made = new ContinueHereCard(container(), navigation());
        column->addWidget(made);
        page->resize(400, 300);
        page->show();
        pages.push_back(std::move(page));
        return made;
    }
    // Owns the pages, and through Qt's parent links the cards on them, so the plain pointer that
    // card() returns stays valid until the fixture goes. Cards of earlier loop rows stay alive
    // too.
    std::vector<std::unique_ptr<QWidget>> pages;
    bool settledShown(ContinueHereCard& c) {
        // The wait may run out after three seconds without an error, so the state is read again
        // below instead of being taken for granted.
        apitest::spinUntil([&] { return c.shown(); }, 3000);
        featuretest::settle();
        return c.shown() && c.isVisible();
    }
    void live(Json value) { server.model().sync().space(account()->id).live = std::move(value); }
};

TEST_F(ContinueHereTest, ASessionOfAnotherDeviceIsOfferedAndTakenOver) {
    signIn();
    // The session began 60 seconds ago, so 1500 - 60 = 1440 seconds of focus are left, the 24 * 60
    // in the caption below.
    live(liveSession(now - 60));
    auto shown = card();
    ASSERT_TRUE(settledShown(*shown));
    EXPECT_EQ(shown->title(), "Deep work");
    EXPECT_EQ(shown->caption(), en().accountLeftInPeriod(l10n::kindName(QStringLiteral("focus")),
                                                         util::fmtClock(24 * 60)));
    ASSERT_TRUE(tapButton(shown, en().accountContinueHere()));
    ASSERT_TRUE(
        apitest::spinUntil([&] { return container().read(run::runProvider) != nullptr; }, 3000));
    const run::RunPtr run = container().read(run::runProvider);
    EXPECT_EQ(run->id(), "elsewhere-1");
    ASSERT_TRUE(apitest::spinUntil([&] { return !pushed.isEmpty(); }, 3000));
    EXPECT_EQ(pushed, QStringList{QStringLiteral("/run")});
    // A session runs here now: the card has nothing to offer.
    featuretest::settle();
    EXPECT_FALSE(shown->shown());
    EXPECT_FALSE(shown->isVisible());
}

TEST_F(ContinueHereTest, NothingIsOfferedWithoutAReadableSessionUnderWay) {
    const struct {
        const char* name;
        bool signedIn;
        std::function<Json(double)> live;
    } cases[] = {
        {"signed out", false, [](double now) { return liveSession(now - 60); }},
        {"no live session", true, [](double) { return Json(nullptr); }},
        {"not started", true, [](double now) { return liveSession(now + 600); }},
        {"finished", true, [](double now) { return liveSession(now - 3600); }},
        {"a document that does not expand", true,
         [](double now) {
             return liveSession(now - 60, Json{{"format", "seq/1"}, {"sequence", 7}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one fixture, so the account left by the previous row is kept, signed in or
        // signed out as this row needs. live() must come after this, because it looks up the
        // account's id.
        if (c.signedIn && !account()) signIn();
        if (!c.signedIn && account()) platform::waitTask(accounts().signOut());
        if (c.signedIn) live(c.live(now));
        // The provider may still hold what the previous row read; without this the new card could
        // be judged by the old session.
        container().invalidate(cloud::remoteLiveProvider);
        auto shown = card();
        featuretest::settle();
        // A hidden card proves nothing before the server has been asked, so a signed-in row waits
        // up to a second for the request. A signed-out row has no request to wait for and ends the
        // wait at once.
        apitest::spinUntil(
            [&] { return !server.requestsTo("GET", "/sessions/live").empty() || !c.signedIn; },
            1000);
        featuretest::settle();
        EXPECT_FALSE(shown->shown());
        EXPECT_FALSE(shown->isVisible());
    }
}

}  // namespace

namespace {

// The card takes a new language from the texts it watches: its heading, its button
// and the period line of its caption.
TEST_F(ContinueHereTest, TheCardFollowsALanguageChange) {
    signIn();
    // A preset name that no catalogue has, so that only texts of the card can be stale.
    Json session = liveSession(now - 60);
    session["preset"]["name"] = "Essay drafts";
    live(session);
    auto shown = card();
    ASSERT_TRUE(settledShown(*shown));
    const featuretest::Retexted yo =
        featuretest::changeLanguageAndLook(container(), shown->window(), "yo");
    EXPECT_TRUE(yo.stale.isEmpty()) << yo.stale.join(" | ").toStdString();
    ASSERT_TRUE(settledShown(*shown));
    EXPECT_TRUE(yo.shown.contains(yo.texts->accountRunningElsewhere()));
    EXPECT_EQ(shown->caption(),
              yo.texts->accountLeftInPeriod(l10n::kindName(QStringLiteral("focus"), yo.texts.get()),
                                            util::fmtClock(24 * 60)));
}

}  // namespace
