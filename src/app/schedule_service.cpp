#include "app/schedule_service.h"

#include "platform/weak_container.h"
#include "schedule/schedule_actions.h"

#include <variant>

namespace quill::app {

namespace {

// The planning area's schedule actions, read from the container at each call. The
// service may be held past its container (by a re-plan left running): a call then
// does nothing.
class ScheduleActionsService final : public ScheduleService {
public:
    explicit ScheduleActionsService(platform::ProviderContainer& container)
        : m_container(container) {}

    // Each call keeps its own copy of the actions in a named local: GCC 12
    // mishandles temporaries inside co_await.
    QCoro::Task<bool> catchUp() override {
        platform::ProviderContainer* container = m_container.get();
        if (!container) co_return false;
        const schedule::ScheduleActions actions =
            container->read(schedule::scheduleActionsProvider);
        co_return co_await actions.catchUp();
    }
    QCoro::Task<> replan() override {
        platform::ProviderContainer* container = m_container.get();
        if (!container) co_return;
        const schedule::ScheduleActions actions =
            container->read(schedule::scheduleActionsProvider);
        co_await actions.replan();
    }
    QCoro::Task<std::optional<ReadyTap>> handleTap(std::string payload,
                                                   std::optional<std::string> action) override {
        platform::ProviderContainer* container = m_container.get();
        if (!container) co_return std::nullopt;
        const schedule::ScheduleActions actions =
            container->read(schedule::scheduleActionsProvider);
        const auto answer = co_await actions.handleTap(std::move(payload), std::move(action));
        if (!answer) co_return std::nullopt;
        if (const auto* ready = std::get_if<schedule::ReadyCheck>(&*answer)) {
            co_return ReadyTap{ready->scheduleId, ready->presetId, ready->at};
        }
        co_return std::nullopt;
    }

private:
    platform::WeakContainer m_container;
};

}  // namespace

const platform::Provider<std::shared_ptr<ScheduleService>> scheduleServiceProvider{
    [](platform::Ref& ref) -> std::shared_ptr<ScheduleService> {
        return std::make_shared<ScheduleActionsService>(ref.container());
    },
    {.name = "scheduleServiceProvider"}};

}  // namespace quill::app
