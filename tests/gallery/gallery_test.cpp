// Renders every registered screen, sheet and desktop page in the three themes at
// each of its widths into PNG files, so reviewers can look at the whole program.
// The folder is QUILL_GALLERY_DIR, or "gallery" in the build folder.
#include "cloud_fixture.h"
#include "gallery_registry.h"

#include "platform/await_value.h"
#include "state/app_state.h"
#include "theme/focus_context.h"
#include "ui/motion.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QLayout>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace quill::theme;

namespace {

QString galleryDir() {
    const QString dir = qEnvironmentVariableIsSet("QUILL_GALLERY_DIR")
                            ? qEnvironmentVariable("QUILL_GALLERY_DIR")
                            : QStringLiteral(QUILL_BINARY_DIR "/gallery");
    QDir().mkpath(dir);
    return dir;
}

// The page behind a shot: the theme's background, so a transparent screen shows
// what a window would.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), FocusContext::c(this).bg);
    }
};

QImage renderShot(const GalleryShot& shot, FocusTheme theme, int width) {
    GalleryEnv env;
    Backdrop root;
    FocusContext::setScope(&root, theme);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* screen = shot.build(env, width);
    if (!screen) return {};
    layout->addWidget(screen);
    root.setFixedWidth(width);
    int height = shot.height;
    if (height <= 0) {
        height = screen->hasHeightForWidth() ? screen->heightForWidth(width)
                                             : screen->sizeHint().height();
    }
    root.resize(width, std::max(1, height));
    root.show();  // off screen: lays out the children
    env.settle();
    QElapsedTimer waited;
    waited.start();
    while (env.pending > 0 && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (waited.elapsed() > 0) env.settle();
    root.ensurePolished();
    QCoreApplication::processEvents();
    return root.grab().toImage();
}

}  // namespace

TEST(ScreenGallery, ShotNamesAreUniqueAndStable) {
    QSet<QString> seen;
    for (const GalleryShot& shot : galleryShots()) {
        EXPECT_FALSE(shot.name.isEmpty());
        EXPECT_EQ(shot.name, shot.name.toLower()) << shot.name.toStdString();
        EXPECT_FALSE(shot.name.contains(QLatin1Char(' '))) << shot.name.toStdString();
        EXPECT_FALSE(seen.contains(shot.name)) << "twice: " << shot.name.toStdString();
        seen.insert(shot.name);
        EXPECT_FALSE(shot.widths.empty()) << shot.name.toStdString();
    }
}

// The shots are rendered in shares, each its own test, so that on a busy machine
// no single test holds the whole gallery: share k renders the k-th run of shots in
// the registry's order. One run of the program renders all of them in that order.
constexpr int kShares = 12;

class ScreenGalleryShare : public ::testing::TestWithParam<int> {};

TEST_P(ScreenGalleryShare, RendersEveryShotInEveryThemeAndWidth) {
    // Pictures show every screen at rest, not in the middle of a transition.
    quill::ui::setReducedMotion(true);
    const QString dir = galleryDir();
    // QUILL_GALLERY_ONLY=part renders only the shots whose name holds `part`.
    const QString only = qEnvironmentVariable("QUILL_GALLERY_ONLY");
    const std::vector<GalleryShot>& shots = galleryShots();
    const std::size_t share = static_cast<std::size_t>(GetParam());
    const std::size_t first = shots.size() * share / kShares;
    const std::size_t end = shots.size() * (share + 1) / kShares;
    for (std::size_t i = first; i < end; ++i) {
        const GalleryShot& shot = shots[i];
        if (!only.isEmpty() && !shot.name.contains(only)) continue;
        for (int width : shot.widths) {
            for (FocusTheme theme : kAllThemes) {
                const QImage image = renderShot(shot, theme, width);
                ASSERT_FALSE(image.isNull()) << shot.name.toStdString();
                EXPECT_EQ(image.width(), width * image.devicePixelRatio());
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, shot.name, QString::fromLatin1(themeName(theme)))
                                         .arg(width);
                EXPECT_TRUE(image.save(file)) << file.toStdString();
            }
        }
    }
    quill::ui::setReducedMotion(false);
}

INSTANTIATE_TEST_SUITE_P(Shares, ScreenGalleryShare, ::testing::Range(0, kShares),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "share_" + std::to_string(info.param);
                         });

TEST(ScreenGallery, TheFixtureProfileHoldsMonthsOfReadableHistory) {
    GalleryEnv env;
    env.seedProfile();
    env.settle();
    const quill::state::SessionSummaries history =
        QCoro::waitFor(quill::platform::awaitValue(env.container(), quill::state::historyProvider));
    ASSERT_TRUE(history);
    EXPECT_GT(history->size(), 60u);
    int ended = 0;
    for (const auto& record : *history) ended += record.status() == "ended" ? 1 : 0;
    EXPECT_GT(ended, 0);
}

TEST(ScreenGallery, TheCloudFixtureTellsOneStory) {
    // The live room is live at the gallery's now, the planned one starts later the
    // same day, and the calendar and the class group name the same live room.
    GalleryEnv env;
    const quill::cloud::Room live = gallery::room(env);
    const quill::cloud::Room planned = gallery::room(env, true);
    EXPECT_TRUE(live.liveAt(env.now));
    ASSERT_TRUE(planned.startedAt);
    EXPECT_GT(*planned.startedAt, env.now);
    EXPECT_LT(*planned.startedAt - env.now, 86'400.0 - 9.5 * 3600.0);
    const quill::Json week = gallery::weekOfRooms(env);
    ASSERT_FALSE(week.empty());
    EXPECT_EQ(week[0]["code"], gallery::kLiveRoomCode);
    EXPECT_EQ(week[0]["startedAt"].get<double>(), *live.startedAt);
    EXPECT_EQ(gallery::ownedClass()["room"]["code"], gallery::kLiveRoomCode);
    EXPECT_EQ(gallery::fixtureAccount().id, live.members.front().id);
    EXPECT_TRUE(live.members.front().you);
}
