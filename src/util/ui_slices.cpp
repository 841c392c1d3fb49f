#include "util/ui_slices.h"

#include <QCoroTimer>
#include <QTimer>

namespace quill::util {

UiSlices::UiSlices(std::chrono::milliseconds slice)
    : m_sliceNs(std::chrono::duration_cast<std::chrono::nanoseconds>(slice).count()) {
    m_since.start();
}

bool UiSlices::due() const {
    return m_since.nsecsElapsed() >= m_sliceNs;
}

QCoro::Task<> UiSlices::turn() {
    // A zero timer fires after what is already queued, so input and paints that
    // waited on this work run first.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    m_since.restart();
}

}  // namespace quill::util
