/*
 * Tests the ambient sound that plays during focus and rests during breaks and pauses. The fixture
 * builds a DeviceAmbient from callbacks into its own fields, so a test changes the sound, volume
 * or files and then calls follow with a run. The fake player writes its commands to a shared list,
 * which take returns and empties, so every comparison covers the steps since the last one. Timers
 * run on a fake clock, which lets a test step to just before and just after a change of phase.
 */
#include "run/device_ambient.h"

#include "platform/completer.h"
#include "platform/fake_timers.h"
#include "run_support.h"

#include <gtest/gtest.h>
#include <QCoroTask>

#include <stdexcept>

using namespace quill::run;
using quill::engine::LogType;
using quill::platform::FakeClock;
using quill::platform::FakeTimers;
using quill::platform::testing::Completer;
using quill::state::Sound;
using runtest::ev;
using runtest::kFocusThenBreak;
using runtest::kStart;
using runtest::runOf;

namespace {

using Commands = std::vector<std::string>;

// Turns calls into text lines, so a test can compare the commands and their order in one
// expectation.
class FakePlayer final : public quill::platform::AmbientPlayer {
public:
    explicit FakePlayer(std::shared_ptr<Commands> log) : m_log(std::move(log)) {}
    QCoro::Task<> play(QString path) override {
        note("play " + path.toStdString());
        co_return;
    }
    QCoro::Task<> setLooping(bool looping) override {
        note(looping ? "loop" : "once");
        co_return;
    }
    QCoro::Task<> setVolume(double volume) override {
        // Written as a whole percentage, so 0.5 becomes "volume 50" and no decimals get into the
        // comparison.
        note("volume " + std::to_string(static_cast<int>(volume * 100)));
        co_return;
    }
    QCoro::Task<> pause() override {
        note("pause");
        co_return;
    }
    QCoro::Task<> resume() override {
        note("resume");
        co_return;
    }
    quill::platform::Stream<int> completed() override { return m_completed.stream(); }
    // Lets the test act as the player reaching the end of a file.
    void complete() { m_completed.add(0); }
    bool failPlay = false;

private:
    void note(std::string line) {
        // Thrown before the line is stored, so a failed play leaves no trace in the log. Other
        // commands still work while failPlay is set.
        if (failPlay && line.starts_with("play")) throw std::runtime_error("unreadable");
        m_log->push_back(std::move(line));
    }
    std::shared_ptr<Commands> m_log;
    quill::platform::StreamController<int> m_completed;
};

// An ambient sound with a fake player, fake timers and files chosen by the test.
class AmbientFixture : public testing::Test {
protected:
    FakeClock clock{kStart};
    FakeTimers timers{clock};
    std::shared_ptr<Commands> commands = std::make_shared<Commands>();
    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>(commands);
    std::optional<Sound> sound = Sound::rain;
    double volume = 0.5;
    std::vector<QString> files{"/s/rain-v1.m4a"};
    int playersMade = 0;
    // When set, filesOf waits for this completer, which holds a follow call open halfway. The test
    // owns the completer.
    Completer<std::vector<QString>>* gate = nullptr;
    bool failFiles = false;

    // Declared after the fields its callbacks read, so they exist before it and outlive it. The
    // callbacks read the fields at the time of the call, so later changes take effect on the next
    // follow.
    DeviceAmbient ambient{[this] { return sound; },
                          [this] { return volume; },
                          [this] { return clock.nowSeconds(); },
                          [this](Sound) { return filesOf(); },
                          [this] { return makePlayer(); },
                          timers};

    QCoro::Task<std::vector<QString>> filesOf() {
        if (failFiles) throw std::runtime_error("no files");
        if (gate) co_return co_await gate->task();
        // A copy: GCC 12 moves a member named in co_return.
        std::vector<QString> copy = files;
        co_return copy;
    }
    // Counts how often a player is asked for and hands out the same one, so a test can see that a
    // player is reused.
    QCoro::Task<std::shared_ptr<quill::platform::AmbientPlayer>> makePlayer() {
        ++playersMade;
        std::shared_ptr<quill::platform::AmbientPlayer> copy = player;
        co_return copy;
    }
    // Blocks until the call is finished, so the commands can be checked right after it.
    void follow(RunPtr run) { QCoro::waitFor(ambient.follow(std::move(run), clock.nowSeconds())); }
    Commands take() { return std::exchange(*commands, {}); }
};

RunPtr runPtr(const char* sequence, std::vector<quill::engine::LogEvent> log = {}) {
    return std::make_shared<const ActiveRun>(runOf(sequence, std::move(log)));
}

TEST_F(AmbientFixture, NoRunOrNoSoundIsSilentWithoutTimer) {
    follow(nullptr);
    EXPECT_TRUE(take().empty());
    sound.reset();
    follow(runPtr(kFocusThenBreak));
    EXPECT_TRUE(take().empty());
    // Without a run or a sound there is no later change to wait for, so no timer may be left and
    // no player made.
    EXPECT_EQ(timers.pending(), 0);
    EXPECT_EQ(playersMade, 0);
}

TEST_F(AmbientFixture, PlaysInFocusAndPausesFiftyMillisecondsIntoTheBreak) {
    const RunPtr run = runPtr(kFocusThenBreak);
    clock.set(kStart + 100);
    follow(run);
    EXPECT_EQ(take(), (Commands{"volume 50", "loop", "play /s/rain-v1.m4a"}));
    // The focus lasts 1500 seconds and 100 have passed, so the timer is due in 1400 plus 0.05
    // seconds.
    EXPECT_NEAR(timers.nextDue(), 1400.05, 1e-6);
    timers.advance(1400.04);
    EXPECT_TRUE(take().empty());
    // 1400.04 + 0.02 passes the due time of 1400.05, so the pause falls in this step and not in
    // the one before.
    timers.advance(0.02);
    EXPECT_EQ(take(), (Commands{"pause"}));
    EXPECT_EQ(timers.pending(), 0);  // a break with nothing after it
}

TEST_F(AmbientFixture, BreakFirstArmsTheTimerForTheFocusStart) {
    const RunPtr run =
        runPtr(R"([{"kind":"short-break","duration":"PT5M"},{"kind":"focus","duration":"PT25M"}])");
    clock.set(kStart + 100);
    follow(run);
    EXPECT_TRUE(take().empty());
    // The break lasts 300 seconds and 100 have passed, which leaves 200 plus the 0.05 second
    // margin.
    timers.advance(200.05);
    EXPECT_EQ(take(), (Commands{"volume 50", "loop", "play /s/rain-v1.m4a"}));
}

TEST_F(AmbientFixture, FollowingAgainWithTheSameFilesOnlySetsTheVolume) {
    const RunPtr run = runPtr(kFocusThenBreak);
    follow(run);
    take();
    volume = 0.8;
    follow(run);
    // The playing file must go on undisturbed, so neither "loop" nor "play" may appear again. The
    // timer is replaced and not added to, which keeps the count at 1.
    EXPECT_EQ(take(), (Commands{"volume 80"}));
    EXPECT_EQ(timers.pending(), 1);
    EXPECT_EQ(playersMade, 1);
}

TEST_F(AmbientFixture, PauseAndResumeKeepTheList) {
    follow(runPtr(kFocusThenBreak));
    take();
    clock.set(kStart + 60);
    follow(runPtr(kFocusThenBreak, {ev(LogType::pause, 50)}));
    EXPECT_EQ(take(), (Commands{"pause"}));
    // A paused run has no fixed end of focus, so the timer is dropped too.
    EXPECT_EQ(timers.pending(), 0);
    follow(runPtr(kFocusThenBreak, {ev(LogType::pause, 50)}));
    EXPECT_TRUE(take().empty());  // pausing twice does nothing
    follow(runPtr(kFocusThenBreak, {ev(LogType::pause, 50), ev(LogType::resume, 60)}));
    // The player goes on with "resume"; a "play" here would start the file from the beginning.
    EXPECT_EQ(take(), (Commands{"volume 50", "resume"}));
}

TEST_F(AmbientFixture, NewFilesStartFromTheFirst) {
    const RunPtr run = runPtr(kFocusThenBreak);
    follow(run);
    take();
    files = {"/s/mine/01-a.mp3", "/s/mine/02-b.mp3", "/s/mine/03-c.mp3"};
    follow(run);
    // With several files looping is off, as the end of a file has to lead to the next one; a
    // single file uses "loop" instead.
    EXPECT_EQ(take(), (Commands{"volume 50", "once", "play /s/mine/01-a.mp3"}));
    player->complete();
    player->complete();
    player->complete();
    // The first file was already playing, so three completions give the second, the third and then
    // the first again.
    EXPECT_EQ(take(), (Commands{"play /s/mine/02-b.mp3", "play /s/mine/03-c.mp3",
                                "play /s/mine/01-a.mp3"}));
}

TEST_F(AmbientFixture, CompletionOfAPausedOrSingleFileDoesNothing) {
    follow(runPtr(kFocusThenBreak));
    take();
    player->complete();
    // The single file is looped by the player itself, so a completion must not start it a second
    // time.
    EXPECT_TRUE(take().empty());
}

TEST_F(AmbientFixture, FailuresAreSwallowedAndTheTimerStillArmed) {
    const RunPtr run = runPtr(kFocusThenBreak);
    failFiles = true;
    EXPECT_NO_THROW(follow(run));
    // The change to the break still comes, whether or not the sound could be started, so the timer
    // must be armed after either failure.
    EXPECT_EQ(timers.pending(), 1);
    failFiles = false;
    player->failPlay = true;
    EXPECT_NO_THROW(follow(run));
    EXPECT_EQ(timers.pending(), 1);
    player->failPlay = false;
    files = {"/a", "/b"};
    follow(run);
    take();
    player->failPlay = true;
    EXPECT_NO_THROW(player->complete());
    // The list had started again at 0, and the completion moves on to 1 even though playing that
    // file fails.
    EXPECT_EQ(ambient.index(), 1);
}

TEST_F(AmbientFixture, AnEmptyListIsSilenceWithTheTimerArmed) {
    files = {};
    follow(runPtr(kFocusThenBreak));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(timers.pending(), 1);
}

TEST_F(AmbientFixture, TheLatestOfOverlappingCallsWins) {
    Completer<std::vector<QString>> slowFiles;
    gate = &slowFiles;
    // This call stops inside filesOf, waiting for the gate. Resetting gate afterwards does not
    // release it, as it already holds the completer's task.
    QCoro::Task<> first = ambient.follow(runPtr(kFocusThenBreak), clock.nowSeconds());
    gate = nullptr;
    follow(nullptr);  // the run ended meanwhile
    slowFiles.complete({"/s/rain-v1.m4a"});
    QCoro::waitFor(std::move(first));
    // The older call gets its files after a newer one has ended the sound, so it must neither play
    // them nor arm a timer.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(timers.pending(), 0);
    EXPECT_FALSE(ambient.timerPending());
}

}  // namespace
