#pragma once

#include "state/serial_queue.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace quill::run {

// A serial queue in which a newer call supersedes the older ones: the tasks run
// one after another in call order, a task whose turn comes after a newer call was
// made does not run at all, and a running task can ask `superseded()` to stop
// early. A failing task does not block the next one; its caller still gets the
// error. UI thread only.
class LatestOnly {
public:
    using Superseded = std::function<bool()>;
    using Work = std::function<QCoro::Task<>(Superseded superseded)>;

    LatestOnly();
    // Queues `work`; completes when it ran, was skipped or failed (rethrowing).
    QCoro::Task<> run(Work work);

private:
    struct State {
        state::SerialQueue queue;
        int generation = 0;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace quill::run
