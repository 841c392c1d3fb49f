/*
 * Checks the map that watchPayload builds for a run, or for no run at all. Each test makes a run
 * from a JSON sequence and a log with the shared run helpers, passes its address to watchPayload
 * and compares the result. Many comparisons go through dump(), so the order of keys and the form
 * of numbers count as well as the values. The parameterised suite covers how a single period is
 * written, one case per row of a table.
 */
#include "surfaces/watch_payload.h"
#include "run/run_support.h"

#include <gtest/gtest.h>

using namespace quill::surfaces;
using quill::engine::LogType;
using runtest::ev;
using runtest::kStart;
using runtest::runOf;

namespace {

// Collects the keys in the order the map iterates them, so a test can pin the order and also
// notice an extra or missing key.
std::vector<std::string> keysOf(const quill::Json& map) {
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(WatchPayload, NoRunHasTwoKeys) {
    EXPECT_EQ(watchPayload(nullptr).dump(), R"({"v":1,"run":null})");
}

TEST(WatchPayload, RunKeysAndLogInOrderWithoutReasons) {
    auto log = std::vector<quill::engine::LogEvent>{ev(LogType::pause, 60), ev(LogType::resume, 90),
                                                    ev(LogType::extend, 100, 300)};
    // A reason is set on the pause so that the exact log text below proves it is left out of the
    // payload.
    log[0].reason = "call";
    const auto run = runOf(R"([{"kind":"focus","duration":"PT25M"}])", log);
    const auto payload = watchPayload(&run);
    EXPECT_EQ(keysOf(payload), (std::vector<std::string>{"v", "run"}));
    const auto& r = payload["run"];
    EXPECT_EQ(keysOf(r),
              (std::vector<std::string>{"id", "name", "startedAt", "log", "warn", "periods"}));
    EXPECT_EQ(r["id"], "run-1");
    EXPECT_EQ(r["name"], "Deep work");
    EXPECT_EQ(r["startedAt"], kStart);
    EXPECT_EQ(r["warn"], true);
    // Log offsets become absolute seconds: 60 after a start of 1700000000 gives 1700000060.0. Only
    // the extend entry has "seconds" here.
    EXPECT_EQ(r["log"].dump(),
              R"([{"type":"pause","at":1700000060.0},{"type":"resume","at":1700000090.0},)"
              R"({"type":"extend","at":1700000100.0,"seconds":300.0}])");
}

// The period is a bare JSON object, which the test wraps in brackets to make a one-step sequence.
// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct PeriodCase {
    const char* name;
    const char* period;
    const char* json;  // the period's map in the payload
};

class WatchPeriods : public testing::TestWithParam<PeriodCase> {};

TEST_P(WatchPeriods, CarryNamesColoursAndLengths) {
    const auto run = runOf(std::string("[") + GetParam().period + "]");
    const auto payload = watchPayload(&run);
    EXPECT_EQ(payload["run"]["periods"][0].dump(), GetParam().json);
}

// Colours are ARGB integers of the dark palette: focus fill and accent 0xFFE8B84A
// (4293441610), sea 0xFF34AB9D (4281641885), short-break accent 0xFF4CC3B5
// (4283220917), plum 0xFFB98AD8 (4290349784), ink 0xFFE8E6E1 (4293453537).
// A pause cue lengthens its period, so a later cue sits after it in the period.
const PeriodCase kPeriods[] = {
    {"DefaultLabelIsLocalised", R"({"kind":"focus","duration":"PT25M","label":"Focus"})",
     R"({"name":"Focus","kind":"focus","color":4293441610,"ink":4293441610,"duration":1500,)"
     R"("confirm":false,"grace":null,"open":false,"openMax":null,"round":null,"of":null,"cues":[]})"},
    {"OwnColourKeepsTheKindsInk",
     R"({"kind":"focus","duration":"PT25M","color":"sea","label":"Write"})",
     R"({"name":"Write","kind":"focus","color":4281641885,"ink":4293441610,"duration":1500,)"
     R"("confirm":false,"grace":null,"open":false,"openMax":null,"round":null,"of":null,"cues":[]})"},
    {"OpenWithoutMax", R"({"kind":"short-break","duration":"PT5M","open":{}})",
     R"({"name":"Short break","kind":"short-break","color":4281641885,"ink":4283220917,)"
     R"("duration":300,"confirm":false,"grace":null,"open":true,"openMax":null,"round":null,)"
     R"("of":null,"cues":[]})"},
    {"OpenWithMaxConfirmGraceCues",
     R"({"kind":"custom","label":"Reading","duration":"PT10M","open":{"max":"PT20M"},"advance":"confirm",
         "grace":"PT1M","cues":[{"at":"PT2M","duration":"PT1M","mode":"pause"},
                                {"at":"PT5M","duration":"PT30S"}]})",
     R"({"name":"Reading","kind":"custom","color":4290349784,"ink":4293453537,"duration":660,)"
     R"("confirm":true,"grace":60,"open":true,"openMax":1200,"round":null,"of":null,)"
     R"("cues":[{"at":120,"duration":60,"pause":true},{"at":360,"duration":30,"pause":false}]})"},
};
// In the last case the one-minute pause cue turns 600 seconds into 660 and moves the cue at 300 to
// 360, while openMax stays at 1200.
INSTANTIATE_TEST_SUITE_P(Watch, WatchPeriods, testing::ValuesIn(kPeriods),
                         [](const auto& info) { return std::string(info.param.name); });

// A group repeated twice with one step unrolls to two periods, so index 1 is round 2 of 2.
TEST(WatchPayload, RoundsAreSent) {
    const auto run = runOf(R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT1M"}]}])");
    const auto payload = watchPayload(&run);
    const auto& periods = payload["run"]["periods"];
    EXPECT_EQ(periods[1]["round"], 2);
    EXPECT_EQ(periods[1]["of"], 2);
}

}  // namespace
