#pragma once

#include "data/db.h"
#include "engine/json.h"
#include "platform/state.h"
#include "run/followers.h"
#include "state/core_providers.h"
#include "state/serial_queue.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Anonymous daily usage counts: a few events counted per local day in the settings
// table, sent for the last seven days at most once a day, with no account, token or
// device id.
namespace quill::cloud {

// The counting key of an event at `clock` seconds: the local day (the time rounded
// to the millisecond), "|", the name, "|", the detail or nothing.
std::string countingKey(double clock, const std::string& name,
                        const std::optional<std::string>& detail);

// Records, sends and forgets the counts. record, flush and forget run one after
// another in call order on one queue, so read-modify-write of the pending counts
// never interleaves; a failed step fails only its own caller. A call that waits
// goes on only while this object lives and counting is on (`enabled` is asked
// again after each wait of record and flush), so a call left running past this
// object, or past what `enabled` reads, stops without touching either. UI thread
// only.
class UsageCounts final : public run::UsageCounts {
public:
    // Posts a body to "/analytics" without authorisation.
    using Send = std::function<QCoro::Task<>(Json body)>;

    UsageCounts(std::shared_ptr<data::AppDatabase> db, std::function<bool()> enabled,
                state::ClockFn clock, Send send, std::string platform = "linux");
    ~UsageCounts() override;
    UsageCounts(const UsageCounts&) = delete;
    UsageCounts& operator=(const UsageCounts&) = delete;

    using run::UsageCounts::record;
    // Adds 1 to the count of the event today; nothing while counting is off. Fails
    // only when the settings cannot be read or written.
    QCoro::Task<> record(std::string name, std::optional<std::string> detail) override;
    // Sends the counts of the last 7 days when a day has passed since the last send;
    // true when they were sent. Never fails. A first failed send keeps the counts
    // for the next start; a second one in a row gives them up.
    QCoro::Task<bool> flush() override;
    // Drops the waiting counts; the time of the last send stays.
    QCoro::Task<> forget() override;

private:
    QCoro::Task<bool> flushNow();
    // Whether a call that waited may go on: this object still lives (`alive`, taken
    // before the wait) and counting is still on.
    bool goesOn(const std::weak_ptr<int>& alive) const;

    std::shared_ptr<data::AppDatabase> m_db;
    std::function<bool()> m_enabled;
    state::ClockFn m_clock;
    Send m_send;
    std::string m_platform;
    state::SerialQueue m_chain;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The program's usage counts over the API client, the database, the settings and
// the clock; start-up binds it over run::usageCountsProvider (usageCountsBinding).
platform::Override usageCountsBinding();

}  // namespace quill::cloud
