/*
 * Works out until when automatic-start offers stay quiet for a run; the follower here computes
 * that time and discards it.
 */
#include "surfaces/auto_start.h"

#include "engine/run.h"

namespace quill::surfaces {

std::optional<double> quietUntil(const run::ActiveRun* run, double now) {
    if (!run) return std::nullopt;
    const auto status = run->stateAt(now).status;
    if (status == engine::Status::done || status == engine::Status::ended) return std::nullopt;
    if (status == engine::Status::running) {
        // The first waiting or done boundary decides. Waiting first, or neither among at most 500,
        // falls through to the fallback: now 1000 gives 11800.
        for (const auto& b : engine::boundaries(run->timeline(), run->session(), 500, now)) {
            if (b.type == engine::BoundaryType::waiting) break;
            if (b.type == engine::BoundaryType::done) return b.at;
        }
    }
    return now + 10800;
}

QCoro::Task<> NoAutoStart::follow(run::RunPtr run, double now) {
    (void)quietUntil(run.get(), now);
    co_return;
}

AutoStartSync::AutoStartSync(platform::ProviderContainer& container) {
    (void)container.read(run::autoStartProvider);
}

}  // namespace quill::surfaces
