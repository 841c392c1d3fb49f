/*
 * Timers that fire only inside advance(), on a clock the test moves by hand. Arming a timer stores
 * an entry with its absolute due time and queues its id; advance() takes ids from the front of the
 * queue, sets the clock to each due time and runs the callback. The handle's backend shares this
 * state through a weak pointer, so it can outlive the service and then does nothing. Between
 * steps, each armed timer has one entry and one place in the queue.
 */
#include "platform/fake_timers.h"

#include <QtGlobal>

#include <algorithm>

namespace quill::platform {

struct FakeTimers::State {
    struct Entry {
        double due;
        double period;  // 0 for a one-shot timer
        std::function<void()> callback;
    };
    // Keyed by (due time, arming order) so that equal due times fire in arming order.
    std::map<std::pair<double, std::uint64_t>, std::uint64_t> queue;
    std::map<std::uint64_t, Entry> entries;
    std::uint64_t nextId = 1;
    std::uint64_t nextOrder = 1;
    FakeClock* clock = nullptr;  // the service's; it outlives the service

    void schedule(std::uint64_t id) {
        queue.emplace(std::pair{entries.at(id).due, nextOrder++}, id);
    }
    // Searches the queue by id because its key includes an arming order the entry does not keep.
    // An unknown id is ignored, as after a one-shot has fired.
    void remove(std::uint64_t id) {
        auto it = entries.find(id);
        if (it == entries.end()) return;
        for (auto q = queue.begin(); q != queue.end(); ++q) {
            if (q->second == id) {
                queue.erase(q);
                break;
            }
        }
        entries.erase(it);
    }
};

namespace {

class FakeBackend final : public detail::TimerBackend {
public:
    FakeBackend(std::weak_ptr<FakeTimers::State> state, std::uint64_t id,
                FakeTimers::State::Entry armed)
        : m_state(std::move(state)), m_id(id), m_armed(std::move(armed)) {}
    ~FakeBackend() override {
        if (auto state = m_state.lock()) state->remove(m_id);
    }
    bool active() const override {
        auto state = m_state.lock();
        return state && state->entries.count(m_id) != 0;
    }
    // Works on a fired one-shot too, since the backend keeps its own copy of the callback.
    // Rearming takes a new order number, so the timer goes behind others due at the same moment.
    void restart() override {
        auto state = m_state.lock();
        if (!state) return;
        state->remove(m_id);
        FakeTimers::State::Entry entry = m_armed;
        entry.due = state->clock->nowSeconds() + m_armed.due;
        state->entries.emplace(m_id, std::move(entry));
        state->schedule(m_id);
    }
    // The new delay replaces the old one for later restarts too, and becomes the period of a
    // periodic timer.
    void restartIn(double seconds) override {
        Q_ASSERT(m_armed.period == 0 || seconds > 0);
        m_armed.due = std::max(0.0, seconds);
        if (m_armed.period > 0) m_armed.period = m_armed.due;
        restart();
    }

private:
    std::weak_ptr<FakeTimers::State> m_state;
    std::uint64_t m_id;
    FakeTimers::State::Entry m_armed;  // `due` holds the delay from arming
};

}  // namespace

FakeTimers::FakeTimers(FakeClock& clock) : m_clock(clock), m_state(std::make_shared<State>()) {
    m_state->clock = &clock;
}

FakeTimers::~FakeTimers() = default;

Timer FakeTimers::singleShot(double seconds, std::function<void()> callback) {
    const auto id = m_state->nextId++;
    // Here `due` is the delay; the entry below gets the absolute time. With the clock at 5, a
    // delay of 2 gives 2 here and 7 there.
    State::Entry armed{std::max(0.0, seconds), 0, std::move(callback)};
    m_state->entries.emplace(id, State::Entry{m_clock.nowSeconds() + armed.due, 0, armed.callback});
    m_state->schedule(id);
    return Timer(std::make_unique<FakeBackend>(m_state, id, std::move(armed)));
}

Timer FakeTimers::periodic(double seconds, std::function<void()> callback) {
    // A period of 0 would fall due again at the same moment, and advance() would never get past
    // it.
    Q_ASSERT(seconds > 0);
    const auto id = m_state->nextId++;
    State::Entry armed{seconds, seconds, std::move(callback)};
    m_state->entries.emplace(id,
                             State::Entry{m_clock.nowSeconds() + seconds, seconds, armed.callback});
    m_state->schedule(id);
    return Timer(std::make_unique<FakeBackend>(m_state, id, std::move(armed)));
}

void FakeTimers::advance(double seconds) {
    const double target = m_clock.nowSeconds() + std::max(0.0, seconds);
    // Keep the state alive even if a callback destroys this service.
    auto state = m_state;
    // The front is read afresh each round, so a timer armed by a callback still fires in this call
    // if due by the target.
    while (!state->queue.empty()) {
        auto first = state->queue.begin();
        if (first->first.first > target) break;
        const auto id = first->second;
        state->queue.erase(first);
        auto& entry = state->entries.at(id);
        m_clock.set(std::max(m_clock.nowSeconds(), entry.due));
        // Copied, because the entry may be erased before or during the call.
        auto callback = entry.callback;
        if (entry.period > 0) {
            // Counts from the due time, not from the target: a period of 3 armed at 0 and advanced
            // by 10 fires at 3, 6 and 9, and is next due at 12.
            entry.due += entry.period;
            state->schedule(id);
        } else {
            // A fired one-shot timer is no longer armed; its handle finds nothing to remove.
            state->entries.erase(id);
        }
        callback();
    }
    m_clock.set(std::max(m_clock.nowSeconds(), target));
}

int FakeTimers::pending() const {
    return static_cast<int>(m_state->entries.size());
}

// Relative to the clock: due at 12 with the clock at 10 gives 2. With nothing armed it gives -1.
double FakeTimers::nextDue() const {
    if (m_state->queue.empty()) return -1;
    return m_state->queue.begin()->first.first - m_clock.nowSeconds();
}

}  // namespace quill::platform
