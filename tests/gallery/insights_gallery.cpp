// The insights tab with the fixture profile's three months of history, in its
// one-column, side-column and two-column layouts, and with no history yet.
#include "gallery_registry.h"

#include "features/history/insights_screen.h"
#include "state/settings_notifier.h"

using namespace quill;

QUILL_GALLERY_SHOT(insightsTab, {
    .name = "insights",
    .widths = {460, 900, 1240},
    .height = 1100,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        env.seedProfile();
        return new features::history::HistoryScreen(env.container(), {});
    },
});

QUILL_GALLERY_SHOT(insightsMonth, {
    .name = "insights-month",
    .widths = {460},
    .height = 1100,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        env.seedProfile();
        auto* screen = new features::history::HistoryScreen(env.container(), {});
        screen->setRange(features::history::InsightsRange::month);
        return screen;
    },
});

QUILL_GALLERY_SHOT(insightsEmpty, {
    .name = "insights-empty",
    .widths = {460},
    .height = 700,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        return new features::history::HistoryScreen(env.container(), {});
    },
});
