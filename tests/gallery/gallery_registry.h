#pragma once

// The screen gallery: every screen, sheet and desktop page of the program registers
// one or more shots here, and `gallery_tests` renders each shot off screen in the
// three themes, at each of its widths, into "<shot>-<theme>-<width>.png" in
// QUILL_GALLERY_DIR (default: "gallery" in the build folder).
//
// How a screen registers (one file per area, e.g. tests/gallery/run_gallery.cpp):
//
//     QUILL_GALLERY_SHOT(runPaused, {
//         .name = "run-paused",          // stable file-name stem, lower-case with dashes
//         .widths = {460, 1240},          // 460 only where the screen has one layout
//         .height = 820,                  // 0: the widget's own height for its width
//         .build = [](GalleryEnv& env, int width) -> QWidget* {
//             // seed env.db, set env.now / env.extraOverrides, then build the screen
//             // exactly as the route table does, reading env.container().
//             return makeRunScreen(env.container(), ...);
//         },
//     });
//
// The returned widget is owned by the renderer. Each (shot, theme, width) gets a fresh
// GalleryEnv: a temporary support folder with its own database, a clock fixed at
// `now`, and a container made on first use with the database, the clock and
// `extraOverrides`. The renderer waits until the database worker is idle and queued
// events are delivered before it grabs the picture, so screens that load rows show
// them. Animations are at rest (reduced motion) while rendering.

#include "data/db.h"
#include "platform/state.h"

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// The fixture profile of one rendered picture.
class GalleryEnv {
public:
    GalleryEnv();
    ~GalleryEnv();

    // The container, made on first use with the database, the fixed clock and
    // `extraOverrides` (set those before the first call).
    quill::platform::ProviderContainer& container();

    // Fills the store with the gallery's fixture profile: four presets, three months
    // of finished and ended sessions before `now` (with pauses, tasks and ratings),
    // and a few tasks. Call before the first container() read.
    void seedProfile();

    // Turns the event loop until the database worker has answered everything asked
    // so far and the answers were delivered (a few rounds, so chained loads settle).
    void settle();

    QTemporaryDir dir;
    std::shared_ptr<quill::data::AppDatabase> db;
    // Monday 14 December 2026, 09:30 UTC: the gallery's "now", in epoch seconds.
    double now = 1'797'240'600.0;
    std::vector<quill::platform::Override> extraOverrides;
    // Steps a shot still waits for (a sheet opened once its screen loaded): the
    // renderer turns the event loop until none is left, three seconds at most.
    int pending = 0;

private:
    std::unique_ptr<quill::platform::ProviderContainer> m_container;
};

struct GalleryShot {
    QString name;
    std::vector<int> widths = {460};
    int height = 820;
    std::function<QWidget*(GalleryEnv& env, int width)> build;
};

// Adds a shot; returns its index. Called from static initialisers (QUILL_GALLERY_SHOT).
int registerGalleryShot(GalleryShot shot);
// Every registered shot, in registration order.
const std::vector<GalleryShot>& galleryShots();

#define QUILL_GALLERY_SHOT(id, ...)                             \
    [[maybe_unused]] static const int quill_gallery_shot_##id = \
        registerGalleryShot(GalleryShot __VA_ARGS__)
