/*
 * Tallies named events per day in one JSON setting and sends the tally at most once a day. record,
 * flush and forget each take a turn in m_chain before they read or write, so one does not
 * overwrite another's change. Each wait may outlast the object or the user's consent, so both are
 * checked again before work goes on. A first failed send keeps the counts for another try; a
 * second one in a row drops them.
 */
#include "cloud/usage_counts.h"

#include "cloud/api.h"
#include "cloud/endpoints.h"
#include "cloud/wire.h"
#include "platform/weak_container.h"
#include "state/app_settings.h"
#include "state/settings_notifier.h"

#include <QDateTime>

#include <cmath>
#include <vector>

namespace quill::cloud {

namespace {

constexpr const char* kPending = "usageCounts.pending";
constexpr const char* kSentAt = "usageCounts.sentAt";
constexpr const char* kFailed = "usageCounts.failed";
constexpr const char* kVersion = "0.1.0";
constexpr double kDay = 86400;
constexpr double kWeek = 7 * kDay;

// The day is the local calendar day. Year, month and day with leading zeros sort as text in date
// order, which flushNow relies on when it compares days as strings.
std::string dayOf(double clock) {
    const auto ms = static_cast<qint64>(std::llround(clock * 1000));
    return QDateTime::fromMSecsSinceEpoch(ms)
        .date()
        .toString(QStringLiteral("yyyy-MM-dd"))
        .toStdString();
}

// The pending counts; anything unreadable is empty.
Json pendingOf(const data::SettingsMap& settings) {
    const auto it = settings.find(kPending);
    if (it == settings.end()) return Json::object();
    // The last argument turns exceptions off, so bad text gives a discarded value, tested on the
    // next line.
    Json pending = Json::parse(it->second, nullptr, false);
    if (pending.is_discarded() || !pending.is_object()) return Json::object();
    return pending;
}

// A whole number from a setting's text, or `fallback`.
std::optional<double> numberOf(const data::SettingsMap& settings, const char* key) {
    const auto it = settings.find(key);
    if (it == settings.end()) return std::nullopt;
    bool ok = false;
    const double value = QString::fromStdString(it->second).toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::vector<std::string> splitKey(const std::string& key) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t bar = key.find('|', start);
        // For the last part bar is npos, and the huge length is cut to what is left. Empty parts
        // are kept: "day|name|" gives three parts, the last one empty.
        parts.push_back(key.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parts;
}

}  // namespace

std::string countingKey(double clock, const std::string& name,
                        const std::optional<std::string>& detail) {
    // A missing detail and an empty one share a key, and both are sent as null. A bar inside the
    // name or detail would give more than three parts, and flushNow skips such keys.
    return dayOf(clock) + "|" + name + "|" + detail.value_or(std::string());
}

UsageCounts::~UsageCounts() = default;

bool UsageCounts::goesOn(const std::weak_ptr<int>& alive) const {
    // The token is tested first because m_enabled is a member and goes away with the object.
    return !alive.expired() && m_enabled();
}

UsageCounts::UsageCounts(std::shared_ptr<data::AppDatabase> db, std::function<bool()> enabled,
                         state::ClockFn clock, Send send, std::string platform)
    : m_db(std::move(db)),
      m_enabled(std::move(enabled)),
      m_clock(std::move(clock)),
      m_send(std::move(send)),
      m_platform(std::move(platform)) {}

QCoro::Task<> UsageCounts::record(std::string name, std::optional<std::string> detail) {
    if (!m_enabled()) co_return;
    const std::weak_ptr<int> alive = m_alive;
    state::SerialQueue::Turn turn = m_chain.enter();
    co_await turn.ready;
    // Checked again because the wait for a turn can be long enough for counting to be switched
    // off.
    if (!goesOn(alive)) co_return;
    // This copy keeps the database alive across the waits, even if the object goes away.
    const std::shared_ptr<data::AppDatabase> db = m_db;
    const data::SettingsMap settings = co_await db->readSettings();
    if (!goesOn(alive)) co_return;
    Json pending = pendingOf(settings);
    // The clock is read after the waits, so an event counts for the day on which its turn comes.
    const std::string key = countingKey(m_clock(), name, detail);
    int64_t count = 0;
    // An entry that is not a number starts again from 0, so this event makes it 1.
    if (const auto it = pending.find(key); it != pending.end() && it->is_number())
        count = it->get<int64_t>();
    pending[key] = count + 1;
    co_await db->writeSetting(kPending, pending.dump());
}

QCoro::Task<bool> UsageCounts::flush() {
    const std::weak_ptr<int> alive = m_alive;
    state::SerialQueue::Turn turn = m_chain.enter();
    co_await turn.ready;
    if (alive.expired()) co_return false;
    try {
        // flushNow runs inside this turn and must not enter the queue itself, or it would wait for
        // its own caller.
        co_return co_await flushNow();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> UsageCounts::flushNow() {
    if (!m_enabled()) co_return false;
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<data::AppDatabase> db = m_db;
    const data::SettingsMap settings = co_await db->readSettings();
    if (!goesOn(alive)) co_return false;
    const double now = m_clock();
    // With no send recorded the last time counts as 0, so the first flush goes ahead. After a send
    // at 1000000, 1086399 is too early and 1086400 is allowed.
    if (now - numberOf(settings, kSentAt).value_or(0) < kDay) co_return false;
    const std::string cutoff = dayOf(now - kWeek);
    Json events = Json::array();
    const Json pending = pendingOf(settings);
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        const std::vector<std::string> parts = splitKey(it.key());
        // The cutoff day itself is left out: on the 8th the cutoff is the 1st, so the 2nd to the
        // 8th are sent, seven days with today.
        if (parts.size() != 3 || !(parts[0] > cutoff) || !it.value().is_number_integer()) continue;
        events.push_back(Json{{"name", parts[1]},
                              {"detail", parts[2].empty() ? Json(nullptr) : Json(parts[2])},
                              {"day", parts[0]},
                              {"count", it.value()}});
    }
    // Nothing is written here, so the next flush need not wait a day.
    if (events.empty()) co_return false;
    const Json body{{"platform", m_platform}, {"version", kVersion}, {"events", events}};
    bool sent = false;
    try {
        // A lambda coroutine reads its captures from the function object, so this copy must live
        // until the send has finished, even if the object does not.
        const Send send = m_send;
        co_await send(body);
        sent = true;
    } catch (...) {
    }
    if (!goesOn(alive)) co_return sent;
    if (!sent) {
        // The first failure stores 1 and keeps counts and send time, so the next flush may try at
        // once. The second finds 1 and falls through to the reset, which drops the counts and
        // waits a day.
        const double failed = numberOf(settings, kFailed).value_or(0);
        if (failed < 1) {
            const std::string next = std::to_string(static_cast<int64_t>(failed) + 1);
            co_await db->writeSetting(kFailed, next);
            co_return false;
        }
    }
    // Fixed notation with three decimals keeps the full time; the default format has six
    // significant digits and would shorten 1700000000 to 1.7e+09.
    data::SettingsMap done{
        {kPending, "{}"}, {kFailed, "0"}, {kSentAt, QString::number(now, 'f', 3).toStdString()}};
    co_await db->writeSettings(std::move(done));
    co_return sent;
}

QCoro::Task<> UsageCounts::forget() {
    const std::weak_ptr<int> alive = m_alive;
    state::SerialQueue::Turn turn = m_chain.enter();
    co_await turn.ready;
    // m_enabled is not asked, so the counts can be cleared while counting is off. The send time
    // stays, so the daily limit still holds.
    if (alive.expired()) co_return;
    const std::shared_ptr<data::AppDatabase> db = m_db;
    data::SettingsMap cleared{{kPending, "{}"}, {kFailed, "0"}};
    co_await db->writeSettings(std::move(cleared));
}

platform::Override usageCountsBinding() {
    return run::usageCountsProvider.overrideWith(
        [](platform::Ref& ref) -> std::shared_ptr<run::UsageCounts> {
            // Held weakly, so the stored function does not keep the container alive.
            const platform::WeakContainer weak(ref.container());
            const ApiClientPtr api = ref.read(apiProvider);
            // Once the container is gone (the program ends, a start failed) nothing
            // more is counted or sent.
            auto enabled = [weak] {
                platform::ProviderContainer* container = weak.get();
                return container && container->read(state::settingsProvider)->usageCounts;
            };
            UsageCounts::Send send = [api](Json body) -> QCoro::Task<> {
                const wire::Request request(endpoints::analytics);
                co_await request.send(*api, body);
            };
            return std::make_shared<UsageCounts>(ref.read(state::databaseProvider),
                                                 std::move(enabled), ref.read(state::clockProvider),
                                                 std::move(send));
        });
}

}  // namespace quill::cloud
