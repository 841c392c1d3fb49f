#pragma once

#include "platform/state.h"
#include "run/active_run.h"
#include "run/followers.h"

#include <QCoroTask>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The program blocker's full interface as the settings screens use it, the focus
// windows in which blocking applies, the do-nothing blocker, and the phone
// maker's auto-start page. UI thread unless a function says otherwise.
namespace quill::surfaces {

// A program the user can choose to block: its identifier as stored in the
// blocked programs setting (here the lower-case executable file name) and the
// name shown for it.
struct BlockableApp {
    std::string id;
    std::string label;
    bool operator==(const BlockableApp&) const = default;
};

// The rights that blocking may need, in this order.
enum class BlockAccess { usage, overlay };

// "BlockAccess." followed by the value's name.
std::string toString(BlockAccess access);

// A stretch of epoch seconds (from < to) in which blocking applies.
using FocusWindow = std::pair<double, double>;

// The focus windows of `run` from `now` on: the nudge windows without their
// labels. Any thread that may read the current catalogue (the UI thread).
std::vector<FocusWindow> focusWindows(const run::ActiveRun* run, double now);

// The blocker with what the settings screens need besides following the run.
class AppBlocker : public run::AppBlocker {
public:
    // The programs the user can pick from.
    virtual QCoro::Task<std::vector<BlockableApp>> apps() = 0;
    // The rights that blocking needs and does not have.
    virtual QCoro::Task<std::vector<BlockAccess>> missing() = 0;
    // Asks the user or the system for one right.
    virtual QCoro::Task<> request(BlockAccess access) = 0;
    // Whether this device can block programs at all.
    virtual bool canBlock() const = 0;
};

// The blocker that blocks nothing: it works out the focus windows like every
// blocker, keeps no plan, offers no programs and says it cannot block.
class NoAppBlocker final : public AppBlocker {
public:
    QCoro::Task<> follow(run::RunPtr run, std::vector<std::string> apps, double now) override;
    QCoro::Task<std::vector<BlockableApp>> apps() override;
    QCoro::Task<std::vector<BlockAccess>> missing() override;
    // Records the request and drops the right from the missing ones.
    QCoro::Task<> request(BlockAccess access) override;
    bool canBlock() const override { return m_canBlock; }
    // The rights requested so far, in order.
    const std::vector<BlockAccess>& requested() const { return m_requested; }

private:
    bool m_canBlock = false;
    std::vector<BlockableApp> m_apps;
    std::vector<BlockAccess> m_missing;
    std::vector<BlockAccess> m_requested;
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
