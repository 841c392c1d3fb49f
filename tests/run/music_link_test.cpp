/*
 * Checks when a period's music link may be opened, what the link opener lets through, and how the
 * full-screen state reaches the desktop host. The choice of a link and the act of opening it are
 * separate steps, and each refuses anything but https on its own. Full screen is state in a
 * provider, which passes a change on to the host when there is one.
 */
#include "run/music_link.h"

#include "run/desktop_host.h"
#include "run/full_screen.h"

#include <gtest/gtest.h>
#include <QCoroTask>

using namespace quill::run;
using quill::platform::ProviderContainer;

namespace {

quill::engine::Period periodWith(std::optional<std::string> music, int index = 0) {
    quill::engine::Period period;
    period.index = index;
    period.kind = "focus";
    period.music = std::move(music);
    return period;
}

TEST(MusicToOpen, OpensALinkOncePerPeriodInstance) {
    const auto period = periodWith("https://music.example/focus?list=1");
    // The function remembers the run id and period index between calls, so the second call for the
    // same pair gives nothing. That memory outlasts a single test, which is why each test uses run
    // ids of its own.
    const auto first = musicToOpen("music-run-a", period, true, 0.25);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->toString().toStdString(), "https://music.example/focus?list=1");
    EXPECT_FALSE(musicToOpen("music-run-a", period, true, 1.0));
    // The same period index of another run opens again.
    EXPECT_TRUE(musicToOpen("music-run-b", period, true, 1.0));
}

TEST(MusicToOpen, RefusesWhatShouldNotOpen) {
    const struct {
        const char* name;
        std::optional<std::string> music;
        bool openMusic;
        double elapsed;
    } cases[] = {
        {"setting off", "https://music.example/a", false, 0},
        {"no link", std::nullopt, true, 0},
        {"shown 20 seconds in", "https://music.example/a", true, 20},
        {"plain http", "http://music.example/a", true, 0},
        {"a local file", "file:///etc/passwd", true, 0},
        {"a command scheme", "javascript:alert(1)", true, 0},
        {"not a link", "https://exa mple.com/%zz", true, 0},
        {"no host", "https:///path", true, 0},
    };
    // Each case gets its own period index, so a refusal comes from the case itself and not from an
    // index that was already used.
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_FALSE(
            musicToOpen("music-run-refuse", periodWith(c.music, index++), c.openMusic, c.elapsed))
            << c.name;
    }
}

TEST(MusicToOpen, FifteenSecondsStillCount) {
    // The limit is inclusive: 15.0 seconds still opens, while the 20 seconds above do not.
    EXPECT_TRUE(musicToOpen("music-run-15", periodWith("https://music.example/a"), true, 15.0));
}

TEST(MusicToOpen, AnUnparsableLinkStaysUsed) {
    const auto bad = periodWith("http://music.example/a", 3);
    EXPECT_FALSE(musicToOpen("music-run-used", bad, true, 0));
    // The link is now a good one, but the refused attempt already used up period 3 of this run.
    EXPECT_FALSE(musicToOpen("music-run-used", periodWith("https://music.example/a", 3), true, 0));
}

TEST(CheckedLinkOpener, NeverHandsOnAnythingButHttps) {
    std::vector<QUrl> handed;
    const OpenLink open = checkedLinkOpener([&](const QUrl& url) {
        handed.push_back(url);
        // Returning true means that the false results below can only come from the check in front
        // of this handler.
        return true;
    });
    for (const char* link : {"file:///etc/passwd", "http://example.com", "mailto:a@b.c", ""}) {
        EXPECT_FALSE(QCoro::waitFor(open(QUrl(QString::fromLatin1(link))))) << link;
    }
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(QCoro::waitFor(open(QUrl("https://music.example/a"))));
    EXPECT_EQ(handed, (std::vector<QUrl>{QUrl("https://music.example/a")}));
}

TEST(CheckedLinkOpener, TheDefaultOpensNothing) {
    ProviderContainer container;
    EXPECT_FALSE(QCoro::waitFor(container.read(openLinkProvider)(QUrl("https://music.example/a"))));
}

// Records the values it is asked for, so a test can count the requests as well as see their order.
class FakeHost final : public DesktopHost {
public:
    QCoro::Task<> setFullScreen(bool value) override {
        calls.push_back(value);
        co_return;
    }
    std::vector<bool> calls;
};

TEST(FullScreen, AsksTheHostOnlyOnChanges) {
    auto host = std::make_shared<FakeHost>();
    ProviderContainer container({desktopHostProvider.overrideWithValue(host)});
    EXPECT_FALSE(container.read(fullScreenProvider));
    QCoro::waitFor(container.read(fullScreenProvider.notifier()).set(true));
    // The state is already true, so this call must not reach the host: three calls to set leave
    // two entries.
    QCoro::waitFor(container.read(fullScreenProvider.notifier()).set(true));
    EXPECT_TRUE(container.read(fullScreenProvider));
    QCoro::waitFor(container.read(fullScreenProvider.notifier()).set(false));
    EXPECT_EQ(host->calls, (std::vector<bool>{true, false}));
}

TEST(FullScreen, WithoutAHostOnlyTheStateChanges) {
    ProviderContainer container;
    QCoro::waitFor(container.read(fullScreenProvider.notifier()).set(true));
    EXPECT_TRUE(container.read(fullScreenProvider));
}

}  // namespace
