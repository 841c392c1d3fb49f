#pragma once

#include "engine/types.h"

#include <QWidget>

#include <optional>
#include <string>

namespace quill::features::run {

// A view on the run screen that follows the running session's current period (the
// run checklist). `follow` is called on every tick; a follower does work only when
// the session, the preset or the period changed. UI thread only.
class PeriodFollower : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void follow(const std::string& runId, const std::optional<std::string>& presetId,
                        const engine::Period& period) = 0;
};

}  // namespace quill::features::run
