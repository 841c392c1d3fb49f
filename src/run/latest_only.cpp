#include "run/latest_only.h"

#include <QCoroFuture>

namespace quill::run {

LatestOnly::LatestOnly() : m_state(std::make_shared<State>()) {}

QCoro::Task<> LatestOnly::run(Work work) {
    std::shared_ptr<State> state = m_state;
    const int mine = ++state->generation;
    state::SerialQueue::Turn turn = state->queue.enter();
    if (!turn.ready.isFinished()) co_await turn.ready;
    if (state->generation != mine) co_return;
    std::weak_ptr<State> weak = state;
    // Named rather than temporary: GCC 12 may destroy the temporaries of an
    // awaited expression twice.
    Superseded superseded = [weak, mine] {
        auto s = weak.lock();
        return !s || s->generation != mine;
    };
    QCoro::Task<> task = work(std::move(superseded));
    co_await std::move(task);
}

}  // namespace quill::run
