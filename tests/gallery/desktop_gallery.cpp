// Gallery shots of the desktop: the bubble at its three sizes in each state, the
// break screen, the wide layouts at 880 and 1180 px, and the desktop settings
// screens and sheets.

#include "gallery_registry.h"
#include "gallery_support.h"

#include "app/larkspen_app.h"
#include "desktop/break_screen.h"
#include "desktop/bubble.h"
#include "desktop/desktop_settings.h"
#include "desktop/desktop_shell.h"
#include "desktop/fake_host.h"
#include "desktop/update_check.h"
#include "engine/json.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "platform/router_view.h"
#include "run/run_controller.h"
#include "state/app_settings.h"
#include "state/core_providers.h"
#include "theme/focus_context.h"

#include <QPainter>
#include <QVBoxLayout>

#include <optional>
#include <string>

namespace {

namespace run = quill::run;
namespace desktop = quill::desktop;

// Focus ends with "confirm", so the run can outlast it without moving on to the break. The waiting
// shot starts at 25 * 60 + 20 = 1520 seconds, 20 past the 1500 of the focus period.
constexpr const char* kConfirm =
    R"([{"kind":"focus","duration":"PT25M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])";
// One 90-minute period, long enough for more than an hour to be left. The hour shot starts 300
// seconds in, so 5400 - 300 = 5100 seconds, or 1:25:00, remain.
constexpr const char* kHour = R"([{"kind":"focus","duration":"PT90M"}])";

// Fields not set here keep the defaults of AppSettings, so a changed default can change the
// desktop shots too.
std::shared_ptr<const quill::state::AppSettings> settingsWith(bool hotkeys) {
    quill::state::AppSettings settings;
    settings.onboarded = true;
    settings.hotkeys = hotkeys;
    settings.breakScreen = true;
    return std::make_shared<const quill::state::AppSettings>(settings);
}

// This only adds to the list of overrides. Builders call it before their first startAt or
// env.container(), so the container they read from already has these values; keep that order in a
// new shot.
void desktopEnv(GalleryEnv& env, bool hotkeys = true) {
    env.extraOverrides.push_back(
        quill::state::initialSettingsProvider.overrideWithValue(settingsWith(hotkeys)));
    // Pins the update to none, so no shot depends on a real update check. The updateRow shot needs
    // one and therefore binds its own overrides instead of calling this.
    env.extraOverrides.push_back(desktop::updateProvider.overrideWithValue(std::nullopt));
}

// A bubble on a plain backdrop, the way the desktop shows it.
QWidget* bubbleShot(GalleryEnv& env, int size, const char* state, bool hover) {
    desktopEnv(env);
    // A std::string makes the comparisons below compare text; == on two const char* would compare
    // addresses.
    const std::string which(state);
    // The offsets are seconds into the run, so 7 * 60 + 12 is 432. A state that matches no branch
    // starts no run, and the bubble then gets no values.
    if (which == "running")
        startAt(env, kPomodoro, 7 * 60 + 12);
    else if (which == "warning")
        startAt(env, kPomodoro, 24 * 60 + 25);
    else if (which == "paused") {
        // The run has to be started before it can be paused, so these two calls cannot be swapped.
        startAt(env, kPomodoro, 10 * 60);
        pauseAt(env, 60);
    } else if (which == "waiting")
        startAt(env, kConfirm, 25 * 60 + 20);
    else if (which == "hour")
        startAt(env, kHour, 5 * 60);
    else if (which == "break")
        startAt(env, kPomodoro, 27 * 60);
    // The frame is the bubble's parent and deletes it, so the caller only has to own the frame.
    auto* frame = new QWidget();
    frame->setFixedSize(size, size);
    auto* bubble = new desktop::Bubble({}, quill::l10n::current(), frame);
    // The frame has no layout, so the bubble is sized by hand to fill it.
    bubble->setGeometry(0, 0, size, size);
    // Read after the run was started above. Both the run and its state are checked before use, and
    // the "4 here" line is passed for "running" alone, which includes the hover shot.
    const auto runPtr = env.container().read(run::runProvider);
    const auto s = env.container().read(run::runStateProvider);
    if (runPtr && s)
        bubble->setValues(
            runPtr, *s,
            which == "running" ? std::optional(QStringLiteral("4 here")) : std::nullopt);
    // Only the hover shot hovers, wherever the renderer's pointer is.
    if (!hover) bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Set for both cases, so the hover look comes from this flag and not from where the pointer
    // happens to be.
    bubble->setHovering(hover);
    return frame;
}

// The shots are registered while this constant is initialised, before main uses the registry; the
// int itself carries nothing. Three sizes times six states, plus one hover shot per size, makes 21
// shots, named like "bubble-paused-140" and "bubble-hover-140".
[[maybe_unused]] const int kBubbleShots = [] {
    for (int size : {112, 140, 176}) {
        for (const char* state : {"running", "warning", "paused", "waiting", "hour", "break"}) {
            // The build function runs long after the loop has ended, so it captures size and state
            // by value. Copying the state pointer is enough because it points at a string literal,
            // which lives as long as the program.
            registerGalleryShot(GalleryShot{
                .name = QStringLiteral("bubble-%1-%2").arg(QString::fromLatin1(state)).arg(size),
                .widths = {size},
                .height = size,
                .build = [size, state](GalleryEnv& env,
                                       int) { return bubbleShot(env, size, state, false); },
            });
        }
        // Hovering is shown over the running state only, so it gets one shot per size and not one
        // per state.
        registerGalleryShot(GalleryShot{
            .name = QStringLiteral("bubble-hover-%1").arg(size),
            .widths = {size},
            .height = size,
            .build = [size](GalleryEnv& env,
                            int) { return bubbleShot(env, size, "running", true); },
        });
    }
    return 0;
}();

QUILL_GALLERY_SHOT(breakScreen, {
                                    .name = "desktop-break-screen",
                                    .widths = {460, 1240},
                                    .height = 820,
                                    .build = [](GalleryEnv& env, int) -> QWidget* {
                                        desktopEnv(env);
                                        // 26 * 60 + 40 is 1600 seconds into the run. This must
                                        // come before setValues below, which dereferences the run
                                        // state without checking that there is one.
                                        startAt(env, kPomodoro, 26 * 60 + 40);
                                        // The function passed here returns a constant 0.0, so
                                        // whatever the screen derives from it is the same in each
                                        // picture.
                                        auto* page = new desktop::BreakScreen(
                                            {}, [] { return 0.0; }, quill::l10n::current());
                                        page->setValues(
                                            env.container().read(run::runProvider),
                                            *env.container().read(run::runStateProvider));
                                        return page;
                                    },
                                });

// The whole program in its wide layout with the desktop host bound.
QWidget* layoutShot(GalleryEnv& env, bool running, const char* path) {
    desktopEnv(env);
    // The fake stands in for the real desktop host. It is converted to a pointer to the base class
    // first, so that the override has the type the provider holds.
    env.extraOverrides.push_back(desktop::desktopHostProvider.overrideWithValue(
        std::shared_ptr<desktop::DesktopHost>(std::make_shared<desktoptest::FakeHost>())));
    // The run is started before the app is built, so the app's first layout already finds it.
    if (running) startAt(env, kPomodoro, 7 * 60 + 12);
    auto* app = new quill::app::LarkspenApp(env.container());
    // A null path leaves the app on the route it starts with; otherwise the router is moved before
    // the widget is handed back.
    if (path) app->router().go(QString::fromLatin1(path));
    return app;
}

QUILL_GALLERY_SHOT(desktopLayout, {
                                      .name = "desktop-layout",
                                      .widths = {880, 1180},
                                      .height = 760,
                                      .build = [](GalleryEnv& env, int) -> QWidget* {
                                          return layoutShot(env, false, nullptr);
                                      },
                                  });

QUILL_GALLERY_SHOT(desktopLayoutRunning, {
                                             .name = "desktop-layout-running",
                                             .widths = {880, 1180},
                                             .height = 760,
                                             .build = [](GalleryEnv& env, int) -> QWidget* {
                                                 return layoutShot(env, true, nullptr);
                                             },
                                         });

// Passes running as true, so this page is pictured with a run in progress, at the same 432 seconds
// as desktop-layout-running.
QUILL_GALLERY_SHOT(desktopLayoutYou, {
                                         .name = "desktop-layout-you",
                                         .widths = {880, 1180},
                                         .height = 760,
                                         .build = [](GalleryEnv& env, int) -> QWidget* {
                                             return layoutShot(env, true, "/you");
                                         },
                                     });

// A settings view on the page background, padded like a screen.
QWidget* onPage(QWidget* content) {
    auto* page = new QWidget();
    // A plain child QWidget does not paint its palette's background unless this is set, and the
    // page colour below would be lost.
    page->setAutoFillBackground(true);
    // Works on a copy of the palette and replaces only the Window role, so the other colours stay
    // as inherited. The colour is read once, when the page is built.
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, quill::theme::FocusContext::c(page).bg);
    page->setPalette(pal);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 16);
    // Adding the content to the layout makes the page its parent, so the page deletes it.
    column->addWidget(content);
    // The stretch takes the spare height, which keeps short content at the top instead of
    // spreading it over the page.
    column->addStretch(1);
    return page;
}

QUILL_GALLERY_SHOT(desktopSettings,
                   {
                       .name = "desktop-settings",
                       .widths = {460},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           desktopEnv(env);
                           return onPage(new desktop::DesktopSettings(env.container()));
                       },
                   });

QUILL_GALLERY_SHOT(desktopSettingsRefused,
                   {
                       .name = "desktop-settings-refused-shortcut",
                       .widths = {460},
                       .height = 820,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           desktopEnv(env);
                           // Marks the pause shortcut as refused before the settings view is
                           // built, so the view finds the refusal from the start.
                           env.container()
                               .read(desktop::failedHotkeysProvider.notifier())
                               .set({desktop::HotkeyAction::pause});
                           return onPage(new desktop::DesktopSettings(env.container()));
                       },
                   });

QUILL_GALLERY_SHOT(
    bubbleSettings,
    {
        .name = "desktop-bubble-settings",
        .widths = {460},
        .height = 820,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            desktopEnv(env);
            // A router with just this one route, already standing on it, is enough for the screen;
            // the whole app is not needed.
            auto* router = new quill::platform::Router({{.path = "/settings/bubble"}}, nullptr,
                                                       QStringLiteral("/settings/bubble"));
            // The parse result is dereferenced unchecked, which holds only because the path is a
            // fixed, well-formed literal. Keep it equal to the route declared above.
            const quill::platform::RouteMatch match =
                router->resolve(*quill::platform::Location::parse(u"/settings/bubble"));
            QWidget* screen = desktop::bubbleSettingsScreen({env.container(), *router, match});
            // The screen is given the router by reference, so the router must not go before it.
            // Making the screen its parent ties the two together and also frees the router, which
            // was created without a parent.
            router->setParent(screen);
            return screen;
        },
    });

QUILL_GALLERY_SHOT(shortcutsSheet,
                   {
                       .name = "desktop-keyboard-shortcuts",
                       .widths = {460},
                       .height = 0,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           desktopEnv(env);
                           return onPage(desktop::keyboardShortcutsContent(env.container(), {}));
                       },
                   });

QUILL_GALLERY_SHOT(hotkeySheet,
                   {
                       .name = "desktop-hotkey-sheet",
                       .widths = {460},
                       .height = 0,
                       .build = [](GalleryEnv& env, int) -> QWidget* {
                           desktopEnv(env);
                           // The sheet takes its action and both shortcuts as arguments, so only
                           // the texts come from the container. The two shortcuts differ on
                           // purpose of the shot: ctrl+alt+p and ctrl+alt+s.
                           return onPage(new desktop::HotkeySheet(
                               env.container().read(quill::l10n::textsProvider),
                               desktop::HotkeyAction::pause, desktop::Hotkey::parse("ctrl+alt+p"),
                               desktop::Hotkey::parse("ctrl+alt+s"), {}));
                       },
                   });

QUILL_GALLERY_SHOT(
    updateRow,
    {
        .name = "desktop-update-row",
        .widths = {460},
        .height = 0,
        .build = [](GalleryEnv& env, int) -> QWidget* {
            // Binds settings with hotkeys off and a made-up update directly, because desktopEnv
            // would also bind updateProvider, to none.
            env.extraOverrides.push_back(
                quill::state::initialSettingsProvider.overrideWithValue(settingsWith(false)));
            env.extraOverrides.push_back(desktop::updateProvider.overrideWithValue(
                desktop::AppUpdate{QStringLiteral("0.2.0"), 12,
                                   QUrl(QStringLiteral("https://example.org/q.exe"))}));
            // The row is built after the overrides are in place and settled before it is put on
            // the page; until onPage takes it, it has no parent.
            auto* row = new desktop::UpdateRow(env.container());
            env.settle();
            return onPage(row);
        },
    });

}  // namespace
