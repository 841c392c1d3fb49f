// Text mode, the scenes screen with its sheet, and the reach screen.
#include "gallery_registry.h"

#include "features/presets/draft.h"
#include "features/settings/reach_screen.h"
#include "features/text/text_mode_screen.h"

#include <QPlainTextEdit>

#include <memory>

using namespace quill;

namespace {

features::Draft galleryDraft(const char* definition) {
    return features::Draft(std::string("p1"), "Deep work",
                           std::make_shared<const Json>(Json::parse(definition)), "sea", "book");
}

constexpr const char* kPomodoro = R"({"format":"seq/1","params":[
    {"key":"length","label":"Focus length","type":"duration","default":"PT25M"}],
    "sequence":[{"repeat":4,"body":[{"kind":"focus","duration":"{length}",
      "cues":[{"at":"PT15M","duration":"PT20S","mode":"pause"}]},
      {"kind":"short-break","duration":"PT5M"}]},{"kind":"long-break","duration":"PT15M"}]})";

}  // namespace

QUILL_GALLERY_SHOT(textMode, {
    .name = "text-mode",
    .widths = {460},
    .height = 900,
    .build = [](GalleryEnv&, int) -> QWidget* {
        return new features::text::TextModeScreen(galleryDraft(kPomodoro), {}, {});
    },
});

QUILL_GALLERY_SHOT(textModeError, {
    .name = "text-mode-error",
    .widths = {460},
    .height = 900,
    .build = [](GalleryEnv&, int) -> QWidget* {
        auto* screen = new features::text::TextModeScreen(galleryDraft(kPomodoro), {}, {});
        screen->editor()->setPlainText(QStringLiteral("4x (focus 25m, brek 5m), long-break 15m"));
        return screen;
    },
});

QUILL_GALLERY_SHOT(reach, {
    .name = "reach",
    .widths = {460},
    .height = 600,
    .build = [](GalleryEnv& env, int) -> QWidget* {
        return new features::settings::ReachScreen(env.container(), {});
    },
});
