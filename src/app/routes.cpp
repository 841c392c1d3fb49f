// The route table of the application.
//
// HOW A SCREEN PLUGS IN
//
// 1. Declare one factory function for the screen in your area's header, for example
//    src/features/presets/preset_screen.h:
//
//        namespace quill::features::presets {
//        // Builds the screen of "/preset/:id".
//        QWidget* presetScreen(const platform::ScreenContext& ctx);
//        }
//
//    It returns a new widget without a parent: the router view adopts it, keeps it
//    while its page is in a stack (hidden, not destroyed, while another tab or page
//    covers it) and deletes it when the page is popped or dropped.
// 2. Below, replace your route's `nullptr` by the function (`&presets::presetScreen`)
//    and add your #include under your area's comment at the top. Change only your
//    own rows; the comment line between rows keeps parallel edits from colliding.
//    The tab shell (the tab bar around the five tabs) is shellScreen() at the end:
//    a function `QWidget* (platform::NavigationShell& shell, const
//    platform::ScreenContext& ctx)` that puts shell.branchArea() into its layout
//    (the current tab's stack shows there), draws the tabs from
//    shell.currentIndex() (and its currentIndexChanged signal) and switches with
//    shell.goBranch(i, i == shell.currentIndex()).
//
// What a factory and its screen get:
// - Route values, from ctx.match: ctx.match.param("id") is the path parameter,
//   already percent-decoded (one segment, never empty); ctx.match.query("tab") is a
//   std::optional<QString>; the four draft routes get the editor's Draft as
//   std::any_cast<const Draft&>(ctx.match.extra) (the router shows the not-found
//   page instead of building them without one). Never show or log
//   ctx.match.location.toString(): the query may carry a token.
// - The state container: ctx.container (it outlives every screen). Watch entries
//   with platform::Consumer (platform/consumer.h) and call notifiers through it.
// - The router: ctx.router, or container.read(app::routerProvider) anywhere
//   (app/router_provider.h). router.push(loc) opens a page above the tabs,
//   router.pop() closes the top one, router.go(loc) makes a location current
//   (a tab path selects that tab and drops the pages above the tabs). Build
//   locations from values, never by gluing text: platform::Location::of({"preset",
//   id}) or the helpers in app/paths.h, so an id holding "/" or "?" stays one
//   segment.
// - The theme: theme::FocusContext::c(this) (the palette) and
//   FocusContext::focusTheme(this). Kit controls repaint themselves on a change;
//   a screen painting its own colours connects to FocusContext::instance()'s
//   themeChanged and calls update().
// - The texts: watch app::textsProvider (app/app_providers.h) in the screen's
//   Consumer and set every text from the catalogue it gives, so a change of
//   language re-texts the screen in place. Widgets that hold input (text fields,
//   scroll areas) are made once, outside the rebuilt part, so typing survives.
//   Code without a screen uses l10n::current().

#include "app/routes.h"

#include "app/screen_hooks.h"

// ---- Screens of the onboarding area ----
#include "features/onboarding/first_run.h"
#include "features/onboarding/focus_guide.h"
#include "features/onboarding/phone_steps.h"
#include "features/onboarding/setup_checklist.h"

// ---- Screens of the presets area ----
#include "features/presets/home_shell.h"
#include "features/presets/preset_routes.h"

// ---- Screens of the editor ----
#include "features/editor/editor_screen.h"
#include "features/scenes/scenes_screen.h"
#include "features/text/text_mode_screen.h"

// ---- Screens of the run and its moments ----
#include "features/run/done_screen.h"
#include "features/run/run_screen.h"

// ---- Screens of history and insights ----
#include "features/history/insights_screen.h"
#include "features/history/where_focus_went.h"

// ---- Screens of tasks ----
#include "features/tasks/backlog_screen.h"
#include "features/tasks/tasks_screen.h"

// ---- Screens of planning, exams and prayer ----
#include "features/exams/exam_plan_screen.h"
#include "features/exams/exams_screen.h"
#include "features/plan/fit_screen.h"
#include "features/plan/ready_screen.h"
#include "features/plan/schedule_screen.h"
#include "features/prayer/prayer_screen.h"

// ---- Screens of settings and the account ----
#include "features/settings/reach_screen.h"
#include "features/settings/auto_start.h"
#include "features/settings/block_apps.h"
#include "features/settings/privacy_about.h"
#include "features/settings/settings_screen.h"
#include "features/settings/sound_screen.h"

// ---- Screens of together: rooms, groups, creators ----

// ---- Screens of the desktop ----
#include "desktop/desktop_settings.h"

// ----

namespace quill::app {

const std::vector<AppRoute>& appRoutes() {
    // Matching order is table order; a path parameter matches one non-empty segment.
    static const std::vector<AppRoute> table = {
    // IntroScreen (onboarding)
    {{.path = "/intro"}, &features::onboarding::introScreen},
    // WelcomeScreen (onboarding)
    {{.path = "/welcome"}, &features::onboarding::welcomeScreen},
    // PermissionsScreen (onboarding)
    {{.path = "/setup/permissions"}, &features::onboarding::permissionsScreen},
    // BatteryScreen (onboarding)
    {{.path = "/setup/battery"}, &features::onboarding::batteryScreen},
    // DndAccessScreen (onboarding)
    {{.path = "/setup/dnd"}, &features::onboarding::dndAccessScreen},
    // FocusGuideScreen (onboarding)
    {{.path = "/setup/focus"}, &features::onboarding::focusGuideScreen},
    // PresetsScreen (presets)
    {{.path = "/focus", .branch = 0}, &features::presetsTab},
    // ScheduleScreen (plan)
    {{.path = "/plan", .branch = 1}, &features::plan::scheduleScreen},
    // TogetherTab (together)
    {{.path = "/together", .branch = 2}, nullptr},
    // HistoryScreen (history)
    {{.path = "/insights", .branch = 3}, &features::history::historyScreen},
    // SettingsScreen (settings)
    {{.path = "/you", .branch = 4}, &features::settings::settingsScreen},
    // TechniquesScreen (presets)
    {{.path = "/techniques"}, &features::techniquesPage},
    // TemplateScreen (presets)
    {{.path = "/template/:id"}, &features::templatePage},
    // PresetScreen (presets)
    {{.path = "/preset/:id"}, &app::presetScreenWithParts},
    // FitScreen (plan)
    {{.path = "/fit"}, &features::plan::fitScreen},
    // ExamsScreen (exams)
    {{.path = "/exams"}, &features::exams::examsScreen},
    // TopicsScreen (exams)
    {{.path = "/exams/topics"}, &features::exams::topicsScreen},
    // ExamPlanScreen (exams)
    {{.path = "/exams/plan"}, &features::exams::examPlanScreen},
    // BacklogScreen (tasks)
    {{.path = "/tasks/backlog"}, &features::tasks::backlogScreen},
    // WhereFocusWentScreen (history)
    {{.path = "/history/focus"}, &features::history::whereFocusWentScreen},
    // ScenesScreen (presets)
    {{.path = "/scenes", .needsExtra = true}, &features::scenes::scenesScreen},
    // TasksScreen (tasks)
    {{.path = "/preset/:id/tasks"}, &features::tasks::tasksScreen},
    // VersionsScreen (presets)
    {{.path = "/preset/:id/versions"}, nullptr},
    // EditorScreen (editor)
    {{.path = "/edit", .needsExtra = true}, &features::editor::editorScreen},
    // TextModeScreen (editor)
    {{.path = "/text", .needsExtra = true}, &features::text::textModeScreen},
    // SaveScreen (editor)
    {{.path = "/save", .needsExtra = true}, &features::savePage},
    // RunScreen (run)
    {{.path = "/run"}, &app::runScreenWithParts},
    // ReadyScreen (plan)
    {{.path = "/ready/:scheduleId", .requiredQuery = {"preset", "at"}}, &features::plan::readyScreen},
    // DoneScreen (run)
    {{.path = "/done/:id"}, &app::doneScreenWithParts},
    // SessionScreen (history)
    {{.path = "/session/:id"}, &app::sessionScreenWithParts},
    // SoundScreen (settings)
    {{.path = "/settings/sound"}, &features::settings::soundScreen},
    // AutoStartScreen (settings)
    {{.path = "/settings/auto-start"}, &features::settings::autoStartScreen},
    // PrayerScreen (plan)
    {{.path = "/settings/prayer"}, &features::prayer::prayerScreen},
    // ReachScreen (presets)
    {{.path = "/settings/reach"}, &features::settings::reachScreen},
    // BlockAppsScreen (settings)
    {{.path = "/settings/block-apps"}, &features::settings::blockAppsScreen},
    // PrivacyScreen (settings)
    {{.path = "/settings/privacy"}, &features::settings::privacyScreen},
    // AboutScreen (settings)
    {{.path = "/settings/about"}, &features::settings::aboutScreen},
    // AccountScreen (settings)
    {{.path = "/settings/account"}, nullptr},
    // CalendarScreen (plan)
    {{.path = "/settings/calendar"}, nullptr},
    // TaskLockScreen (tasks)
    {{.path = "/settings/task-lock"}, nullptr},
    // TaskAppsScreen (tasks)
    {{.path = "/settings/task-apps"}, nullptr},
    // GroupsScreen (together)
    {{.path = "/groups"}, nullptr},
    // OrganiseGroupScreen (together)
    {{.path = "/groups/:id"}, nullptr},
    // GroupLinkScreen (together)
    {{.path = "/join/:code"}, nullptr},
    // SetupScreen (onboarding)
    {{.path = "/setup-checklist"}, &features::onboarding::setupScreen},
    // (no screen: always goes to the you tab)
    {{.path = "/settings/desktop", .redirectTo = "/you"}, nullptr},
    // BubbleSettingsScreen (desktop)
    {{.path = "/settings/bubble"}, &desktop::bubbleSettingsScreen},
    // ThemeScreen (settings)
    {{.path = "/settings/theme"}, &features::settings::themeScreen},
    // LanguageScreen (settings)
    {{.path = "/settings/language"}, &features::settings::languageScreen},
    // SignInScreen (account)
    {{.path = "/signin"}, nullptr},
    // SharedPresetScreen (account)
    {{.path = "/p/:code"}, nullptr},
    // PublishedPresetScreen (together)
    {{.path = "/published/:slug"}, nullptr},
    // CreatorScreen (together)
    {{.path = "/creator/:handle"}, nullptr},
    // FollowingScreen (together)
    {{.path = "/following"}, nullptr},
    // DirectoryScreen (together)
    {{.path = "/directory"}, nullptr},
    // ProfileScreen (together)
    {{.path = "/settings/profile"}, nullptr},
    // TogetherScreen (together)
    {{.path = "/t/:code"}, nullptr},
    // RoomsScreen (together)
    {{.path = "/rooms"}, nullptr},
    // RoomScreen (together)
    {{.path = "/room/:code"}, nullptr},
    };
    return table;
}

platform::ShellFactory shellScreen() {
    return &features::homeShell;
}

}  // namespace quill::app
