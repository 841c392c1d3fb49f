/*
 * Checks how a preset is stretched or shrunk to a wanted length, either by rewriting its focus
 * periods with fitToLength or by anchoring it to the time left with fitToEnd. Both answer null
 * when there is no fit, and lengthChoices lists the lengths worth offering. An error from
 * expanding the document is thrown instead. The tests for an end time read local times, so they
 * run in a fixture that pins the time zone and restores it afterwards.
 */
#include "editing/fit.h"

#include "editing_test_support.h"
#include "engine/duration.h"
#include "engine/expand.h"

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ctime>

using quill::Json;
using quill::JsonPtr;
using namespace quill::editing;
using namespace plan_test;

namespace {

// Four 25-minute focus periods with three 5-minute breaks between them: 115 minutes.
const std::string kClassic = preset("[" + kFocus + "," + kBreak + "," + kFocus + "," + kBreak +
                                    "," + kFocus + "," + kBreak + "," + kFocus + "]");
// Lasts the same 115 minutes, because endOnFocus drops the fourth break.
const std::string kClassicRounds =
    preset(R"([{"repeat":4,"endOnFocus":true,"body":[)" + kFocus + "," + kBreak + "]}]");

class FitToLength : public testing::TestWithParam<EditCase> {};
TEST_P(FitToLength, RescalesTheFocusPeriods) {
    expectEdit(GetParam());
}

// Of 6000 seconds the three breaks take 900, which leaves 5100 for four focus periods: 1275 each,
// or 21 minutes 15 seconds.
const std::string kScaled = R"({"kind":"focus","duration":"PT21M15S"})";

// Breaks keep their length and the focus periods share the rest. In a group the body is written
// once but counts for each round it plays. A focus length that comes from a parameter keeps its
// placeholder, and the new length goes into the default: 3600 less a break of 300 is 3300 seconds,
// PT55M. kClassic already lasts 6900 seconds, so that request has nothing to change.
INSTANTIATE_TEST_SUITE_P(
    Presets, FitToLength,
    testing::Values(
        EditCase{"topLevelPeriods", kClassic, [](const JsonPtr& d) { return fitToLength(d, 6000); },
                 preset("[" + kScaled + "," + kBreak + "," + kScaled + "," + kBreak + "," +
                        kScaled + "," + kBreak + "," + kScaled + "]")},
        EditCase{
            "roundsChangeTheBodyOnce", kClassicRounds,
            [](const JsonPtr& d) { return fitToLength(d, 6000); },
            preset(R"([{"repeat":4,"endOnFocus":true,"body":[)" + kScaled + "," + kBreak + "]}]")},
        EditCase{"longer", kClassic, [](const JsonPtr& d) { return fitToLength(d, 7200); },
                 [] {
                     // 7200 less 900 of breaks is 6300, a quarter of which is 1575 seconds.
                     const std::string f = R"({"kind":"focus","duration":"PT26M15S"})";
                     return preset("[" + f + "," + kBreak + "," + f + "," + kBreak + "," + f + "," +
                                   kBreak + "," + f + "]");
                 }()},
        EditCase{"aLengthThatAsksGetsANewDefault",
                 R"({"format":"seq/1","params":[{"key":"length","label":"Focus length",
                    "type":"duration","default":"PT25M"}],"sequence":[
                    {"kind":"focus","duration":"{length}"},)" +
                     kBreak + "]}",
                 [](const JsonPtr& d) { return fitToLength(d, 3600); },
                 R"({"format":"seq/1","params":[{"key":"length","label":"Focus length",
                    "type":"duration","default":"PT55M"}],"sequence":[
                    {"kind":"focus","duration":"{length}"},)" +
                     kBreak + "]}"},
        EditCase{"itsOwnLengthGivesTheSameDocument", kClassic,
                 [](const JsonPtr& d) { return fitToLength(d, 6900); }, ""}),
    caseName);

// This suite can share its name with the parameterized one, which GoogleTest registers under the
// prefix "Presets/".
TEST(FitToLength, AnswersNothingWhenItCannot) {
    struct Case {
        const char* name;
        std::string document;
        int64_t seconds;
    };
    // In the first case 1800 less 900 of breaks leaves 225 seconds for each focus period, below
    // the limit of 300. In the third the break alone fills the whole hour.
    const Case cases[] = {
        {"focusUnderFiveMinutes", kClassic, 1800},
        {"noFocusPeriod", preset("[" + kBreak + "," + kBreak + "]"), 1200},
        {"breaksAloneTooLong",
         preset("[" + kFocus + R"(,{"kind":"long-break","duration":"PT1H"}])"), 3600},
        {"nestedGroups", preset(R"([{"repeat":2,"body":[{"repeat":2,"body":[)" + kFocus + "]}]}]"),
         3600},
    };
    for (const Case& c : cases) {
        const JsonPtr d = doc(c.document);
        EXPECT_EQ(fitToLength(d, c.seconds), nullptr) << c.name;
    }
}

TEST(FitToLength, PassesOnTheExpansionError) {
    const JsonPtr d = doc(preset("[]"));
    // An empty sequence is a broken document and throws; null is kept for a valid one that cannot
    // be fitted.
    EXPECT_EQ(failureOf([&] { fitToLength(d, 3600); }),
              "SeqError: sequence: must be a non-empty list");
    EXPECT_EQ(failureOf([&] { lengthChoices(d); }), "SeqError: sequence: must be a non-empty list");
}

TEST(LengthChoices, OffersTheFourNearestReachableLengths) {
    struct Case {
        const char* name;
        std::string document;
        std::vector<int64_t> choices;
    };
    // The classic plan lasts 115 minutes: 2 hours is 5 minutes away, 1½ hours 25, 2½ hours 35 and
    // 1 hour 55. The choices are listed from short to long, not by distance. A plan with an open
    // end or without focus has none.
    const Case cases[] = {
        {"classic", kClassic, {3600, 5400, 7200, 9000}},
        {"classicInRounds", kClassicRounds, {3600, 5400, 7200, 9000}},
        // 25 minutes: 30 and 45 minutes, 1 and 1½ hours are the nearest.
        {"oneFocus", preset("[" + kFocus + "]"), {1800, 2700, 3600, 5400}},
        // 1 hour 15 minutes: 1 hour and 1½ hours are 15 minutes away, 45 minutes 30;
        // 30 minutes and 2 hours are both 45 minutes away, and the shorter wins.
        {"tieGoesToTheShorter",
         preset(R"([{"kind":"focus","duration":"PT1H15M"}])"),
         {1800, 2700, 3600, 5400}},
        {"openEnded", preset(R"([{"kind":"focus","duration":"PT25M","open":{}}])"), {}},
        {"noFocus", preset("[" + kBreak + "]"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lengthChoices(doc(c.document)), c.choices) << c.name;
    }
}

// Pins the local time zone for a test and restores the one before.
class LocalTime : public testing::Test {
protected:
    // SetUp pins nothing, so a test calls this before it builds any local time. tzset makes the C
    // library read TZ again.
    void pin(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }
    void SetUp() override {
        // The flag is needed because qgetenv gives an empty array both for an unset variable and
        // for one set to nothing, and the two are restored differently.
        m_had = qEnvironmentVariableIsSet("TZ");
        m_before = qgetenv("TZ");
    }
    // GoogleTest runs this even after a failed ASSERT, so a pinned zone does not leak into later
    // tests.
    void TearDown() override {
        if (m_had) {
            qputenv("TZ", m_before);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_had = false;
    QByteArray m_before;
};

QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// Dividing by a double keeps the milliseconds as a fraction of a second.
double epochOf(const QDateTime& t) {
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0;
}

TEST_F(LocalTime, FitToEndAnchorsTheTimeLeft) {
    pin("UTC0");
    const JsonPtr d = doc(kClassic);
    const double now = epochOf(local(2026, 5, 4, 16, 0));
    struct Case {
        const char* name;
        QDateTime end;
        const char* slot;  // nullptr: no fit
    };
    // The time left is cut to whole seconds: 7200.999 becomes PT2H, and 0.999 becomes zero, which
    // leaves nothing to fit.
    const Case cases[] = {
        {"45MinutesAhead", local(2026, 5, 4, 16, 45), "PT45M"},
        {"fractionCutOff", local(2026, 5, 4, 18, 0, 0, 999), "PT2H"},
        {"oneSecondAhead", local(2026, 5, 4, 16, 0, 1), nullptr},  // too short to stretch
        {"underASecond", local(2026, 5, 4, 16, 0, 0, 999), nullptr},
        {"inThePast", local(2026, 5, 4, 15, 0), nullptr},
        {"invalidEnd", QDateTime(), nullptr},
    };
    for (const Case& c : cases) {
        const JsonPtr fitted = fitToEnd(d, c.end, now);
        if (!c.slot) {
            EXPECT_EQ(fitted, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(fitted, nullptr) << c.name;
        EXPECT_EQ((*fitted)["anchor"], Json::parse(std::string(R"({"slot":")") + c.slot + "\"}"))
            << c.name;
        // The slot must also take effect: for PT45M the 115-minute plan has to expand to 2700
        // seconds.
        EXPECT_EQ(quill::engine::expand(*fitted).total, quill::engine::parseDuration(c.slot))
            << c.name;
    }
    EXPECT_FALSE(d->contains("anchor"));
}

TEST_F(LocalTime, FitToEndReplacesAnAnchorInPlace) {
    pin("UTC0");
    const JsonPtr d = doc(R"({"format":"seq/1","anchor":{"end":"18:00"},"name":"A","sequence":[)" +
                          kFocus + "]}");
    // A double cannot hold this fraction exactly. If it came out slightly above .4, cutting the
    // difference to seconds would give 3599 instead of 3600.
    const double now = epochOf(local(2026, 5, 4, 16, 0)) + 0.4;  // rounded to the millisecond
    const JsonPtr fitted = fitToEnd(d, local(2026, 5, 4, 17, 0, 0, 400), now);
    ASSERT_NE(fitted, nullptr);
    // The dumped text shows the keys in their stored order, so it can also tell whether the anchor
    // kept its place.
    EXPECT_EQ(fitted->dump(), Json::parse(R"({"format":"seq/1","anchor":{"slot":"PT1H"},"name":"A",
        "sequence":[)" + kFocus + "]}")
                                  .dump());
    EXPECT_EQ(quill::engine::expand(*fitted).total, 3600);
}

TEST_F(LocalTime, FitToEndCountsRealTimeAcrossAClockChange) {
    // Central European time moves from 02:00 to 03:00 on 29 March 2026.
    pin("CET-1CEST,M3.5.0,M10.5.0/3");
    const JsonPtr d = doc(kClassic);
    const double now = epochOf(local(2026, 3, 29, 1, 30));
    const JsonPtr fitted = fitToEnd(d, local(2026, 3, 29, 4, 0), now);
    ASSERT_NE(fitted, nullptr);
    // 01:30 is 00:30 UTC and 04:00 is 02:00 UTC, so 90 minutes remain although the clock faces are
    // 2 hours 30 minutes apart.
    EXPECT_EQ((*fitted)["anchor"]["slot"], "PT1H30M");
}

TEST(FitToEnd, ATimeThatIsNoTimeFitsNothing) {
    const JsonPtr d = doc(kClassic);
    const QDateTime end = QDateTime::currentDateTime().addSecs(3600);
    // Neither this value nor 1e300 fits an integer time, and converting them would be undefined
    // behaviour in C++.
    EXPECT_EQ(fitToEnd(d, end, std::numeric_limits<double>::quiet_NaN()), nullptr);
    EXPECT_EQ(fitToEnd(d, end, 1e300), nullptr);
}

}  // namespace
