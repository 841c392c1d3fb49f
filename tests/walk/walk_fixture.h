#pragma once

// The fixture of the walks: a private desktop (X server, window manager, session
// bus, notification daemon) and the driver that reads and works it.
#include "desktop_driver.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Where a failing walk leaves its last screen.
inline QString failureShot(const char* step) {
    return QStringLiteral(QUILL_BINARY_DIR "/walk-%1.png").arg(QLatin1String(step));
}

// A count-down in seconds among words read off the screen: the tallest "mm:ss"
// (within `window` when one is given).
inline std::optional<int> countdownIn(const std::vector<DesktopDriver::Word>& words,
                                      const QRect& window = {}) {
    static const QRegularExpression clock(QStringLiteral("^(\\d\\d):(\\d\\d)$"));
    std::optional<int> seconds;
    int tallest = 0;
    for (const auto& word : words) {
        const auto m = clock.match(word.text);
        if (!m.hasMatch() || word.box.height() <= tallest) continue;
        if (!window.isEmpty() && !window.contains(word.box.center())) continue;
        tallest = word.box.height();
        seconds = m.captured(1).toInt() * 60 + m.captured(2).toInt();
    }
    return seconds;
}

class Walk : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(desk.start(&error)) << error.toStdString();
    }
    void TearDown() override { desk.killProgram(); }

    ::testing::AssertionResult failed(const char* step, const std::string& what) {
        desk.saveScreenshot(failureShot(step));
        return ::testing::AssertionFailure()
               << step << ": " << what << "; the screen read:" << desk.screenText().toStdString()
               << "\nprogram output:\n"
               << desk.programOutput().toStdString();
    }
    // Waits for the phrase; on failure keeps a screenshot and says what was shown.
    ::testing::AssertionResult shows(const char* step, const QString& phrase,
                                     int timeoutMs = 30000) {
        if (desk.waitFor(phrase, timeoutMs)) return ::testing::AssertionSuccess();
        return failed(step, "\"" + phrase.toStdString() + "\" never showed");
    }
    ::testing::AssertionResult gone(const char* step, const QString& phrase,
                                    int timeoutMs = 30000) {
        if (desk.waitGone(phrase, timeoutMs)) return ::testing::AssertionSuccess();
        return failed(step, "\"" + phrase.toStdString() + "\" stayed");
    }
    ::testing::AssertionResult tap(const char* step, const QString& phrase, int timeoutMs = 30000) {
        const auto box = desk.waitFor(phrase, timeoutMs);
        if (!box) return shows(step, phrase, 0);
        desk.click(box->center());
        return ::testing::AssertionSuccess();
    }
    // The run screen's count-down in seconds: the tallest "mm:ss" on the screen (the
    // session panel beside it shows a smaller one).
    std::optional<int> countdown() { return countdownIn(desk.readScreen()); }

    DesktopDriver desk;
};
