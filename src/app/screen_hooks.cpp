/*
 * Joins widgets and sheets of many feature areas to the screens that show them. It does so in two
 * ways: a list of provider overrides that is bound when a container is made, and hook structs
 * filled while a single screen is being built. The run, done and preset screens go from the
 * route's context through a second function that takes any navigation, while the session screen
 * takes the context directly. The callbacks in the overrides get a container passed in or hold a
 * weak one. The hooks of a screen hold a plain pointer, so the container must outlive those
 * screens.
 */
#include "app/screen_hooks.h"

#include "app/router_provider.h"
#include "desktop/desktop.h"
#include "desktop/desktop_settings.h"
#include "engine/period_kind.h"
#include "features/account/age_band.h"
#include "features/account/continue_here_card.h"
#include "features/account/share_sheet.h"
#include "features/account/shared_preset_screen.h"
#include "features/assistant/assistant_sheets.h"
#include "features/common/age_gate.h"
#include "features/common/router_navigation.h"
#include "features/common/screen_actions.h"
#include "features/editor/editor_screen.h"
#include "features/editor/editor_sheets.h"
#include "features/exams/exams_screen.h"
#include "features/history/recap.h"
#include "features/history/session_screen.h"
#include "features/onboarding/setup_checklist.h"
#include "features/people/publish_row.h"
#include "features/plan/next_up_card.h"
#include "features/plan/schedule_screen.h"
#include "features/prayer/prayer_prompt.h"
#include "features/presets/preset_card.h"
#include "features/presets/preset_screen.h"
#include "features/presets/presets_screen.h"
#include "features/presets/techniques_screen.h"
#include "features/rooms/together_screen.h"
#include "features/run/done_screen.h"
#include "features/run/run_screen.h"
#include "features/settings/ambient_sheet.h"
#include "features/settings/privacy_about.h"
#include "features/settings/settings_screen.h"
#include "features/tasks/round_review.h"
#include "features/tasks/run_tasks.h"
#include "features/tasks/tasks_screen.h"
#include "l10n/texts_entry.h"
#include "platform/weak_container.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "ui/layout_builder.h"

#include <QVBoxLayout>

namespace quill::app {

namespace {

// The session's tasks under a done or session screen: the count fact, then the list.
QWidget* sessionTasksPart(platform::ProviderContainer& container, const std::string& sessionId,
                          const std::string& presetId) {
    // Made without a parent, so the part belongs to the caller until a layout or a parent takes
    // it.
    auto* part = new QWidget();
    auto* column = ui::columnLayout(part, 12);
    column->addWidget(new features::tasks::SessionTasksFact(container, sessionId, presetId));
    column->addWidget(new features::tasks::SessionTasks(container, sessionId, presetId));
    return part;
}

// What follows the run screen's period: the run checklist, and the prayer break
// prompt, which is active only while a focus or custom period runs unpaused.
class RunPeriodParts : public features::run::PeriodFollower {
public:
    // The checklist is added before the prompt, so it comes first in the column. Both widgets are
    // made here once and then kept; later periods reach them through follow() and no widget is
    // rebuilt.
    explicit RunPeriodParts(platform::ProviderContainer& container) : m_container(container) {
        auto* column = ui::columnLayout(this);
        m_tasks = new features::tasks::RunTasks(container);
        column->addWidget(m_tasks);
        // The prompt's callback captures this pointer by value and not `this`, so it depends on
        // the container alone and not on this widget.
        platform::ProviderContainer* c = &container;
        // A yes pauses, then tags the pause, so the notes and the history tell why.
        m_prompt = new features::prayer::PrayerBreakPrompt(container, [c]() -> QCoro::Task<> {
            // The captures of a lambda coroutine live in the closure and not in the coroutine's
            // frame. `c` is therefore used only before the first co_await; after it the code needs
            // just `controller`, which is a local of the frame. Keep it so when adding steps.
            auto& controller = c->read(run::runProvider.notifier());
            co_await controller.pause();
            // A named local, moved into the call, because GCC 12 mishandles temporaries inside a
            // co_await.
            std::string reason = features::prayer::kPrayerPauseReason;
            co_await controller.setPauseReason(std::move(reason));
        });
        column->addWidget(m_prompt);
    }
    // Brings both parts to the given period. The prompt's state is set nowhere else and nothing
    // here listens to the run, so a pause or a resume reaches the prompt only when the run screen
    // calls this again.
    void follow(const std::string& runId, const std::optional<std::string>& presetId,
                const engine::Period& period) override {
        // The checklist follows whatever the kind of period and whether or not the run is paused;
        // only the prompt depends on these.
        m_tasks->follow(runId, presetId, period);
        const auto active = m_container.read(run::runProvider);
        // The status is worked out for the time the clock gives at this moment. Without an active
        // run `paused` is false, and the kind of the period alone decides below.
        const bool paused =
            active && active->stateAt(m_container.read(state::clockProvider)()).status ==
                          engine::Status::paused;
        // For example, a running focus period gives true and the same period paused gives false. A
        // kind that does not work like focus gives false in both cases.
        m_prompt->setActive(!paused && engine::worksLikeFocus(period.kind));
    }

private:
    // A plain reference that follow() reads at each call, so this widget must not be used once the
    // container is gone.
    platform::ProviderContainer& m_container;
    // Both pointers are set in the constructor and do not change. The widgets belong to Qt's
    // parent tree through the column, so there is no delete here.
    features::tasks::RunTasks* m_tasks;
    features::prayer::PrayerBreakPrompt* m_prompt;
};

// The editor's fix sheet for the presets area's card: the fixed document, or null
// when dismissed.
QCoro::Task<JsonPtr> pickFix(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
                             JsonPtr definition, engine::Timeline timeline,
                             engine::TargetCheck check) {
    // The parameters are taken by value, so they stay in this coroutine's frame while the sheet is
    // open, even if the card that asked has dropped its own copies. `context` is a bare pointer
    // and gets no such protection.
    const auto fixed = co_await features::editor::pickTargetFix(
        context, std::move(texts), std::move(definition), std::move(timeline), std::move(check));
    // Turns the optional answer into a plain pointer: a sheet closed without a choice becomes
    // null, which callers must check before using the document.
    co_return fixed ? *fixed : nullptr;
}

// The presets area's card for the editor's inputs.
features::presets::PresetCard::Inputs presetCardInputs(
    const features::editor::PresetCardInputs& in) {
    // Copies the editor's inputs field by field into the type the card takes. A missing timeline
    // becomes an empty one, since the card holds a value and not a pointer. The two pickers
    // capture only `texts`, because `in` is a reference that may end with this call while the
    // pickers run later.
    return features::presets::PresetCard::Inputs{
        .draft = in.draft,
        .timeline = in.timeline ? *in.timeline : engine::Timeline{},
        .editable = in.editable,
        .inSheet = in.inSheet,
        .onOpen = in.onOpen,
        .onDraft = in.onDraft,
        .onChange = in.onChange,
        .onScenes = in.onScenes,
        .pickTarget =
            [texts = in.texts](QWidget* context, std::optional<int64_t> current) {
                return features::editor::pickTarget(context, texts, current);
            },
        .pickTargetFix =
            [texts = in.texts](QWidget* context, JsonPtr definition, engine::Timeline timeline,
                               engine::TargetCheck check) {
                return pickFix(context, texts, std::move(definition), std::move(timeline),
                               std::move(check));
            },
        .texts = in.texts,
    };
}

}  // namespace

// Makes a new list at each call and builds no widget yet: the factories run when a screen asks for
// its part. The areas' screens know only the provider and the function type, so the concrete
// widget classes are named here and not there.
std::vector<platform::Override> screenSheetBindings() {
    return {
        features::editor::presetCardPartsProvider.overrideWithValue(
            features::editor::PresetCardParts{
                .factory = [](const features::editor::PresetCardInputs& in) -> QWidget* {
                    // The card gets its own copy of the inputs, so `in` needs to live only for
                    // this call.
                    return new features::presets::PresetCard(presetCardInputs(in));
                },
                .update =
                    [](QWidget* shown, const features::editor::PresetCardInputs& in) {
                        // Null or a widget of another class fails the cast and is left alone. Only
                        // the draft, the timeline and the editable flag are refreshed; the
                        // callbacks and texts stay those the card was made with, so a change in
                        // them needs a new card.
                        if (auto* card = qobject_cast<features::presets::PresetCard*>(shown))
                            card->update(in.draft, in.timeline ? *in.timeline : engine::Timeline{},
                                         in.editable);
                    }}),
        features::settings::desktopSettingsSectionProvider.overrideWithValue(
            features::settings::DesktopSettingsSection(
                [](platform::ProviderContainer& container,
                   const l10n::AppLocalizations&) -> QList<QWidget*> {
                    // The callback is kept by the settings widget and may run late. Through the
                    // weak container it then does nothing, where a plain pointer would dangle.
                    const platform::WeakContainer weak(container);
                    return {new desktop::DesktopSettings(container, [weak] {
                        if (platform::ProviderContainer* c = weak.get())
                            c->read(routerProvider)->push(QStringLiteral("/settings/bubble"));
                    })};
                })),
        features::settings::aboutUpdateRowProvider.overrideWithValue(
            features::settings::AboutUpdateRow(
                [](platform::ProviderContainer& container) -> QWidget* {
                    return new desktop::UpdateRow(container);
                })),
        features::presets::presetScreenSheetsProvider.overrideWith([](platform::Ref& ref) {
            // The share hook is called with a context and a preset but no container, so it has to
            // bring its own. It holds it weakly because the hook is itself a value of that
            // container and may be copied out of it and kept longer.
            const platform::WeakContainer weak(ref.container());
            features::presets::PresetScreenSheets sheets;
            sheets.share = [weak](QWidget* context, const state::StoredPreset& preset) {
                if (platform::ProviderContainer* c = weak.get())
                    features::account::showShareSheet(context, *c, preset);
            };
            return sheets;
        }),
        features::presets::presetsTabPartsProvider.overrideWithValue(
            features::presets::PresetsTabParts{
                .setupCard = [](platform::ProviderContainer& c,
                                features::common::Navigation nav) -> QWidget* {
                    // This card takes a callback for a path and not a navigation, so the
                    // navigation is wrapped. It is captured by value because the parameter ends
                    // when the factory returns.
                    return new features::onboarding::SetupCard(
                        c, [nav](const QString& to) { nav.pushTo(to); });
                },
                .continueHere = [](platform::ProviderContainer& c,
                                   features::common::Navigation nav) -> QWidget* {
                    return new features::account::ContinueHereCard(c, std::move(nav));
                },
                .nextUp = [](platform::ProviderContainer& c, features::common::Navigation nav)
                    -> QWidget* { return new features::plan::NextUpCard(c, std::move(nav)); },
                .nextUpRunning =
                    [](QWidget* shown, bool running) {
                        // As with the preset card, a widget that is not the next-up card is
                        // ignored, so the caller may pass on whatever it shows.
                        if (auto* card = qobject_cast<features::plan::NextUpCard*>(shown))
                            card->setRunning(running);
                    }}),
        features::presets::techniqueExtrasProvider.overrideWith([](platform::Ref& ref) {
            const platform::WeakContainer weak(ref.container());
            features::presets::TechniqueExtras extras;
            // The caller hands in the container here, so this one needs no weak copy. The answer
            // is read at each call and not fixed when the extras are made.
            extras.describeAvailable = [](platform::ProviderContainer& container) {
                return container.read(features::assistant::aiOnProvider);
            };
            // The container is checked first and the router read only now, when the sheet is asked
            // for. The null second argument means that the navigation is given no screen of its
            // own to answer for; the paste action below does the same.
            extras.describe = [weak](QWidget* context) {
                platform::ProviderContainer* c = weak.get();
                if (!c) return;
                const auto router = c->read(routerProvider);
                features::assistant::showDescribeSheet(
                    context, *c, features::common::routerNavigation(*router, nullptr));
            };
            extras.pasteLink = [weak](QWidget* context) {
                platform::ProviderContainer* c = weak.get();
                if (!c) return;
                const auto router = c->read(routerProvider);
                features::account::pasteLink(context, *c->read(l10n::textsProvider),
                                             features::common::routerNavigation(*router, nullptr));
            };
            return extras;
        }),
        features::plan::examCardProvider.overrideWithValue(features::plan::ExamCard(
            [](platform::ProviderContainer& c, features::common::Navigation nav) -> QWidget* {
                return new features::exams::ExamPlanCard(c, std::move(nav));
            })),
        features::common::ageGateProvider.overrideWithValue(
            features::common::AgeGate(&features::account::ensureAgeBand)),
        // The share sheet publishes a preset through the people area's row.
        features::account::publishRowProvider.overrideWithValue(
            [](platform::ProviderContainer& container, const state::StoredPreset& preset)
                -> QWidget* { return new features::people::PublishRow(container, preset); }),
    };
}

QWidget* runScreenWithParts(const platform::ScreenContext& ctx) {
    return makeRunScreen(ctx.container, features::common::routerNavigation(ctx.router, nullptr));
}

// The hooks keep a pointer to the container and do not check it, so the screen has to be destroyed
// first. Startup keeps to this order: its destructor closes the root before it resets the
// container.
QWidget* makeRunScreen(platform::ProviderContainer& in, features::common::Navigation navigation) {
    platform::ProviderContainer* container = &in;
    features::run::RunScreenHooks hooks;
    // Each call makes a new follower without a parent, which the run screen has to place and then
    // feed through follow().
    hooks.checklist = [container]() -> features::run::PeriodFollower* {
        return new RunPeriodParts(*container);
    };
    hooks.roundReview = [container](QWidget* context, const engine::Period& period,
                                    const std::string& presetId, const std::string& runId) {
        // The hook is a plain function and cannot await the review, so the task is handed to
        // launch together with the widget it belongs to.
        features::common::launch(context, features::tasks::showRoundReview(
                                              context, *container, period, presetId, runId));
    };
    // The texts are read when the sheet opens, so a language changed since the screen was built is
    // picked up.
    hooks.togetherSheet = [container](QWidget* context, const run::ActiveRun& run) {
        features::rooms::showTogetherSheet(context, container->read(l10n::textsProvider), run);
    };
    hooks.ambientSheet = [container](QWidget* context) {
        features::settings::showAmbientSheet(context, *container);
    };
    // The screen offers it only where a desktop host exists.
    hooks.showBubble = [container] {
        // Only the mode is set; the hook itself opens and closes no window, and leaves that to
        // what follows the provider.
        container->read(desktop::desktopModeProvider.notifier()).set(desktop::DesktopMode::mini);
    };
    return new features::run::RunScreen(in, std::move(navigation), std::move(hooks));
}

QWidget* doneScreenWithParts(const platform::ScreenContext& ctx) {
    return makeDoneScreen(ctx.container, features::common::routerNavigation(ctx.router, nullptr),
                          ctx.match.param(QStringLiteral("id")).toStdString());
}

QWidget* makeDoneScreen(platform::ProviderContainer& in, features::common::Navigation navigation,
                        const std::string& sessionId) {
    platform::ProviderContainer* container = &in;
    features::run::DoneScreenHooks hooks;
    hooks.recapSheet = [container](QWidget* context, const features::run::SessionSummary& summary) {
        features::history::showRecapSheet(context, *container, summary);
    };
    // `sessionId` here is the hook's own parameter and hides the outer one, which is not captured.
    // The done screen therefore decides which session and preset the tasks are for.
    hooks.tasks = [container](const std::string& sessionId, const std::string& presetId) {
        return sessionTasksPart(*container, sessionId, presetId);
    };
    return new features::run::DoneScreen(in, std::move(navigation), sessionId, std::move(hooks));
}

// The history area's function takes the whole route context, so no navigation is made and no id is
// read here. The hooks capture the address of the container and not `ctx`, which is only a
// reference for the length of this call.
QWidget* sessionScreenWithParts(const platform::ScreenContext& ctx) {
    platform::ProviderContainer* container = &ctx.container;
    features::history::SessionScreenHooks hooks;
    hooks.recapSheet = [container](QWidget* context, const features::run::SessionSummary& summary) {
        features::history::showRecapSheet(context, *container, summary);
    };
    hooks.tasks = [container](const std::string& sessionId, const std::string& presetId) {
        return sessionTasksPart(*container, sessionId, presetId);
    };
    return features::history::sessionScreen(ctx, std::move(hooks));
}

QWidget* presetScreenWithParts(const platform::ScreenContext& ctx) {
    // The navigation learns the screen once it exists (it answers whether it is on top).
    auto screen = std::make_shared<QPointer<QWidget>>();
    // The navigation must exist before the page, yet has to know it, so both sides share one
    // QPointer. It is null while the page is being built, so nothing in the constructor may count
    // on it; it holds the page from the assignment below on, and turns null again by itself when
    // the page is deleted.
    QWidget* page =
        makePresetScreen(ctx.container, features::common::routerNavigation(ctx.router, screen),
                         ctx.match.param(QStringLiteral("id")).toStdString());
    *screen = page;
    return page;
}

QWidget* makePresetScreen(platform::ProviderContainer& in, features::common::Navigation navigation,
                          const std::string& presetId) {
    platform::ProviderContainer* container = &in;
    features::presets::PresetScreenParts parts;
    // The preset screen supplies `openTasks`, so it decides what opening the tasks does; the
    // widget only receives the callback.
    parts.tasks = [container](const state::StoredPreset& preset, std::function<void()> openTasks) {
        return new features::tasks::PresetTasks(*container, preset, std::move(openTasks));
    };
    return new features::presets::PresetScreen(in, std::move(navigation), presetId,
                                               std::move(parts));
}

}  // namespace quill::app
