#include "app/schedule_service.h"

namespace quill::app {

namespace {

// Until the planning area's schedule actions are in the build, schedules plan
// nothing and a schedule tap opens nothing.
class NoScheduleService final : public ScheduleService {
public:
    QCoro::Task<bool> catchUp() override { co_return false; }
    QCoro::Task<> replan() override { co_return; }
    QCoro::Task<std::optional<ReadyTap>> handleTap(std::string,
                                                   std::optional<std::string>) override {
        co_return std::nullopt;
    }
};

}  // namespace

const platform::Provider<std::shared_ptr<ScheduleService>> scheduleServiceProvider{
    [](platform::Ref&) -> std::shared_ptr<ScheduleService> {
        return std::make_shared<NoScheduleService>();
    },
    {.name = "scheduleServiceProvider"}};

}  // namespace quill::app
