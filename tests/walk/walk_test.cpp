// A walk through the whole program as a person takes it: the real program under a
// private X server with a window manager, a private session bus and the desktop's
// notification daemon, read from the screen and driven with the pointer and the
// keyboard, on the real clock.
#include "walk_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

TEST_F(Walk, FromANewProfileToAFinishedSession) {
    QString error;
    ASSERT_TRUE(desk.startProgram(&error)) << error.toStdString();

    // A new profile starts with the introduction, then the welcome screen.
    ASSERT_TRUE(shows("intro", QStringLiteral("A session is a score"), 60000));
    ASSERT_TRUE(tap("intro-next", QStringLiteral("Next")));
    ASSERT_TRUE(shows("intro-2", QStringLiteral("Plan the week")));
    ASSERT_TRUE(tap("intro-next-2", QStringLiteral("Next")));
    ASSERT_TRUE(tap("intro-start", QStringLiteral("Get started")));
    ASSERT_TRUE(shows("welcome", QStringLiteral("Pick a rhythm.")));
    ASSERT_TRUE(tap("build-own", QStringLiteral("Build my own")));
    ASSERT_TRUE(shows("permissions", QStringLiteral("Let the timer reach you")));
    ASSERT_TRUE(tap("permissions-continue", QStringLiteral("Continue")));

    // "Build my own" goes on to the techniques, and from there to a new preset.
    ASSERT_TRUE(shows("techniques", QStringLiteral("Techniques")));
    const QRect window = desk.programWindow();
    ASSERT_FALSE(window.isEmpty());
    desk.scrollDown(window.center(), 40);
    ASSERT_TRUE(tap("techniques-build-own", QStringLiteral("Build my own")));
    // The editor's top bar sits 59 px above its row of add buttons.
    const auto addPeriod = desk.waitFor(QStringLiteral("Period"));
    ASSERT_TRUE(addPeriod) << failed("editor", "no editor").message();
    const auto title = std::optional<QRect>(addPeriod->translated(0, -59));
    // The top bar's actions stand at the window's right edge, on the title's line:
    // save last, text mode (the keyboard) before it.
    const int right = window.x() + window.width();
    const QPoint save(right - 29, title->center().y());
    const QPoint textMode(right - 78, title->center().y());

    // Text mode: the sequence typed as text becomes the preset's periods.
    desk.click(textMode);
    ASSERT_TRUE(shows("text-mode", QStringLiteral("Quick insert")));
    const auto sequence = desk.waitFor(QStringLiteral("Sequence"));
    ASSERT_TRUE(sequence);
    desk.click(QPoint(sequence->center().x() + 200, sequence->bottom() + 40));
    desk.key(QStringLiteral("ctrl+a"));
    desk.type(QStringLiteral("2x (focus 20s, break 10s)"));
    ASSERT_TRUE(tap("use-sequence", QStringLiteral("Use this sequence")));
    ASSERT_TRUE(shows("editor-rounds", QStringLiteral("Round 2 of 2")));

    // Named and saved, the preset opens on its own screen with the typed periods.
    // The preset's own card opens under the periods, with the name field: the place
    // below the add buttons that shows the name.
    ASSERT_TRUE(tap("this-preset", QStringLiteral("This preset")));
    std::optional<QRect> nameField;
    for (QElapsedTimer waited; !nameField;) {
        if (!waited.isValid()) waited.start();
        ASSERT_LT(waited.elapsed(), 20000) << failed("name", "no name field").message();
        for (const QRect& box : desk.findAll(QStringLiteral("My rhythm"))) {
            if (box.top() > addPeriod->bottom()) nameField = box;
        }
    }
    desk.click(nameField->center());
    desk.key(QStringLiteral("ctrl+a"));
    desk.type(QStringLiteral("Walk preset"));
    desk.click(save);
    ASSERT_TRUE(shows("save", QStringLiteral("Save as preset")));
    ASSERT_TRUE(tap("save-preset", QStringLiteral("Save preset")));
    ASSERT_TRUE(shows("preset", QStringLiteral("focus 20s, break 10s")));

    // Shortcuts from any app, turned on in the settings.
    ASSERT_TRUE(tap("you-tab", QStringLiteral("You")));
    ASSERT_TRUE(shows("you", QStringLiteral("Sound and cues")));
    desk.scrollDown(window.center(), 12);
    ASSERT_TRUE(tap("hotkeys", QStringLiteral("Shortcuts from any app")));
    ASSERT_TRUE(shows("hotkeys-on", QStringLiteral("Pause or resume")));

    // Back on the Focus tab, the preset starts and the run screen counts down.
    ASSERT_TRUE(tap("focus-tab", QStringLiteral("Focus")));
    ASSERT_TRUE(tap("preset-card", QStringLiteral("Walk preset")));
    ASSERT_TRUE(tap("start", QStringLiteral("Start")));
    // A preset in rounds first asks how long today; the length it was saved with is
    // chosen.
    ASSERT_TRUE(shows("length", QStringLiteral("How long today?")));
    ASSERT_TRUE(tap("start-length", QStringLiteral("Start")));
    ASSERT_TRUE(shows("run", QStringLiteral("Round 1 of 2")));
    const auto first = countdown();
    ASSERT_TRUE(first && *first <= 20) << failed("run-clock", "no count-down").message();

    // When the focus period ends, the daemon holds the break's notification with its
    // actions; picking Pause there pauses the run.
    QStringList offered;
    QElapsedTimer waiting;
    waiting.start();
    while (!desk.find(QStringLiteral("Paused"))) {
        ASSERT_LT(waiting.elapsed(), 45000)
            << failed("break-pause", "no break notification paused the run").message();
        offered += desk.pickNotificationAction(QStringLiteral("#Pause (Short break"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
    }
    EXPECT_FALSE(offered.filter(QStringLiteral("#Skip (Short break")).isEmpty())
        << offered.join('\n').toStdString();

    // The pause hot key resumes it from outside the window's keys.
    desk.key(QStringLiteral("ctrl+alt+p"));
    ASSERT_TRUE(gone("hotkey-resume", QStringLiteral("Paused")));

    // In the second focus period, five more minutes; then the process dies and comes
    // back with the same run at the same time.
    ASSERT_TRUE(shows("focus-2", QStringLiteral("Round 2 of 2"), 30000));
    ASSERT_TRUE(tap("keep-going", QStringLiteral("Keep going")));
    QElapsedTimer sinceKill;
    std::optional<int> before;
    for (int i = 0; i < 10 && !(before && *before > 240); ++i) {
        sinceKill.start();
        before = countdown();
    }
    ASSERT_TRUE(before && *before > 240) << failed("kept-going", "no five more minutes").message();
    desk.killProgram();
    ASSERT_TRUE(desk.startProgram(&error)) << error.toStdString();
    ASSERT_TRUE(tap("back-to-it", QStringLiteral("Back to it"), 60000));
    ASSERT_TRUE(shows("run-again", QStringLiteral("Round 2 of 2")));
    // The clock is read off the screen three times, as the text reader can mistake
    // one digit on a single reading (a 3 for a 5 is twenty seconds); the middle of
    // the three differences stands.
    std::vector<int> drift;
    std::string readings;
    for (int i = 0; i < 3; ++i) {
        const qint64 elapsed = sinceKill.elapsed();
        const auto after = countdown();
        ASSERT_TRUE(after) << failed("run-again-clock", "no count-down").message();
        drift.push_back(std::abs(*after - (*before - static_cast<int>(elapsed / 1000))));
        readings += " " + std::to_string(*after) + " s at " + std::to_string(elapsed) + " ms;";
    }
    std::sort(drift.begin(), drift.end());
    EXPECT_LE(drift[1], 4) << "before " << *before << " s, then" << readings;

    // Holding the end control ends the session; the done screen, then the history.
    // Its small label reads whole or only in part.
    std::optional<QRect> end;
    for (QElapsedTimer waited; !end;) {
        if (!waited.isValid()) waited.start();
        ASSERT_LT(waited.elapsed(), 20000) << failed("hold", "no end control").message();
        for (const char* label : {"Hold to end", "Hold", "to end"}) {
            if ((end = desk.find(QLatin1String(label)))) break;
        }
    }
    desk.hold(QPoint(end->center().x(), end->center().y() - 10), 2500);
    ASSERT_TRUE(shows("done", QStringLiteral("Ended early")));
    ASSERT_TRUE(tap("done-close", QStringLiteral("Done")));
    ASSERT_TRUE(tap("insights-tab", QStringLiteral("Insights")));
    ASSERT_TRUE(shows("insights", QStringLiteral("Sessions")));
    ASSERT_TRUE(shows("insights-lists", QStringLiteral("Walk preset")));
}

// A "quillmere" link that the desktop opens (the scheme registered as scripts/run.sh
// registers it) starts the program a second time; that start hands the link to the
// running program, which shows what it asks for.
TEST_F(Walk, ASchemeLinkOpenedByTheDesktopReachesTheRunningProgram) {
    QString error;
    ASSERT_TRUE(desk.startProgram(&error)) << error.toStdString();
    ASSERT_TRUE(shows("intro", QStringLiteral("A session is a score"), 60000));
    ASSERT_TRUE(desk.openLink(QStringLiteral("quillmere://focus-setup"), &error))
        << error.toStdString();
    ASSERT_TRUE(shows("scheme-link", QStringLiteral("Focus mode")));
    EXPECT_TRUE(desk.programRunning());
}
