#pragma once

#include "engine/json.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "run/start_ahead.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quill::platform {
class ProviderContainer;
}

// The one road by which a screen starts a preset as a session:
//
//   launch(this, startSession(this, container, navigation, document, name, presetId));
//
// 1. When the document declares parameters, the run-with sheet asks for their values
//    (dismissing it, or the screen going away meanwhile, ends the flow).
// 2. When a session is running, the still-running sheet asks whether to end it; only
//    "End it and start" goes on.
// 3. RunController::start runs the (resolved) document.
// 4. When the screen still exists, "/run" is pushed on top of it.
//
// The flow catches nothing: an error of the start (a SeqError from a document that
// does not expand, a storage failure) reaches the caller's task, no run screen is
// pushed, and what start had already done stays done. Callers run it through
// `launch` (screen_actions.h), which shows that error. UI thread only.
namespace quill::features::run {

using quill::run::kLatestStartAhead;

// `startedAt` (epoch seconds) is given only to share a clock with others (rooms,
// together links); a value that is not finite, or later than kLatestStartAhead
// from now, is refused with std::invalid_argument before anything is asked or
// changed.
QCoro::Task<> startSession(QWidget* context, platform::ProviderContainer& container,
                           common::Navigation navigation, Json definition, std::string name,
                           std::optional<std::string> presetId = std::nullopt,
                           std::optional<double> startedAt = std::nullopt);

// The still-running question's content: title and caption, "End it and start
// {name}" (answers true) and "Keep the running session" (answers false).
class StillRunningSheet : public QWidget {
    Q_OBJECT
public:
    StillRunningSheet(const l10n::AppLocalizations& texts, const QString& runningName,
                      const QString& newName, std::function<void(bool)> answer,
                      QWidget* parent = nullptr);
};

// Opens the still-running sheet; true only for "End it and start".
QCoro::Task<bool> askEndRunning(QWidget* context,
                                std::shared_ptr<const l10n::AppLocalizations> texts,
                                QString runningName, QString newName);

}  // namespace quill::features::run
