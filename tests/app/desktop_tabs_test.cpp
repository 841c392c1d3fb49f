// The tabs are offered once on the desktop: by the sidebar while the window is
// wide, by the home shell's bottom bar while it is narrow, across resizes both ways.

#include "app/walk_fixture.h"

#include "desktop/desktop_layout.h"
#include "desktop/desktop_shell.h"
#include "desktop/fake_host.h"
#include "desktop/update_check.h"
#include "features/presets/home_shell.h"

#include <gtest/gtest.h>

namespace quill::app {
namespace {

class DesktopTabs : public WalkFixture {
protected:
    void SetUp() override {
        extraOverrides.push_back(desktop::desktopHostProvider.overrideWithValue(
            std::shared_ptr<desktop::DesktopHost>(host)));
        extraOverrides.push_back(desktop::updateProvider.overrideWithValue(std::nullopt));
        startApp(true);
    }

    std::shared_ptr<desktoptest::FakeHost> host = std::make_shared<desktoptest::FakeHost>();
};

TEST_F(DesktopTabs, EitherTheSidebarOrTheTabBarShowsAtEveryWidth) {
    auto* shell = dynamic_cast<features::HomeShell*>(app->routerView()->shellWidget());
    ASSERT_NE(shell, nullptr);
    desktop::DesktopLayout* layout = app->desktopShell()->layoutWidget();
    ASSERT_NE(layout, nullptr);
    struct Step {
        int width;
        bool sidebar;
    };
    for (const Step& step : {Step{460, false}, Step{1240, true}, Step{879, false},
                             Step{880, true}, Step{600, false}}) {
        app->resize(step.width, 820);
        featuretest::settle();
        EXPECT_EQ(layout->sidebar()->isVisibleTo(app.get()), step.sidebar) << step.width;
        EXPECT_EQ(shell->bar()->isVisibleTo(app.get()), !step.sidebar) << step.width;
    }
}

}  // namespace
}  // namespace quill::app
