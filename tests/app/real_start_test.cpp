/*
 * Runs the real start-up against a temporary data folder and checks what the user gets: the focus
 * tab, a window that already holds its screen when first shown, or a failure dialog. Each test
 * prepares the folder first, then creates the host window and runs Startup to its end. The
 * platform object handed to Startup reports an exit through a callback, which the fixture records
 * instead of ending the test process. An event filter on the host captures the state at the moment
 * of showing, which later checks could not recover.
 */
#include "app/larkspen_app.h"
#include "app/router_provider.h"
#include "app/startup.h"
#include "app/startup_platform.h"
#include "data/db.h"
#include "data/db_test_support.h"
#include "features/presets/presets_screen.h"
#include "platform/router_view.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace quill::app {
namespace {

// The program's own start-up, in process, with its data folder in a temporary
// folder (XDG_DATA_HOME) and off screen.
class RealStartTest : public testing::Test {
protected:
    // The old value is read in the initialiser, before the body replaces it. This has to come
    // before any database object is made, because the tests rely on its path lying in the
    // temporary folder.
    RealStartTest() : m_saved(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    }
    // Start-up goes first because its platform holds a plain pointer to the host. The temporary
    // folder is a member, so it is removed after this body, once both are gone.
    ~RealStartTest() override {
        startup.reset();
        host.reset();
        qputenv("XDG_DATA_HOME", m_saved);
    }
    // The two steps are separate so that a test can attach a filter to the host before start-up
    // shows it.
    void begin() {
        makeHost();
        start();
    }
    void makeHost() {
        host = std::make_unique<QWidget>();
        host->resize(460, 820);
    }
    void start() {
        auto real = std::make_unique<RealStartupPlatform>(host.get(),
                                                          [this](int code) { exitCode = code; });
        // Startup takes ownership in the next line, so this pointer is valid only as long as
        // startup lives.
        platform = real.get();
        startup = std::make_unique<Startup>(std::move(real));
        // Runs the event loop until the start-up coroutine finishes, so callers can check its
        // result at once.
        QCoro::waitFor(startup->run({}));
    }
    // Uses a database object of its own, which is gone again before start-up opens the same file.
    // A failed assertion here ends this helper but not the calling test.
    static void markOnboarded() {
        data::AppDatabase db;
        auto written = db.writeSetting("onboarded", "true");
        // The write finishes on a later turn of the event loop; returning earlier would destroy
        // the database object with the write still pending.
        ASSERT_TRUE(data::testing::spinUntil([&] { return written.isFinished(); }));
    }
    QString supportFolder() const {
        // Cuts the last part off the database's path: /a/b/larkspen.sqlite gives /a/b.
        return data::AppDatabase().filePath().section(QLatin1Char('/'), 0, -2);
    }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> host;
    RealStartupPlatform* platform = nullptr;
    std::unique_ptr<Startup> startup;
    // Empty means that no exit was asked for, which a plain number could not tell apart from exit
    // code 0.
    std::optional<int> exitCode;

private:
    QByteArray m_saved;
};

TEST_F(RealStartTest, ReachesItsFirstFrameOnTheFocusTab) {
    markOnboarded();
    begin();
    ASSERT_NE(startup->container(), nullptr);
    ASSERT_TRUE(data::testing::spinUntil([&] { return platform->firstFrameDrawn(); }));
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(startup->container()->read(routerProvider)->currentLocation().path(),
              QStringLiteral("/focus"));
    platform::RouterView* view = platform->root()->routerView();
    ASSERT_NE(view->shellWidget(), nullptr);
    EXPECT_TRUE(view->shellWidget()->isVisible());
    EXPECT_TRUE(view->currentPage()->isVisible());
    EXPECT_FALSE(exitCode);
}

// What the window holds when it is first shown.
class FirstShow final : public QObject {
public:
    explicit FirstShow(QWidget* window) : m_window(window) { window->installEventFilter(this); }

    bool shown = false;
    bool heldRoot = false;
    bool heldPage = false;
    // Stays empty if the window holds no presets screen at that moment, which differs from a
    // screen that reports an empty list.
    std::optional<features::presets::PresetsScreen::Content> presetsContent;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Later shows are ignored, so the recorded values stay those of the first one.
        if (watched == m_window && event->type() == QEvent::Show && !shown) {
            shown = true;
            auto* root = m_window->findChild<LarkspenApp*>();
            heldRoot = root != nullptr;
            heldPage = root != nullptr && root->routerView()->currentPage() != nullptr;
            if (auto* presets = m_window->findChild<features::presets::PresetsScreen*>())
                presetsContent = presets->content();
        }
        // Lets the event continue to the window, which is watched but not altered.
        return false;
    }

private:
    QWidget* m_window;
};

TEST_F(RealStartTest, TheWindowIsFirstShownWithItsFirstScreenInIt) {
    markOnboarded();
    makeHost();
    // Has to be attached before start(), or the first show would go unseen.
    FirstShow first(host.get());
    start();
    ASSERT_NE(startup->container(), nullptr);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(first.shown);
    EXPECT_TRUE(first.heldRoot) << "the window was shown empty";
    EXPECT_TRUE(first.heldPage);
    // The focus tab's list has been read by then, not still loading.
    EXPECT_EQ(first.presetsContent, features::presets::PresetsScreen::Content::empty);
}

TEST_F(RealStartTest, ADatabaseThatCannotBeOpenedShowsTheDialogAndEndsWithOne) {
    // Creates a folder under the database's file name. SQLite cannot open a folder as a database,
    // so start-up fails without any change to permissions.
    ASSERT_TRUE(QDir().mkpath(QDir(supportFolder()).filePath(QStringLiteral("larkspen.sqlite"))));
    begin();
    EXPECT_EQ(startup->container(), nullptr);
    auto* box = host->findChild<QMessageBox*>(QStringLiteral("StartFailure"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("larkspen.sqlite")))
        << box->informativeText().toStdString();
    EXPECT_FALSE(exitCode) << "the program waits for the dialog";
    box->button(QMessageBox::Close)->click();
    // An unset exit code fails this comparison too, so the click must have reached the callback
    // with 1.
    EXPECT_EQ(exitCode, 1);
}

}  // namespace
}  // namespace quill::app
