#pragma once

#include "platform/state.h"
#include "run/active_run.h"
#include "run/followers.h"

#include <QCoroTask>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The focus windows in which program blocking applies, the do-nothing blocker,
// and the phone maker's auto-start page. UI thread unless a function says
// otherwise.
namespace quill::surfaces {

// A stretch of epoch seconds (from < to) in which blocking applies.
using FocusWindow = std::pair<double, double>;

// The focus windows of `run` from `now` on: the nudge windows without their
// labels. Any thread that may read the current catalogue (the UI thread).
std::vector<FocusWindow> focusWindows(const run::ActiveRun* run, double now);

// The blocker that blocks nothing: it works out the focus windows like every
// blocker, keeps no plan, offers no programs and says it cannot block.
class NoAppBlocker final : public run::AppBlocker {
public:
    QCoro::Task<> follow(run::RunPtr run, std::vector<std::string> apps, double now) override;
    QCoro::Task<std::vector<run::BlockableApp>> apps() override;
    QCoro::Task<std::vector<run::BlockAccess>> missing() override;
    // Records the request and drops the right from the missing ones.
    QCoro::Task<> request(run::BlockAccess access) override;
    bool canBlock() const override { return m_canBlock; }
    // The rights requested so far, in order.
    const std::vector<run::BlockAccess>& requested() const { return m_requested; }

private:
    bool m_canBlock = false;
    std::vector<run::BlockableApp> m_apps;
    std::vector<run::BlockAccess> m_missing;
    std::vector<run::BlockAccess> m_requested;
};

// Opening the phone maker's own page for letting the app start by itself.
class PhoneMaker {
public:
    virtual ~PhoneMaker() = default;
    // True when the page could be opened.
    virtual QCoro::Task<bool> openAutoStart() const = 0;
};

// The phone maker of every device here: there is no such page.
class NoPhoneMaker final : public PhoneMaker {
public:
    QCoro::Task<bool> openAutoStart() const override { co_return false; }
};

// The phone maker service; a NoPhoneMaker, which start-up binds as well.
inline const platform::Provider<std::shared_ptr<const PhoneMaker>> phoneMakerProvider{
    [](platform::Ref&) -> std::shared_ptr<const PhoneMaker> {
        return std::make_shared<const NoPhoneMaker>();
    },
    {.name = "phoneMakerProvider"}};

}  // namespace quill::surfaces
