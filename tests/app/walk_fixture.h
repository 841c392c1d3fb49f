#pragma once

#include "app/larkspen_app.h"
#include "app/screen_hooks.h"
#include "engine/templates.h"
#include "features/common/draft.h"
#include "features/run_fixture.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "platform/router_view.h"
#include "theme/theme_entry.h"

#include <QWidget>

#include <memory>

// The whole program in this process: the root object with the real route table
// over the run fixture's database file, hand-moved clock and timers, in light
// colours and English.
namespace quill::app {

class WalkFixture : public featuretest::RunFixture {
protected:
    // Opens the program on a 460 by 820 window; `onboarded` false starts the first run.
    void startApp(bool onboarded) {
        settings->onboarded = onboarded;
        useSettings();
        // The parts start-up binds, as the real program has them.
        for (auto& o : screenSheetBindings()) extraOverrides.push_back(std::move(o));
        extraOverrides.push_back(theme::colorSchemeProvider.overrideWithValue(
            std::make_shared<platform::FixedColorScheme>(false)));
        extraOverrides.push_back(l10n::deviceLocalesProvider.overrideWithValue(
            std::vector<l10n::AppLocale>{{QStringLiteral("en"), {}}}));
        app = std::make_unique<LarkspenApp>(container());
        app->resize(460, 820);
        app->show();
        featuretest::settle();
    }

    QWidget* page() { return app->routerView()->currentPage(); }
    // The current page as a T, once it is one (null when it does not become one).
    template <class T>
    T* screen() {
        spin([&] { return dynamic_cast<T*>(page()) != nullptr; });
        featuretest::settle();
        return dynamic_cast<T*>(page());
    }
    QString path() { return app->router().currentLocation().path(); }
    // A draft of the stored preset "p1": the pomodoro template named "Deep work".
    static features::common::Draft pomodoroDraft() {
        return features::common::Draft(
            std::string("p1"), "Deep work",
            std::make_shared<const Json>(engine::buildTemplate("pomodoro")), "sea", "book");
    }

    std::unique_ptr<LarkspenApp> app;
};

}  // namespace quill::app
