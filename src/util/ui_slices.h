#pragma once

#include <QCoroTask>
#include <QElapsedTimer>

#include <chrono>

// Long work on the UI thread in slices, so that painting, input and timers keep
// their turn: between two steps the work asks due(), and when the steps since the
// last turn have held the thread for the slice it awaits turn(), which lets the
// event loop run once and starts a new slice. UI thread only (any thread with an
// event loop); the object belongs to the work that uses it.
namespace quill::util {

class UiSlices {
public:
    static constexpr std::chrono::milliseconds kSlice{4};

    explicit UiSlices(std::chrono::milliseconds slice = kSlice);

    // Whether the current slice is used up.
    bool due() const;
    // Lets the event loop turn once (what is queued runs), then starts a new slice.
    QCoro::Task<> turn();

private:
    qint64 m_sliceNs;
    QElapsedTimer m_since;
};

}  // namespace quill::util
