#include "run/keep_awake.h"

#include "platform/screen_saver_inhibitor.h"

namespace quill::run {
namespace {

class ScreenSaverKeepAwake final : public KeepAwake {
public:
    void set(bool on) override { m_inhibitor.set(on); }

private:
    platform::ScreenSaverInhibitor m_inhibitor;
};

}  // namespace

const platform::Provider<std::shared_ptr<KeepAwake>> keepAwakeProvider{
    [](platform::Ref&) -> std::shared_ptr<KeepAwake> {
        if (platform::ScreenSaverInhibitor::available())
            return std::make_shared<ScreenSaverKeepAwake>();
        return std::make_shared<NoKeepAwake>();
    },
    {.name = "keepAwakeProvider"}};

}  // namespace quill::run
