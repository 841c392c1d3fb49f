/*
 * Tests the shared session screen from link to run: a link's code is opened, its status follows
 * the fixture's clock, and joining starts a run. The code carries a start time and the document,
 * so each test builds one with codeOf relative to the current time and passes it to open. Further
 * tests change the language while the screen is open, and compare its words with togetherStatus
 * computed afresh for the same moment. The last part covers the other direction, the sheet that
 * shows a run's link as a QR code and copies it.
 */
#include "features/rooms/together_screen.h"

#include "cloud/share.h"
#include "engine/expand.h"
#include "l10n/texts_entry.h"
#include "run/active_run.h"
#include "run_fixture.h"
#include "screen_checks.h"
#include "state/try_expand.h"
#include "ui/buttons.h"
#include "ui/share_qr.h"
#include "ui/sheet.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace quill::features::rooms {
namespace {

// Four rounds of 25 min focus and 5 min break.
const Json kRounds = Json::parse(
    R"({"format":"seq/1","name":"Four rounds","sequence":[{"repeat":4,"body":[)"
    R"({"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}]})");

class TogetherTest : public featuretest::RunFixture {
protected:
    // The route parameter of a link to `document` started at `start`.
    static QString codeOf(const Json& document, double start) {
        // The code is what follows '#', in the form start, dot, payload. The tests below take the
        // payload alone with section('.', 1) to pair it with a broken start.
        const QString link =
            cloud::togetherLink(document, start, QStringLiteral("https://site.test"));
        return link.mid(link.indexOf(u'#') + 1);
    }
    std::unique_ptr<TogetherScreen> open(const QString& code) {
        auto screen = std::make_unique<TogetherScreen>(container(), navigation(), code);
        screen->resize(460, 820);
        return screen;
    }
    QString at(double epoch) { return util::fmtTimeOfDay(util::fromEpochSeconds(epoch)); }
};

struct StatusCase {
    const char* name;
    // In seconds; a negative value means that the session has already begun.
    double startFromNow;  // the shared start relative to now
    TogetherStatus::Phase phase;
};

class TogetherStatusLines : public TogetherTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(TogetherStatusLines, FollowTheSharedClock) {
    // The start is derived from the same clock that the screen reads, so the expected times hold
    // exactly.
    const double now = clock.nowSeconds();
    const double start = now + GetParam().startFromNow;
    const auto screen = open(codeOf(kRounds, start));
    ASSERT_TRUE(screen->opened());
    const TogetherStatus& status = screen->status();
    EXPECT_EQ(status.phase, GetParam().phase);
    switch (GetParam().phase) {
        // The start is 600 s ahead, so the line names both the time of day and the wait.
        case TogetherStatus::Phase::pending:
            EXPECT_EQ(status.line,
                      QStringLiteral("Starts at %1, in %2").arg(at(start), util::fmtDuration(600)));
            break;
        case TogetherStatus::Phase::running:
            // 40 min in: round 2, 10 min into its focus.
            EXPECT_EQ(
                status.line,
                QStringLiteral("Now: Focus, round 2 of 4, %1 left").arg(util::fmtDuration(900)));
            // Only the beginning of the caption is pinned down; what follows the dot is left open.
            EXPECT_TRUE(status.caption.startsWith(QStringLiteral("Started at ") + at(start) +
                                                  QStringLiteral(" · ")));
            break;
        case TogetherStatus::Phase::done:
            // Four rounds take 7200 s, so a start 8000 s ago ended 800 s before now. There is
            // nothing left to join, and the button is disabled.
            EXPECT_EQ(status.line, QStringLiteral("It finished at ") + at(start + 7200));
            EXPECT_EQ(status.caption, QStringLiteral("Started at ") + at(start));
            EXPECT_FALSE(screen->joinButton()->isEnabled());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TogetherStatusLines,
                         testing::Values(StatusCase{"Pending", 600, TogetherStatus::Phase::pending},
                                         StatusCase{"SecondRound", -2400,
                                                    TogetherStatus::Phase::running},
                                         StatusCase{"Done", -8000, TogetherStatus::Phase::done}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each code breaks one way: a payload that does not decode, a start that is no number, an empty
// code, a start out of range. Where the start is at fault the payload is a valid one, so that
// nothing else can cause the refusal.
TEST_F(TogetherTest, ALinkThatDoesNotReadShowsItDoesNotOpen) {
    for (const QString& code :
         {QStringLiteral("0.abc"), QStringLiteral("x.") + codeOf(kRounds, 5).section('.', 1),
          QStringLiteral("1700000000.notapayload"), QString(),
          // A start later than any date: the screen's own panel, not a failed page.
          QStringLiteral("99999999999999.") + codeOf(kRounds, 5).section('.', 1)}) {
        EXPECT_FALSE(open(code)->opened()) << code.toStdString();
    }
}

TEST_F(TogetherTest, JoiningAheadStartsNowAndJoiningLateKeepsTheSharedStart) {
    // Without a name in the document, the screen falls back to a general one, and the run that is
    // joined takes the same name.
    Json unnamed = kRounds;
    unnamed.erase("name");
    const double now = clock.nowSeconds();
    {
        const auto screen = open(codeOf(unnamed, now + 600));
        EXPECT_EQ(screen->name(), "A shared session");
        wait(screen->join());
        ASSERT_NE(current(), nullptr);
        // Joining ten minutes early does not wait for the shared start: the run begins now.
        EXPECT_EQ(current()->session().startedAt, now);
        EXPECT_EQ(current()->name(), "A shared session");
    }
    // The first run is ended so that the late join is tested with no run under way.
    wait(controller().end());
    const auto late = open(codeOf(kRounds, now - 2400));
    wait(late->join());
    ASSERT_NE(current(), nullptr);
    // The late joiner's run is dated back to the shared start, 2400 s ago, which puts it at the
    // same point as everyone else's.
    EXPECT_EQ(current()->session().startedAt, now - 2400);
}

TEST_F(TogetherTest, TheTextsFollowALanguageChangeAtTheMomentFirstRead) {
    featuretest::LanguageSwitch language(container());
    Json unnamed = kRounds;
    unnamed.erase("name");
    const double start = clock.nowSeconds() - 2400;
    const auto screen = open(codeOf(unnamed, start));
    const auto bad = open(QStringLiteral("0.abc"));
    const QString englishLine = screen->status().line;
    // Time moves on by 60 s, yet the expected line below is still computed for 2400 s in. A
    // language change must reword the moment already read, not read the clock again.
    clock.advance(60);
    wait(language.to("yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));

    EXPECT_EQ(screen->name(), yo->togetherSharedSession().toStdString());
    EXPECT_EQ(screen->joinButton()->label(), yo->togetherJoin());
    const TogetherStatus asRead =
        togetherStatus(*yo, *state::tryExpand(unnamed), start, start + 2400);
    EXPECT_EQ(screen->status().line, asRead.line) << "the moment read at opening, in Yoruba";
    // Guards the check above: if the switch had no effect on the line, it would still equal the
    // English one.
    EXPECT_NE(screen->status().line, englishLine);
    const QStringList shown = featuretest::shownTexts(screen.get());
    EXPECT_TRUE(shown.contains(yo->togetherJoinBody()));
    EXPECT_TRUE(shown.contains(yo->togetherHeading(yo->togetherSharedSession())));
    EXPECT_TRUE(shown.contains(asRead.line));
    // The panel for a link that does not open has to follow the language as well, though it has no
    // session behind it.
    EXPECT_TRUE(featuretest::shownTexts(bad.get()).contains(yo->togetherBadLink()));
    EXPECT_FALSE(
        featuretest::shownTexts(bad.get()).contains(QStringLiteral("This link does not open")));
}

TEST_F(TogetherTest, TheShareSheetShowsTheRunsLinkAsAQrCodeAndCopiesIt) {
    QWidget host;
    host.resize(460, 900);
    host.show();
    const auto plan = std::make_shared<const Json>(kRounds);
    const auto timeline = std::make_shared<const engine::Timeline>(engine::expand(*plan));
    // The start has a fraction of a second. It goes into both the run and the expected link, so
    // the sheet must treat it just as togetherLink does.
    const double start = clock.nowSeconds() - 600.4;
    const quill::run::ActiveRun run("r1", std::nullopt, "Four rounds", plan, timeline,
                                    engine::Session{start, {}});
    showTogetherSheet(&host, l10n::current(), run);
    featuretest::settle();
    ASSERT_TRUE(ui::sheetOpenOver(&host));
    // With no site given, the link uses the default one, so the test checks its route part only
    // and compares the rest as a whole.
    const QString link = cloud::togetherLink(*plan, start);
    ASSERT_TRUE(link.contains(QStringLiteral("/t#")));
    const QStringList shown = featuretest::shownTexts(&host);
    EXPECT_TRUE(shown.contains(QStringLiteral("Study together")));
    EXPECT_TRUE(shown.contains(l10n::current()->togetherInviteBody(QStringLiteral("Four rounds"))));
    const auto codes = host.findChildren<ui::ShareQr*>();
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes[0]->link(), link);
    EXPECT_EQ(codes[0]->width(), 200);

    ui::PrimaryButton* copy = nullptr;
    // The button is picked by its label, since the sheet may hold other primary buttons.
    for (auto* button : host.findChildren<ui::PrimaryButton*>())
        if (button->label() == l10n::current()->roomsCopyLink()) copy = button;
    ASSERT_NE(copy, nullptr);
    copy->activate();
    // The sheet need not be gone as soon as the button is activated, so the loop runs until it is,
    // up to a limit; the check below then reports a sheet that stayed open.
    spin([&] { return !ui::sheetOpenOver(&host); }, 2000);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    EXPECT_FALSE(ui::sheetOpenOver(&host)) << "copying closes the sheet";
}

// Only the texts entry changes language here (the process catalogue stays): the
// status line and the period's name in it come from the texts the screen watches.
TEST_F(TogetherTest, TheStatusLineTakesTheWatchedLanguage) {
    const double start = clock.nowSeconds() - 600;
    const auto screen = open(codeOf(kRounds, start));
    ASSERT_TRUE(screen->opened());
    const featuretest::Retexted yo =
        featuretest::changeLanguageAndLook(container(), screen.get(), "yo");
    // Lists shown texts that did not change with the language, so a failure names the words left
    // behind.
    EXPECT_TRUE(yo.stale.isEmpty()) << yo.stale.join(" | ").toStdString();
    // The expected line is computed from the new texts for 600 s in, the moment at which the
    // screen was opened. It must match both the status and what is displayed.
    const TogetherStatus asRead =
        togetherStatus(*yo.texts, *state::tryExpand(kRounds), start, start + 600);
    EXPECT_EQ(screen->status().line, asRead.line);
    EXPECT_TRUE(yo.shown.contains(asRead.line));
}

}  // namespace
}  // namespace quill::features::rooms
