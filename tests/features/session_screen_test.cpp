/*
 * Checks the history page of one past session, from the stored row to the widgets a person sees.
 * Tests write a row through the fixture, build a SessionScreen over the same store, wait for its
 * reads to finish and then look at its child widgets or at the row. Closing and deleting are
 * watched through callbacks that the fixture or the test passes in. Two small tests need no store:
 * they check how a period is named and how a rating is clamped.
 */
#include "features/history/session_screen.h"

#include "features_support.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "state/store_fixture.h"
#include "ui/label.h"
#include "ui/rows.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::history;

namespace {

// Four rounds of focus and a break, then a review period.
constexpr const char* kRounds = R"({"format":"seq/1","sequence":[{"repeat":4,"body":[
    {"id":"f","kind":"focus","duration":"PT25M"},
    {"id":"b","kind":"short-break","duration":"PT5M"}]},
    {"id":"r","kind":"custom","label":"Review","duration":"PT10M"}]})";

// The periods `screen` lists under "How focused it felt", each with the dots of
// its rating.
std::vector<std::pair<QString, int>> shownRatings(QWidget* screen) {
    std::vector<std::pair<QString, int>> out;
    for (auto* dots : screen->findChildren<RatingDots*>()) {
        // isVisibleTo asks whether the dots would show if the screen did, so this works although
        // no test here shows the screen.
        if (!dots->isVisibleTo(screen)) continue;
        auto* label = dots->parentWidget()->findChild<ui::KitLabel*>();
        out.emplace_back(label ? label->text() : QString(), dots->count());
    }
    return out;
}

class SessionScreenFixture : public StoreFixture {
protected:
    SessionScreenFixture() { now = 1'797'240'600.0; }

    // The review goes in by a second write, which is skipped when there is none. The session
    // started four hours before now and ended one hour before it.
    void addSession(const std::string& id, std::optional<std::string> review,
                    std::optional<std::string> presetId = std::nullopt) {
        wait(db->saveSession(data::SessionsCompanion::insert(
            id, "Exam study", kRounds, now - 4 * 3600, "[]", "done", 1,
            {.presetId = presetId, .endedAt = std::optional<double>(now - 3600)})));
        if (review) wait(db->setSessionReview(id, review));
    }

    std::unique_ptr<SessionScreen> screen(const std::string& id, SessionScreenHooks hooks = {}) {
        features::common::Navigation nav;
        auto s = std::make_unique<SessionScreen>(
            container(), nav, id, [this] { ++pops; }, std::move(hooks));
        settleStore();
        return s;
    }
    // Each round waits out one settings read, then lets the event loop settle; four rounds leave
    // room for an answer that makes the screen ask the store again.
    void settleStore() {
        for (int round = 0; round < 4; ++round) {
            auto barrier = db->readSettings();
            spinUntil([&] { return barrier.isFinished(); });
            featuretest::settle();
        }
    }
    // Deleting stamps the row and keeps it, so a row that exists counts as listed just while
    // deletedAt is unset.
    bool listed(const std::string& id) {
        const auto row = wait(db->session(id));
        return row && !row->deletedAt;
    }

    int pops = 0;
    featuretest::InstantKit instant;
};

}  // namespace

TEST(RoundName, RepeatRoundsAreNamedWithTheirRound) {
    engine::Period inRepeat;
    inRepeat.kind = "focus";
    inRepeat.label = "Focus";
    inRepeat.round = 2;
    inRepeat.of = 4;
    engine::Period alone;
    alone.kind = "custom";
    alone.label = "Review";
    // With a single round there is nothing to tell apart, so the suffix is dropped even though
    // round and of are set.
    engine::Period single = inRepeat;
    single.round = 1;
    single.of = 1;
    EXPECT_EQ(roundName(*l10n::current(), inRepeat), QStringLiteral("Focus · Round 2 of 4"));
    EXPECT_EQ(roundName(*l10n::current(), alone), QStringLiteral("Review"));
    EXPECT_EQ(roundName(*l10n::current(), single), QStringLiteral("Focus"));
}

TEST(RatingDotsTest, CountsAreClampedToOneToFive) {
    struct Case {
        int rating;
        int shown;
    } const cases[] = {{0, 1}, {1, 1}, {3, 3}, {5, 5}, {7, 5}, {-2, 1}};
    for (const auto& c : cases) {
        RatingDots dots(*l10n::current(), c.rating);
        EXPECT_EQ(dots.count(), c.shown) << c.rating;
        EXPECT_EQ(dots.accessibleName(), QStringLiteral("%1 of 5").arg(c.shown));
    }
}

TEST_F(SessionScreenFixture, RatingsListOnlyPeriodsOfTheTimeline) {
    // Period 2 is the second round's focus; 99 is past the timeline.
    addSession("s1", std::string(R"({"ratings":{"2":7,"0":0,"99":3}})"));
    auto s = screen("s1");
    ASSERT_NE(s->summary(), nullptr);
    // Timeline order, though the JSON names period 2 first: 0 is raised to one dot, 7 is cut to
    // five, and 99 gives no row.
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("Focus · Round 1 of 4"), 1},
        {QStringLiteral("Focus · Round 2 of 4"), 5},
    };
    EXPECT_EQ(shownRatings(s.get()), expected);
}

TEST_F(SessionScreenFixture, NoRatingsNoSectionAndAMissingSessionShowsTheBareBar) {
    addSession("s1", std::nullopt);
    auto s = screen("s1");
    ASSERT_NE(s->summary(), nullptr);
    EXPECT_TRUE(shownRatings(s.get()).empty());
    // The heading is sought without a visibility check, so it must not exist at all.
    bool felt = false;
    for (auto* label : s->findChildren<ui::SectionLabel*>())
        if (label->text() == l10n::current()->historyFeltTitle()) felt = true;
    EXPECT_FALSE(felt);

    auto missing = screen("nope");
    EXPECT_EQ(missing->summary(), nullptr);
    EXPECT_TRUE(missing->findChildren<ui::ListGroup*>().empty());
}

TEST_F(SessionScreenFixture, TasksShowOnlyForASessionOfAStoredPreset) {
    addSession("with", std::nullopt, std::string("p1"));
    addSession("without", std::nullopt);
    std::vector<std::pair<std::string, std::string>> asked;
    SessionScreenHooks hooks;
    hooks.tasks = [&](const std::string& session, const std::string& preset) {
        asked.emplace_back(session, preset);
        return new QWidget();
    };
    auto a = screen("with", hooks);
    auto b = screen("without", hooks);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front(), std::make_pair(std::string("with"), std::string("p1")));
}

TEST_F(SessionScreenFixture, DeletingAsksThenMarksTheRowAndCloses) {
    addSession("s1", std::nullopt);
    // Order matters: both cases use the same row, and the refusal must leave it in place for the
    // confirmed one.
    struct Case {
        bool confirm;
        bool listedAfter;
        int pops;
    } const cases[] = {{false, true, 0}, {true, false, 1}};
    for (const auto& c : cases) {
        pops = 0;
        SessionScreenHooks hooks;
        int asked = 0;
        hooks.confirmDelete = [&asked, confirm = c.confirm](QWidget*) -> QCoro::Task<bool> {
            ++asked;
            co_return confirm;
        };
        auto s = screen("s1", hooks);
        s->deleteSession();
        // Deletion can go on after deleteSession returns, so the store has to settle before the
        // row and pops are read.
        settleStore();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(listed("s1"), c.listedAfter) << c.confirm;
        EXPECT_EQ(pops, c.pops) << c.confirm;
    }
    const auto row = wait(db->session("s1"));
    ASSERT_TRUE(row.has_value());
    // now is in seconds and deletedAt in milliseconds: 1797240600 becomes 1797240600000.
    EXPECT_EQ(row->deletedAt, std::optional<int64_t>(static_cast<int64_t>(now * 1000)));
}
