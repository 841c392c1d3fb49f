/*
 * Runs whichever gate the container currently offers.
 */
#include "features/common/age_gate.h"

namespace quill::features::common {

QCoro::Task<bool> passAgeGate(QPointer<QWidget> context, platform::ProviderContainer& container) {
    // A copy held in the coroutine frame, so the callable stays alive while its task is awaited.
    const AgeGate gate = container.read(ageGateProvider);
    if (!gate) co_return false;
    const bool allowed = co_await gate(std::move(context), container);
    co_return allowed;
}

}  // namespace quill::features::common
