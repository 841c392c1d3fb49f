#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>

namespace quill::state {

// Runs asynchronous sequences one after another: each caller takes a turn, awaits
// the turn's `ready` future (which completes when the turn before it has ended),
// does its work, and ends its turn by dropping the Turn, also when the work
// throws. UI thread only.
class SerialQueue {
public:
    // One place in the queue. Move-only; ending it (destruction) lets the next
    // turn begin.
    class Turn {
    public:
        Turn(QFuture<void> ready, std::shared_ptr<QPromise<void>> done)
            : ready(std::move(ready)), m_done(std::move(done)) {}
        Turn(Turn&&) noexcept = default;
        Turn& operator=(Turn&&) noexcept = default;
        ~Turn() {
            if (m_done) {
                m_done->finish();
            }
        }

        // Completes when every earlier turn has ended.
        QFuture<void> ready;

    private:
        std::shared_ptr<QPromise<void>> m_done;
    };

    // Takes the next place in the queue.
    Turn enter() {
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        QFuture<void> ready = m_last;
        m_last = done->future();
        return Turn(std::move(ready), std::move(done));
    }

private:
    QFuture<void> m_last = makeFinished();

    static QFuture<void> makeFinished() {
        QPromise<void> promise;
        promise.start();
        promise.finish();
        return promise.future();
    }
};

}  // namespace quill::state
