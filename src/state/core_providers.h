#pragma once

#include "data/db.h"
#include "platform/state.h"
#include "state/app_settings.h"
#include "util/epoch.h"

#include <functional>
#include <memory>

// The entries of the state container that everything in the local store starts
// from: the one database of the process, the clock and the settings that start-up
// read. UI thread only.
namespace quill::state {

// The AppDatabase of the process. Start-up replaces it with the opened store;
// reading it without that replacement throws MissingOverrideError("Override in
// main()"). Never changes after start.
inline const platform::Provider<std::shared_ptr<data::AppDatabase>> databaseProvider =
    platform::Provider<std::shared_ptr<data::AppDatabase>>::mustOverride(
        "Override in main()", {.name = "databaseProvider"});

// A function answering the current wall-clock time in epoch seconds, moving in
// whole milliseconds. The entry does not tick: call the function whenever a time
// is needed. Tests replace it with a fixed or hand-moved clock.
using ClockFn = std::function<double()>;
inline const platform::Provider<ClockFn> clockProvider{
    [](platform::Ref&) -> ClockFn { return &util::nowSeconds; }, {.name = "clockProvider"}};

// The settings start-up read from the key/value table; the default settings value
// unless start-up replaces it. Read once by the settings notifier.
inline const platform::Provider<AppSettingsPtr> initialSettingsProvider{
    [](platform::Ref&) { return std::make_shared<const AppSettings>(); },
    {.name = "initialSettingsProvider"}};

// The clock's time in epoch milliseconds, rounded to the nearest whole number
// (halves away from zero): with the clock entry's function, the time every action
// object writes.
int64_t nowMsOf(const ClockFn& clock);

// The database watch `watch` as a stream of the container: each listener gets its
// own watched query (the current rows, then the rows after each change); a failing
// query arrives as an error. `watch` is called on the UI thread.
template <class T>
platform::Stream<T> watchStream(
    std::function<data::SqlSubscription(data::OnRows<T>, data::OnError)> watch) {
    return platform::Stream<T>([watch = std::move(watch)](platform::StreamSink<T> sink) {
        auto onData = sink.onData;
        auto onError = sink.onError;
        auto subscription = std::make_shared<data::SqlSubscription>(watch(
            [onData](const T& rows) {
                if (onData) onData(rows);
            },
            [onError](const data::DbError& error) {
                if (onError) onError(std::make_exception_ptr(error));
            }));
        return platform::StreamSubscription([subscription] { subscription->reset(); });
    });
}

}  // namespace quill::state
