// The route table of the application.
//
// HOW A SCREEN PLUGS IN
//
// Declare one factory function for the screen in your area's header, for example
// src/features/presets/preset_routes.h:
//
//     namespace quill::features::presets {
//     // "/techniques".
//     QWidget* techniquesPage(const platform::ScreenContext& ctx);
//     }
//
// It returns a new widget without a parent: the router view adopts it, keeps it while
// its page is in a stack (hidden, not destroyed, while another tab or page covers it)
// and deletes it when the page is popped or dropped. Below, replace your route's
// `nullptr` by the function and add your #include under your area's comment at the
// top. The tab shell (the tab bar around the five tabs) is shellScreen() at the end:
// a function `QWidget* (platform::NavigationShell& shell, const platform::ScreenContext&
// ctx)` that puts shell.branchArea() into its layout (the current tab's stack shows
// there), draws the tabs from shell.currentIndex() (and its currentIndexChanged
// signal) and switches with shell.goBranch(i, i == shell.currentIndex()).
//
// What a factory and its screen get:
// - Route values, from ctx.match: ctx.match.param("id") is the path parameter,
//   already percent-decoded (one segment, never empty); ctx.match.query("tab") is a
//   std::optional<QString>; the draft routes get the editor's Draft as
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
//   id}), so an id holding "/" or "?" stays one segment.
// - The theme: theme::FocusContext::c(this) (the palette) and
//   FocusContext::focusTheme(this). Kit controls repaint themselves on a change;
//   a screen painting its own colours connects to FocusContext::instance()'s
//   themeChanged and calls update().
// - The texts: watch l10n::textsProvider (l10n/texts_entry.h) in the screen's
//   Consumer and set every text from the catalogue it gives, or follow it with
//   features::common::followTexts (features/common/texts_follow.h) for the parts built once,
//   so a change of language re-texts the screen in place. Widgets that hold input
//   (text fields, scroll areas) are made once, outside the re-texted part, so typing
//   and scroll positions survive. Code without a screen uses l10n::current().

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
#include "features/presets/versions_screen.h"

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
#include "features/tasks/task_apps_screen.h"
#include "features/tasks/task_lock_screen.h"
#include "features/tasks/tasks_screen.h"

// ---- Screens of planning, exams and prayer ----
#include "features/exams/exam_plan_screen.h"
#include "features/exams/exams_screen.h"
#include "features/plan/fit_screen.h"
#include "features/plan/ready_screen.h"
#include "features/plan/schedule_screen.h"
#include "features/prayer/prayer_screen.h"

// ---- Screens of settings and the account ----
#include "features/account/account_screen.h"
#include "features/account/shared_preset_screen.h"
#include "features/account/sign_in_screen.h"
#include "features/settings/auto_start.h"
#include "features/settings/block_apps.h"
#include "features/settings/calendar_screen.h"
#include "features/settings/privacy_about.h"
#include "features/settings/reach_screen.h"
#include "features/settings/settings_screen.h"
#include "features/settings/sound_screen.h"

// ---- Screens of together: rooms, groups, creators ----
#include "features/groups/group_link_screen.h"
#include "features/groups/groups_screen.h"
#include "features/groups/organise_group.h"
#include "features/people/creator_screen.h"
#include "features/people/directory_screen.h"
#include "features/people/profile_screen.h"
#include "features/people/published_screen.h"
#include "features/rooms/room_screen.h"
#include "features/rooms/rooms_screen.h"
#include "features/rooms/together_screen.h"
#include "features/together/together_tab.h"

// ---- Screens of the desktop ----
#include "desktop/desktop_settings.h"

// ----

namespace quill::app {

const std::vector<AppRoute>& appRoutes() {
    // Matching order is table order; a path parameter matches one non-empty segment.
    static const std::vector<AppRoute> table = {
        {{.path = "/intro"}, &features::onboarding::introScreen},
        {{.path = "/welcome"}, &features::onboarding::welcomeScreen},
        {{.path = "/setup/permissions"}, &features::onboarding::permissionsScreen},
        {{.path = "/setup/battery"}, &features::onboarding::batteryScreen},
        {{.path = "/setup/dnd"}, &features::onboarding::dndAccessScreen},
        {{.path = "/setup/focus"}, &features::onboarding::focusGuideScreen},
        {{.path = "/focus", .branch = 0}, &features::presets::presetsTab},
        {{.path = "/plan", .branch = 1}, &features::plan::scheduleScreen},
        {{.path = "/together", .branch = 2}, &features::together::togetherTab},
        {{.path = "/insights", .branch = 3}, &features::history::historyScreen},
        {{.path = "/you", .branch = 4}, &features::settings::settingsScreen},
        {{.path = "/techniques"}, &features::presets::techniquesPage},
        {{.path = "/template/:id"}, &features::presets::templatePage},
        {{.path = "/preset/:id"}, &app::presetScreenWithParts},
        {{.path = "/fit"}, &features::plan::fitScreen},
        {{.path = "/exams"}, &features::exams::examsScreen},
        {{.path = "/exams/topics"}, &features::exams::topicsScreen},
        {{.path = "/exams/plan"}, &features::exams::examPlanScreen},
        {{.path = "/tasks/backlog"}, &features::tasks::backlogScreen},
        {{.path = "/history/focus"}, &features::history::whereFocusWentScreen},
        {{.path = "/scenes", .needsExtra = true}, &features::scenes::scenesScreen},
        {{.path = "/preset/:id/tasks"}, &features::tasks::tasksScreen},
        {{.path = "/preset/:id/versions"}, &features::presets::versionsPage},
        {{.path = "/edit", .needsExtra = true}, &features::editor::editorScreen},
        {{.path = "/text", .needsExtra = true}, &features::text::textModeScreen},
        {{.path = "/save", .needsExtra = true}, &features::presets::savePage},
        {{.path = "/run"}, &app::runScreenWithParts},
        {{.path = "/ready/:scheduleId", .requiredQuery = {"preset", "at"}},
         &features::plan::readyScreen},
        {{.path = "/done/:id"}, &app::doneScreenWithParts},
        {{.path = "/session/:id"}, &app::sessionScreenWithParts},
        {{.path = "/settings/sound"}, &features::settings::soundScreen},
        {{.path = "/settings/auto-start"}, &features::settings::autoStartScreen},
        {{.path = "/settings/prayer"}, &features::prayer::prayerScreen},
        {{.path = "/settings/reach"}, &features::settings::reachScreen},
        {{.path = "/settings/block-apps"}, &features::settings::blockAppsScreen},
        {{.path = "/settings/privacy"}, &features::settings::privacyScreen},
        {{.path = "/settings/about"}, &features::settings::aboutScreen},
        {{.path = "/settings/account"}, &features::account::accountScreen},
        {{.path = "/settings/calendar"}, &features::settings::calendarScreen},
        {{.path = "/settings/task-lock"}, features::tasks::taskLockScreen},
        {{.path = "/settings/task-apps"}, features::tasks::taskAppsScreen},
        {{.path = "/groups"}, &features::groups::groupsScreen},
        {{.path = "/groups/:id"}, &features::groups::organiseGroupScreen},
        {{.path = "/join/:code"}, &features::groups::groupLinkScreen},
        {{.path = "/setup-checklist"}, &features::onboarding::setupScreen},
        {{.path = "/settings/desktop", .redirectTo = "/you"}, nullptr},
        {{.path = "/settings/bubble"}, &desktop::bubbleSettingsScreen},
        {{.path = "/settings/theme"}, &features::settings::themeScreen},
        {{.path = "/settings/language"}, &features::settings::languageScreen},
        {{.path = "/signin"}, &features::account::signInScreen},
        {{.path = "/p/:code"}, &features::account::sharedPresetScreen},
        {{.path = "/published/:slug"}, &features::people::publishedPresetPage},
        {{.path = "/creator/:handle"}, &features::people::creatorPage},
        {{.path = "/following"}, &features::people::followingPage},
        {{.path = "/directory"}, &features::people::directoryPage},
        {{.path = "/settings/profile"}, &features::people::profilePage},
        {{.path = "/t/:code"}, &features::rooms::togetherScreen},
        {{.path = "/rooms"}, &features::rooms::roomsScreen},
        {{.path = "/room/:code"}, &features::rooms::roomScreen},
    };
    return table;
}

platform::ShellFactory shellScreen() {
    return &features::presets::homeShell;
}

}  // namespace quill::app
