#pragma once

#include "platform/timer_service.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// A small stream type for values that keep coming (database change notifications,
// ticks, signals), and the ways to make one. A Stream is a recipe: nothing happens
// until someone listens, and each listener gets its own run of the producer (a
// StreamController's stream shares one source among all its listeners instead).
//
//     Stream<double> ticks = Stream<double>::periodic(timers, 0.25, [&] { return clock(); });
//     StreamSubscription sub = ticks.listen({.onData = [](double t) { ... }});
//
//     StreamController<int> changes;             // a source that code pushes into
//     auto sub2 = changes.stream().listen({.onData = [](int table) { ... }});
//     changes.add(3);
//
//     auto pressed = Stream<QString>::fromSignal(button, &QPushButton::clicked,
//                                                [](bool) { return QStringLiteral("clicked"); });
//
// Destroying the StreamSubscription stops delivery at once. UI thread only.
namespace quill::platform {

// A listener's lifetime on a stream. Destroying or cancelling it stops delivery.
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    StreamSubscription(StreamSubscription&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr)) {}
    StreamSubscription& operator=(StreamSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    ~StreamSubscription() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(m_cancel, nullptr)) cancel();
    }

private:
    std::function<void()> m_cancel;
};

// What a listener gives a stream: callbacks for each value, an error, and the end.
// Missing callbacks are skipped.
template <typename T>
struct StreamSink {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError = {};
    std::function<void()> onDone = {};
};

namespace detail {

// The timer chain of Stream::paced: each firing hands on a value and arms the next.
template <typename T>
class Pacer : public std::enable_shared_from_this<Pacer<T>> {
public:
    Pacer(TimerService& timers, std::function<T()> next, std::function<double(const T&)> delayAfter,
          StreamSink<T> sink)
        : m_timers(timers),
          m_next(std::move(next)),
          m_delayAfter(std::move(delayAfter)),
          m_sink(std::move(sink)) {}

    void arm(double seconds) {
        if (m_cancelled) return;
        // The one timer is armed again for each delay after the first.
        if (!m_timer.empty()) {
            m_timer.restartIn(seconds);
            return;
        }
        std::weak_ptr<Pacer> weak = this->weak_from_this();
        m_timer = m_timers.singleShot(seconds, [weak] {
            if (auto self = weak.lock()) self->fire();
        });
    }
    void cancel() {
        m_cancelled = true;
        m_timer.cancel();
    }

private:
    void fire() {
        const T value = m_next();
        if (m_sink.onData) m_sink.onData(value);
        // The listener may have cancelled while it took the value: then nothing is armed.
        arm(m_delayAfter(value));
    }

    TimerService& m_timers;
    std::function<T()> m_next;
    std::function<double(const T&)> m_delayAfter;
    StreamSink<T> m_sink;
    Timer m_timer;
    bool m_cancelled = false;
};

// Calls `map` with the longest leading part of `args` that it accepts (so that a map
// may leave out trailing signal arguments, such as Qt's private-signal tag).
template <std::size_t N, typename Map, typename Tuple>
decltype(auto) applyLeading(Map& map, Tuple& args) {
    constexpr bool fits = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<Map&, std::tuple_element_t<I, Tuple>...>;
    }
    (std::make_index_sequence<N>{});
    if constexpr (fits) {
        return [&]<std::size_t... I>(std::index_sequence<I...>)->decltype(auto) {
            return map(std::get<I>(args)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the map does not accept the signal's arguments");
        return applyLeading<N - 1>(map, args);
    }
}
}  // namespace detail

template <typename T>
class Stream {
public:
    using Start = std::function<StreamSubscription(StreamSink<T>)>;

    // A stream whose producer `start` runs for each listener and returns what stops it.
    explicit Stream(Start start) : m_start(std::move(start)) {}

    // Starts delivering to `sink`; values may arrive before this returns.
    [[nodiscard]] StreamSubscription listen(StreamSink<T> sink) const {
        return m_start(std::move(sink));
    }

    // A stream of the values of `f` applied to this stream's values. When `f` throws,
    // the listener gets that error instead of a value (and the stream goes on).
    template <typename F>
    auto map(F f) const {
        using R = std::decay_t<std::invoke_result_t<F&, const T&>>;
        return Stream<R>([start = m_start, f = std::move(f)](StreamSink<R> sink) mutable {
            auto onData = sink.onData;
            auto onError = sink.onError;
            auto forward = [onData, onError, f](const T& v) mutable {
                std::optional<R> mapped;
                try {
                    mapped.emplace(f(v));
                } catch (...) {
                    if (onError) onError(std::current_exception());
                    return;
                }
                if (onData) onData(*mapped);
            };
            return start(StreamSink<T>{std::move(forward), sink.onError, sink.onDone});
        });
    }

    // One value, then the end.
    static Stream value(T v) {
        return Stream([v = std::move(v)](StreamSink<T> sink) {
            if (sink.onData) sink.onData(v);
            if (sink.onDone) sink.onDone();
            return StreamSubscription();
        });
    }

    // A value from `next()` every `seconds`, the first one period after listening,
    // driven by `timers` (which must outlive the listeners).
    static Stream periodic(TimerService& timers, double seconds, std::function<T()> next) {
        return Stream([&timers, seconds, next = std::move(next)](StreamSink<T> sink) {
            auto timer = std::make_shared<Timer>(timers.periodic(seconds, [next, sink] {
                if (sink.onData) sink.onData(next());
            }));
            return StreamSubscription([timer] { timer->cancel(); });
        });
    }

    // A value from `next()` at the instants `delayAfter` names: the first
    // `delayAfter(next())` seconds after listening, each later one `delayAfter(value)`
    // seconds after the value before it. Driven by `timers` (which must outlive the
    // listeners).
    static Stream paced(TimerService& timers, std::function<T()> next,
                        std::function<double(const T&)> delayAfter) {
        return Stream([&timers, next = std::move(next),
                       delayAfter = std::move(delayAfter)](StreamSink<T> sink) {
            auto pacer = std::make_shared<detail::Pacer<T>>(timers, next, delayAfter, sink);
            pacer->arm(delayAfter(next()));
            return StreamSubscription([pacer] { pacer->cancel(); });
        });
    }

    // The emissions of a Qt signal, each turned into a value by `map` (which takes the
    // signal's arguments, or a leading part of them). The stream ends when the sender
    // is destroyed.
    template <typename Sender, typename Base, typename... Args, typename Map>
    static Stream fromSignal(Sender* sender, void (Base::*signal)(Args...), Map map) {
        QPointer<Sender> guard(sender);
        return Stream([guard, signal, map](StreamSink<T> sink) {
            if (!guard) {
                if (sink.onDone) sink.onDone();
                return StreamSubscription();
            }
            auto onData = sink.onData;
            auto data = QObject::connect(guard.data(), signal, [onData, map](Args... args) mutable {
                auto all = std::forward_as_tuple(args...);
                if (onData) onData(detail::applyLeading<sizeof...(Args)>(map, all));
            });
            auto onDone = sink.onDone;
            auto done = QObject::connect(guard.data(), &QObject::destroyed, [onDone] {
                if (onDone) onDone();
            });
            return StreamSubscription([data, done] {
                QObject::disconnect(data);
                QObject::disconnect(done);
            });
        });
    }

private:
    Start m_start;
};

// A source that code pushes values into; its stream delivers each value to every
// current listener (values pushed while nobody listens are lost). Closing ends every
// listener and refuses later values. Listeners may outlive the controller.
template <typename T>
class StreamController {
public:
    StreamController() : m_state(std::make_shared<State>()) {}
    ~StreamController() = default;
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;

    void add(const T& value) {
        if (m_state->closed) return;
        m_state->forEach([&](const StreamSink<T>& sink) {
            if (sink.onData) sink.onData(value);
        });
    }
    void addError(std::exception_ptr error) {
        if (m_state->closed) return;
        m_state->forEach([&](const StreamSink<T>& sink) {
            if (sink.onError) sink.onError(error);
        });
    }
    void close() {
        if (m_state->closed) return;
        m_state->closed = true;
        auto sinks = m_state->snapshot();
        m_state->sinks.clear();
        for (auto& sink : sinks) {
            if (sink.onDone) sink.onDone();
        }
    }
    bool hasListeners() const { return !m_state->sinks.empty(); }

    Stream<T> stream() const {
        std::weak_ptr<State> weak = m_state;
        return Stream<T>([weak](StreamSink<T> sink) {
            auto state = weak.lock();
            if (!state || state->closed) {
                if (sink.onDone) sink.onDone();
                return StreamSubscription();
            }
            const auto id = state->nextId++;
            state->sinks.emplace(id, std::move(sink));
            return StreamSubscription([weak, id] {
                if (auto s = weak.lock()) s->sinks.erase(id);
            });
        });
    }

private:
    struct State {
        std::map<std::uint64_t, StreamSink<T>> sinks;
        std::uint64_t nextId = 1;
        bool closed = false;
        // Calls `f` for each listener present when it starts and still present when its
        // turn comes, so that listeners may subscribe or cancel while values go out.
        template <typename F>
        void forEach(F f) const {
            std::vector<std::uint64_t> ids;
            for (const auto& [id, sink] : sinks) ids.push_back(id);
            for (auto id : ids) {
                auto it = sinks.find(id);
                if (it == sinks.end()) continue;
                StreamSink<T> sink = it->second;  // the call may cancel it
                f(sink);
            }
        }
        std::vector<StreamSink<T>> snapshot() const {
            std::vector<StreamSink<T>> out;
            for (const auto& [id, sink] : sinks) out.push_back(sink);
            return out;
        }
    };
    std::shared_ptr<State> m_state;
};

}  // namespace quill::platform
