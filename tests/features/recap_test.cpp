/*
 * Follows a session recap from its numbers to what is shared. Session rows built in memory become
 * summaries, from which the recap derives its rounds, facts and sentence, and a card is rendered
 * to a PNG. The sheet tests replace the sharer with a recording fake, so they can inspect the
 * picture, names and text that would leave the app. Sharing is asynchronous, so they wait until
 * the sheet is no longer busy before reading the fake.
 */
#include "features/history/recap.h"

#include "features_support.h"
#include "l10n/l10n.h"
#include "screen_checks.h"
#include "state/store_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::history;

namespace {

// One round is 25 + 5 = 30 minutes, so the four take two hours, 100 minutes of them focus.
constexpr const char* kFourRounds = R"({"format":"seq/1","sequence":[{"repeat":4,"body":[
    {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}]})";
constexpr const char* kOneFocus =
    R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})";
constexpr double kStart = 1'797'200'000.0;

// A session of `definition`; ended after `seconds` when given, else done.
features::run::SessionSummary summaryOf(const char* definition, std::optional<double> endedAfter,
                                        std::optional<std::string> review = std::nullopt) {
    data::SessionRow row{};
    row.id = "s1";
    row.presetName = "Exam study";
    row.preset = definition;
    row.startedAt = kStart;
    if (endedAfter) {
        // The end is written both to the log and to `endedAt`, from the same sum, so the two can't
        // disagree.
        row.log = R"([{"type":"end","at":)" + std::to_string(kStart + *endedAfter) + "}]";
        row.status = "ended";
        row.endedAt = kStart + *endedAfter;
    } else {
        row.log = "[]";
        row.status = "done";
        // Two hours, the planned length of four rounds. The single-focus case gets this end too
        // and still has to report 25 minutes, so its focus time can't simply be end minus start.
        row.endedAt = kStart + 4 * 1800;
    }
    row.review = std::move(review);
    // Ten hours after the start lies beyond any end used in these tests.
    return features::run::SessionSummary(state::SessionRecord::fromRow(row), kStart + 10 * 3600);
}

class FakeSharer final : public Sharer {
public:
    QCoro::Task<> share(QWidget*, SharedImage image, Way way) override {
        // Recorded before the throw, so a failed share still shows what it was given.
        received.push_back({std::move(image), way});
        if (fail) throw std::runtime_error("no");
        // Makes this function a coroutine, so the exception reaches whoever awaits the task
        // instead of leaving the call itself.
        co_return;
    }
    std::vector<std::pair<SharedImage, Way>> received;
    bool fail = false;
};

}  // namespace

TEST(RecapValues, RoundsFactsAndText) {
    // Ending at 57 minutes falls in the second break, which began at 25 + 5 + 25 = 55: two rounds
    // count, with 50 minutes of focus. A tally of 0 of 0 adds no "Tasks" label. In the last case
    // the session has a stored rating as well, yet the labels stop at three.
    struct Case {
        const char* name;
        const char* definition;
        std::optional<double> endedAfter;
        std::optional<std::string> review;
        std::optional<std::pair<int, int>> tally;
        QString rounds;
        QStringList factLabels;
        QString text;
    } const cases[] = {
        {"one focus",
         kOneFocus,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "a session of Exam study",
         {"Focused"},
         "Did a session of Exam study: 25 min of focus. Made with Quillmere."},
        {"two of four",
         kFourRounds,
         57 * 60.0,
         std::nullopt,
         std::pair<int, int>{0, 0},
         "2 of 4 rounds of Exam study",
         {"Focused", "Rounds"},
         "Did 2 of 4 rounds of Exam study: 50 min of focus. Made with Quillmere."},
        {"all four facts apply",
         kFourRounds,
         std::nullopt,
         std::string(R"({"ratings":{"0":4}})"),
         std::pair<int, int>{2, 3},
         "4 of 4 rounds of Exam study",
         {"Focused", "Rounds", "Tasks"},
         "Did 4 of 4 rounds of Exam study: 1 h 40 of focus, 2 of 3 tasks done. Made with "
         "Quillmere."},
    };
    for (const auto& c : cases) {
        const Recap recap{summaryOf(c.definition, c.endedAfter, c.review), c.tally};
        EXPECT_EQ(recap.rounds(*l10n::current()), c.rounds) << c.name;
        QStringList labels;
        for (const auto& [label, value] : recap.facts(*l10n::current())) labels << label;
        EXPECT_EQ(labels, c.factLabels) << c.name;
        EXPECT_LE(recap.facts(*l10n::current()).size(), 3u);
        EXPECT_EQ(recap.text(*l10n::current()), c.text) << c.name;
    }
}

TEST(RecapImage, IsA1080SquarePngWhateverTheScreen) {
    featuretest::InstantKit instant;
    const Recap recap{summaryOf(kFourRounds, std::nullopt), std::nullopt};
    RecapCard card(*l10n::current(), recap);
    // The card measures 360 a side and the picture 1080, three times as much, so the PNG is not a
    // plain grab at the card's own size.
    EXPECT_EQ(card.size(), QSize(360, 360));
    const QImage image = QImage::fromData(recapPng(&card), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1080, 1080));
}

class RecapSheetFixture : public StoreFixture {
protected:
    RecapSheetFixture() {
        // Member initialisers run before this body, so `sharer` already exists. The provider
        // shares ownership of the same object, which lets a test set `fail` and read `received`
        // directly.
        extraOverrides.push_back(
            recapSharerProvider.overrideWithValue(std::shared_ptr<Sharer>(sharer)));
    }
    std::shared_ptr<FakeSharer> sharer = std::make_shared<FakeSharer>();
    featuretest::InstantKit instant;
};

TEST_F(RecapSheetFixture, TheSharerGetsThePictureNamedAndTypedAndTheSheetCloses) {
    struct Case {
        Sharer::Way way;
        bool fail;
        int closes;
    } const cases[] = {{Sharer::Way::saveImage, false, 1},
                       {Sharer::Way::copy, false, 1},
                       {Sharer::Way::saveImage, true, 0}};
    for (const auto& c : cases) {
        // One fake serves the three cases, so its record is emptied to keep the count of one valid
        // for each.
        sharer->received.clear();
        sharer->fail = c.fail;
        int closes = 0;
        // The session ends ten minutes into the third focus. The sheet receives just the summary,
        // and its text has to equal that of a recap without a task tally.
        const Recap shown{summaryOf(kFourRounds, 70 * 60.0), std::nullopt};
        RecapSheet sheet(container(), shown.summary, [&] { ++closes; });
        sheet.resize(460, 700);
        sheet.show();
        featuretest::settle();
        sheet.share(c.way);
        // Also covers the failing case: a sheet that stayed busy after the exception would fail
        // here.
        ASSERT_TRUE(spinUntil([&] { return !sheet.busy(); }));
        ASSERT_EQ(sharer->received.size(), 1u);
        const auto& [image, way] = sharer->received.front();
        EXPECT_EQ(way, c.way);
        EXPECT_EQ(image.fileName, QStringLiteral("quillmere-recap.png"));
        EXPECT_EQ(image.mimeType, QStringLiteral("image/png"));
        EXPECT_EQ(image.text, shown.text(*l10n::current()));
        EXPECT_EQ(QImage::fromData(image.png, "PNG").size(), QSize(1080, 1080));
        // A failed share leaves the sheet open, although the sharer had received the picture.
        EXPECT_EQ(closes, c.closes);
    }
}

// A change of language while the sheet is open: the sheet and its card read in the
// new language, and so do the text and the save title handed to the sharer.
TEST_F(RecapSheetFixture, ANewLanguageRetextsTheOpenSheetAndWhatItShares) {
    const Recap shown{summaryOf(kFourRounds, 70 * 60.0), std::nullopt};
    // The close callback is left empty, and the successful share below has to cope with that.
    RecapSheet sheet(container(), shown.summary, {});
    sheet.resize(460, 700);
    sheet.show();
    featuretest::settle();
    const featuretest::Retexted seen =
        featuretest::changeLanguageAndLook(container(), &sheet, "yo");
    EXPECT_EQ(seen.stale, QStringList());
    EXPECT_TRUE(seen.shown.contains(seen.texts->recapSheetTitle()));
    EXPECT_TRUE(seen.shown.contains(seen.texts->recapFocused()));

    // Sharing comes after the switch, so text kept from when the sheet was opened would show up as
    // a mismatch.
    sheet.share(Sharer::Way::copy);
    ASSERT_TRUE(spinUntil([&] { return !sheet.busy(); }));
    ASSERT_EQ(sharer->received.size(), 1u);
    const SharedImage& image = sharer->received.front().first;
    EXPECT_EQ(image.text, shown.text(*seen.texts));
    // Shows that the sentence differs between the two languages; otherwise the check above could
    // pass without any change of text.
    EXPECT_NE(image.text, shown.text(*l10n::current()));
    EXPECT_EQ(image.saveTitle, seen.texts->recapShareImage());
}
