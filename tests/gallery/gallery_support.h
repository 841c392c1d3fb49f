#pragma once

// What several gallery files set up the same way: running a task to its end, a
// stored preset, a session started or paused a moment before the gallery's now, a
// sheet over a screen and a widget on a padded page.

#include "gallery_registry.h"

#include "engine/json.h"
#include "support/hang_guard.h"
#include "ui/sheet.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>

#include <functional>

#include <optional>
#include <string>

namespace quill::run {
class RunController;
}
namespace quill::state {
class StoredPreset;
}

// Runs a task to its end (ten seconds at most), turning the event loop meanwhile.
// A failure of the task is dropped: the shot then shows what came before it.
template <class T>
void finish(QCoro::Task<T> task) {
    bool done = false;
    auto drive = [](QCoro::Task<T> t, bool* flag) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
        *flag = true;
    };
    auto driver = drive(std::move(task), &done);
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < quill::testsupport::kHangMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Four rounds of 25 minutes' focus and a 5 minutes' break, then a 20 minutes' break.
inline constexpr const char* kPomodoro =
    R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]},
        {"kind":"long-break","duration":"PT20M"}])";

// The preset document "Study block": three rounds of 40 minutes' focus and a 10
// minutes' break, then a 20 minutes' break.
inline constexpr const char* kStudyBlock =
    R"({"format":"seq/1","name":"Study block","sequence":[{"repeat":3,"body":[)"
    R"({"kind":"focus","duration":"PT40M"},{"kind":"short-break","duration":"PT10M"}]},)"
    R"({"kind":"long-break","duration":"PT20M"}]})";

// A preset document named "Deep work" around the JSON text of a sequence.
quill::JsonPtr doc(const char* sequence);

quill::run::RunController& controller(GalleryEnv& env);

// Saves the preset document (JSON text) under `name` in plum with the book icon and
// answers it as stored; none when that fails.
std::optional<quill::state::StoredPreset> savePreset(GalleryEnv& env, const char* document,
                                                     std::string name);

// Starts `sequence` `secondsAgo` before the gallery's now.
void startAt(GalleryEnv& env, const char* sequence, double secondsAgo,
             const char* name = "Deep work");

// Pauses `secondsAgo` before now (the clock is moved back for the moment of the
// pause), with `reason` when given.
void pauseAt(GalleryEnv& env, double secondsAgo, std::optional<std::string> reason = std::nullopt);

// `under`, with the sheet of `builder` opened over it once it is shown, as a person
// sees it.
QWidget* withSheet(QWidget* under, quill::ui::SheetBuilder builder);

// `screen`, with `act` called once `ready` holds (the screen's data loaded), as a
// person acts on what they see; the renderer waits for it. Checks every 5 ms, two
// seconds at most, then acts anyway.
QWidget* whenReady(GalleryEnv& env, QWidget* screen, std::function<bool()> ready,
                   std::function<void()> act);

// whenReady for the first `T` inside `screen`, which `act` gets.
template <class T, class F>
QWidget* onceShown(GalleryEnv& env, QWidget* screen, F act) {
    return whenReady(
        env, screen, [screen] { return screen->findChild<T*>() != nullptr; },
        [screen, act] {
            if (T* found = screen->findChild<T*>()) act(found);
        });
}

// `content` at the top of a page with 20 px at the sides and 24 px above and below.
QWidget* padded(QWidget* content);
