#include "app/screen_hooks.h"

#include "features/common/screen_actions.h"
#include "features/run/done_screen.h"
#include "features/run/run_screen.h"
#include "features/settings/ambient_sheet.h"
#include "features/tasks/round_review.h"
#include "features/tasks/run_tasks.h"

#include <QVBoxLayout>

namespace quill::app {

namespace {

// The session's tasks under a done or session screen: the count fact, then the list.
QWidget* sessionTasksPart(platform::ProviderContainer& container, const std::string& sessionId,
                          const std::string& presetId) {
    auto* part = new QWidget();
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new features::tasks::SessionTasksFact(container, sessionId, presetId));
    column->addWidget(new features::tasks::SessionTasks(container, sessionId, presetId));
    return part;
}

}  // namespace

QWidget* runScreenWithParts(const platform::ScreenContext& ctx) {
    platform::ProviderContainer* container = &ctx.container;
    features::RunScreenHooks hooks;
    hooks.checklist = [container]() -> features::PeriodFollower* {
        return new features::tasks::RunTasks(*container);
    };
    hooks.roundReview = [container](QWidget* context, const engine::Period& period,
                                    const std::string& presetId, const std::string& runId) {
        features::launch(context,
                         features::tasks::showRoundReview(context, *container, period, presetId, runId));
    };
    hooks.ambientSheet = [container](QWidget* context) {
        features::settings::showAmbientSheet(context, *container);
    };
    return new features::RunScreen(ctx.container, features::routerNavigation(ctx.router, nullptr),
                                   std::move(hooks));
}

QWidget* doneScreenWithParts(const platform::ScreenContext& ctx) {
    platform::ProviderContainer* container = &ctx.container;
    features::DoneScreenHooks hooks;
    hooks.tasks = [container](const std::string& sessionId, const std::string& presetId) {
        return sessionTasksPart(*container, sessionId, presetId);
    };
    return new features::DoneScreen(ctx.container, features::routerNavigation(ctx.router, nullptr),
                                    ctx.match.param(QStringLiteral("id")).toStdString(),
                                    std::move(hooks));
}

}  // namespace quill::app
