/*
 * Takes a session from the request to the run screen as one coroutine that waits at up to two
 * sheets and at the controller's start. Other UI work can run during those waits, so the calling
 * screen may be destroyed before the flow resumes; it is therefore followed through a QPointer.
 * Parameter values replace the document before it is started, and a refusal at either sheet
 * returns before anything is changed.
 */
#include "features/run/start_session.h"

#include "engine/params.h"
#include "features/run/run_with_sheet.h"
#include "l10n/texts_entry.h"
#include "platform/state.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "ui/buttons.h"
#include "ui/layout_builder.h"
#include "ui/sheet.h"

#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace quill::features::run {

StillRunningSheet::StillRunningSheet(const l10n::AppLocalizations& texts,
                                     const QString& runningName, const QString& newName,
                                     std::function<void(bool)> answer, QWidget* parent)
    : QWidget(parent) {
    // Both buttons hold their own copy of `answer`, so it stays usable after the constructor
    // returns.
    auto* column = ui::columnLayout(this, 12);
    column->addWidget(new ui::SheetTitle(texts.commonStillRunning(runningName),
                                         texts.commonStillRunningSubtitle()));
    auto* yes = new ui::PrimaryButton(
        texts.commonEndAndStart(newName), [answer] { answer(true); }, ui::FocusIcons::play);
    auto* no = new ui::QuietButton(texts.commonKeepRunning(), [answer] { answer(false); });
    no->setExpand(true);
    column->addWidget(yes);
    column->addWidget(no);
}

QCoro::Task<bool> askEndRunning(QWidget* context,
                                std::shared_ptr<const l10n::AppLocalizations> texts,
                                QString runningName, QString newName) {
    // A named builder: a temporary inside the awaited call is not safe with this
    // compiler's coroutines.
    ui::SheetBuilder builder = [texts, runningName,
                                newName](const ui::SheetHandle& handle) -> QWidget* {
        // The catalogue is captured as a shared pointer, so it is still alive when the sheet is
        // built, whenever that happens.
        return new StillRunningSheet(*texts, runningName, newName,
                                     [handle](bool yes) { handle.close(yes); });
    };
    const std::optional<bool> answer =
        co_await ui::awaitFocusSheet<bool>(context, std::move(builder));
    // An empty answer counts as false, so a sheet closed without a choice leaves the running
    // session alone.
    co_return answer.value_or(false);
}

QCoro::Task<> startSession(QWidget* context, platform::ProviderContainer& container,
                           common::Navigation navigation, Json definition, std::string name,
                           std::optional<std::string> presetId, std::optional<double> startedAt) {
    // Finiteness comes first because NaN compares false with everything and would pass the limit
    // below. The exception is held by the task and reaches whoever awaits it.
    if (startedAt && !std::isfinite(*startedAt))
        throw std::invalid_argument("a session cannot start at a time that is not finite");
    // There is no lower limit, so a past time passes; a time exactly at the limit passes too.
    if (startedAt && *startedAt > container.read(state::clockProvider)() + kLatestStartAhead)
        throw std::invalid_argument("a session cannot start more than a year from now");
    QPointer<QWidget> screen(context);
    const QString shownName = QString::fromStdString(name);
    // The sheets speak the language on screen.
    const auto texts = container.read(l10n::textsProvider);

    // 1. Parameter values first: cancelling them never asks about a running session.
    if (!engine::paramsOf(definition).empty()) {
        const std::optional<JsonPtr> resolved =
            co_await askKnobs(context, texts, shownName, definition);
        if (!resolved || !screen) co_return;
        definition = **resolved;
    }

    // 2. A running session is ended only when the user says so.
    if (const quill::run::RunPtr running = container.read(quill::run::runProvider)) {
        // The screen is not checked after this wait: on a yes the session starts even if the
        // screen has gone, and only the final push is left out.
        const bool endIt = co_await askEndRunning(
            screen, texts, QString::fromStdString(running->name()), shownName);
        if (!endIt) co_return;
    }

    // 3. The start itself (it ends a running session first).
    quill::run::RunController& controller = container.read(quill::run::runProvider.notifier());
    co_await controller.start(std::move(name), makeJson(std::move(definition)), std::move(presetId),
                              startedAt);

    // 4. The run screen, on top of the screen that started it.
    if (screen) navigation.pushTo(QStringLiteral("/run"));
}

}  // namespace quill::features::run
