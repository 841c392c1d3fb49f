#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace quill::testsupport {

// Turns the event loop of the calling thread one pass at a time until `done`
// holds; false when `limitMs` of real time pass first (a guard against a hang,
// not a wait the test relies on). `done` is asked after every single pass, so a
// test that looks a turn too early fails every time, not only on a loaded
// machine: a part added to a shown page shows on the turn after, and so do the
// answers of the workers.
inline bool turnUntil(const std::function<bool()>& done, int limitMs) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        auto* dispatcher = QThread::currentThread()->eventDispatcher();
        const bool worked = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        if (!dispatcher) QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Nothing to do: let the workers on rather than spin hot.
        if (!worked) QThread::usleep(200);
    }
    return true;
}

}  // namespace quill::testsupport
