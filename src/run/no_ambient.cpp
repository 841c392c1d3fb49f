/*
 * Follows nothing: a call clears m_last and completes without waiting.
 */
#include "run/ambient.h"

namespace quill::run {

QCoro::Task<> NoAmbient::follow(RunPtr, double) {
    m_last = std::nullopt;
    co_return;
}

}  // namespace quill::run
