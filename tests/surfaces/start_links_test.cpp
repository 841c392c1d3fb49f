/*
 * Checks the ways a session can be started or offered from outside the main window. A start link
 * gives a preset id or a spoken name, the name is split into words and scored against the preset
 * names, and presetNamed picks the best match. Further tests cover the order of the shortcut
 * presets and the moment until which a run asks for quiet. The last one covers NoAutoStart, which
 * has nothing to offer.
 */
#include "surfaces/start_links.h"

#include <QCoroTask>
#include "records_support.h"
#include "run/run_support.h"
#include "surfaces/auto_start.h"
#include "surfaces/shortcuts.h"

#include <gtest/gtest.h>

using namespace quill::surfaces;
using quill::engine::LogType;
using quill::run::NfcState;
using runtest::ev;
using runtest::kStart;
using runtest::runOf;
using surfacetest::preset;
using surfacetest::session;

namespace {

// At most one of the two results is set in a case, since a link names its preset by id or by name.
struct LinkCase {
    const char* name;
    const char* link;
    std::optional<std::string> presetId;
    std::optional<QString> presetName;
};

class StartLinks : public testing::TestWithParam<LinkCase> {};

// Both functions read the same link, so a case also proves that the one not meant to answer stays
// silent.
TEST_P(StartLinks, GiveAnIdOrANameOrNothing) {
    const auto& c = GetParam();
    const QUrl link(QString::fromUtf8(c.link));
    EXPECT_EQ(presetOfStartLink(link), c.presetId);
    EXPECT_EQ(nameOfStartLink(link), c.presetName);
}

// The id is the single path segment, decoded, and a trailing slash does not count as a second one.
// The name is read when there is no id, then decoded and trimmed, so "%20Deep%20work%20" becomes
// "Deep work" and a name of two spaces counts as none. Both the scheme and the host must match.
const LinkCase kLinks[] = {
    {"Id", "quillmere://start/abc", "abc", std::nullopt},
    {"IdWithTrailingSlash", "quillmere://start/abc/", "abc", std::nullopt},
    {"IdDecoded", "quillmere://start/a%20b", "a b", std::nullopt},
    {"TwoSegments", "quillmere://start/abc/def", std::nullopt, std::nullopt},
    {"NoSegmentNoName", "quillmere://start", std::nullopt, std::nullopt},
    {"NameDecodedAndTrimmed", "quillmere://start?name=%20Deep%20work%20", std::nullopt,
     QString("Deep work")},
    {"NameWithSlashOnly", "quillmere://start/?name=Reading", std::nullopt, QString("Reading")},
    {"IdWinsOverName", "quillmere://start/abc?name=x", "abc", std::nullopt},
    {"BlankName", "quillmere://start?name=%20%20", std::nullopt, std::nullopt},
    {"EmptyName", "quillmere://start?name=", std::nullopt, std::nullopt},
    {"OtherScheme", "https://start/abc?name=x", std::nullopt, std::nullopt},
    {"OtherHost", "quillmere://room/abc?name=x", std::nullopt, std::nullopt},
    // Traversal and query text stay plain data: they are one odd id, never a path.
    {"DotDotIsNoPath", "quillmere://start/..%2F..%2Fetc", std::nullopt, std::nullopt},
    {"QuoteInName", "quillmere://start?name=x'%3B%20DROP", std::nullopt, QString("x'; DROP")},
};
INSTANTIATE_TEST_SUITE_P(Links, StartLinks, testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// A hyphen splits words, and filler words such as "the", "session" and "please" are dropped, so a
// text made of them gives an empty list. Letters outside ASCII are lowered too, combining marks
// stay with their letter, and repeated words are kept.
TEST(NameWords, LowerCaseSplitAndStopWordsDropped) {
    EXPECT_EQ(nameWords("The Deep-Work session!"), (QStringList{"deep", "work"}));
    EXPECT_EQ(nameWords("my timer please"), QStringList{});
    EXPECT_EQ(nameWords("Ọ̀rọ̀ 2 ÉTUDE étude"), (QStringList{"ọ̀rọ̀", "2", "étude", "étude"}));
}

struct ScoreCase {
    const char* presetName;
    double score;
};

class NameScores : public testing::TestWithParam<ScoreCase> {};

TEST_P(NameScores, AgainstDeepWork) {
    // The spoken text is passed as words already split, the preset name as plain text.
    EXPECT_DOUBLE_EQ(nameScore(nameWords("deep work"), GetParam().presetName), GetParam().score);
}

// An equal name gets 3. A name that holds the spoken words in a row, or is itself a part of them,
// gets 2. "Deep reading" shares one word, and "Deep study of work" has both but apart, so they get
// 1.5. "the timer" consists of filler words and gets 0.
const ScoreCase kScores[] = {
    {"Deep work", 3}, {"Morning deep work", 2},    {"Work", 2},      {"Deep reading", 1.5},
    {"Reading", 0},   {"Deep study of work", 1.5}, {"the timer", 0},
};
INSTANTIATE_TEST_SUITE_P(Links, NameScores, testing::ValuesIn(kScores));

TEST(PresetNamed, BestScoreWinsThenTheLaterEdit) {
    const std::vector<quill::state::StoredPreset> presets = {
        preset("p1", "Morning deep work", 5), preset("p2", "Deep work", 1), preset("p3", "Work", 9),
        preset("p4", "Deep reading", 9),      preset("p5", "Reading", 9),
    };
    // "Deep work" scores 3 and wins although it was edited first of all. The edit time matters
    // between equal scores only.
    EXPECT_EQ(presetNamed("deep work", presets)->id(), "p2");
    const std::vector<quill::state::StoredPreset> twins = {
        preset("old", "Reading", 1), preset("new", "reading", 2), preset("same", "READING", 2)};
    // All three names are equal apart from case. "new" and "same" share the latest edit time, and
    // the one earlier in the list is taken.
    EXPECT_EQ(presetNamed("reading", twins)->id(), "new");
    // No words left after the fillers, or a best score of 0, gives no preset instead of a poor
    // guess.
    EXPECT_EQ(presetNamed("my timer please", presets), std::nullopt);
    EXPECT_EQ(presetNamed("gardening", presets), std::nullopt);
    // A preset whose document does not expand is never matched.
    EXPECT_EQ(presetNamed("broken", {preset("b", "Broken", 1, surfacetest::kBadDoc)}),
              std::nullopt);
}

TEST(ShortcutPresets, RunningFirstThenLastRunThenLastEdited) {
    const std::vector<quill::state::StoredPreset> presets = {
        preset("a", "A", 1),
        preset("b", "B", 6),
        preset("c", "C", 3),
        preset("d", "D", 5),
        preset("e", "E", 4),
        preset("f", "F", 2),
        preset("bad", "Bad", 9, surfacetest::kBadDoc),
    };
    // Preset a ran twice and counts with its later start, 200, which puts it behind c with 300.
    // The session without a preset adds nothing, and "bad" stays out in spite of the latest start
    // because its document does not expand.
    const std::vector<quill::state::SessionSummary> history = {
        session("s1", "a", 100), session("s2", "c", 300), session("s3", "a", 200),
        session("s4", std::nullopt, 900), session("s5", "bad", 999)};
    auto ids = [](const std::vector<quill::state::StoredPreset>& list) {
        std::vector<std::string> out;
        for (const auto& p : list) out.push_back(p.id());
        return out;
    };
    // Without a given limit four presets come back: c and a by last run, then b and d, the latest
    // edited of those that never ran.
    EXPECT_EQ(ids(shortcutPresets(presets, history)),
              (std::vector<std::string>{"c", "a", "b", "d"}));
    // The running preset comes first even though it has no history, and so takes the single place.
    EXPECT_EQ(ids(shortcutPresets(presets, history, "e", 1)), std::vector<std::string>{"e"});
    // With no history the edit times alone decide, from 6 down to 1. The limit of 10 is an upper
    // bound, and "bad" is still missing.
    EXPECT_EQ(ids(shortcutPresets(presets, {}, std::nullopt, 10)),
              (std::vector<std::string>{"b", "d", "e", "c", "f", "a"}));
}

struct QuietCase {
    const char* name;
    const char* sequence;
    std::vector<quill::engine::LogEvent> log;
    double at;
    std::optional<double> until;  // offset from kStart
};

class QuietUntil : public testing::TestWithParam<QuietCase> {};

// The result is turned into an offset from kStart, and nullopt is kept as it is, meaning no quiet
// is needed.
TEST_P(QuietUntil, FollowsTheRun) {
    const auto& c = GetParam();
    const auto run = runOf(c.sequence, c.log);
    const auto until = quietUntil(&run, kStart + c.at);
    EXPECT_EQ(until ? std::optional<double>(*until - kStart) : std::nullopt, c.until);
}

const char* kTwoPeriods =
    R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])";
const char* kTapFirst =
    R"([{"kind":"focus","duration":"PT25M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])";

// A run that goes on by itself is quiet until its end, 1500 + 300 = 1800. If it waits for a tap or
// is paused, the end is not known, and the limit is 10800 seconds, three hours, from now. That
// holds even for a pause at 1700 with 100 seconds left. A run past its end or ended in the log
// gives nothing.
const QuietCase kQuiet[] = {
    {"RunsToItsEnd", kTwoPeriods, {}, 60, 1800},
    {"TapFirst", kTapFirst, {}, 60, 60 + 10800},
    {"PausedEvenWhenTheEndIsSooner", kTwoPeriods, {ev(LogType::pause, 1700)}, 1750, 1750 + 10800},
    {"Over", kTwoPeriods, {}, 1900, std::nullopt},
    {"Ended", kTwoPeriods, {ev(LogType::end, 100)}, 200, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Links, QuietUntil, testing::ValuesIn(kQuiet),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuietUntil, NoRun) {
    EXPECT_EQ(quietUntil(nullptr, kStart), std::nullopt);
}

}  // namespace

namespace {

TEST(NoAutoStart, OffersNothing) {
    NoAutoStart autoStart;
    // Both NFC flags are false, yet the request for nearby access answers true. Following must
    // also finish when there is no run.
    EXPECT_EQ(QCoro::waitFor(autoStart.nfc()), (NfcState{false, false}));
    EXPECT_TRUE(QCoro::waitFor(autoStart.requestNearby()));
    QCoro::waitFor(autoStart.follow(nullptr, kStart));
}

}  // namespace
