/*
 * Holds the list of gallery shots and gives each one the environment it is drawn in. Shots are
 * added during static initialisation and read later through galleryShots(). A build function seeds
 * the database first, then calls container(), which binds the database, the clock and the
 * overrides once and keeps the result. settle() then turns the event loop so that queued database
 * answers reach the widgets. seedProfile() fills the store from a generator with a constant seed,
 * so the data is the same on every run.
 */
#include "gallery_registry.h"

#include "app/screen_hooks.h"
#include "state/core_providers.h"
#include "support/hang_guard.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// `dir` is declared before `db`, so the folder exists when the database opens in it.
GalleryEnv::GalleryEnv()
    : db(std::make_shared<quill::data::AppDatabase>(
          quill::data::AppDatabase::Options{.supportFolder = dir.path()})) {}

// Members go in reverse order: the container first, then this hold on the database, and the
// temporary folder last.
GalleryEnv::~GalleryEnv() = default;

quill::platform::ProviderContainer& GalleryEnv::container() {
    if (!m_container) {
        // The clock reads `now` at each call, so a helper can move the time after the container is
        // made. It captures `this`, so the container must not outlive the environment.
        std::vector<quill::platform::Override> overrides = {
            quill::state::databaseProvider.overrideWithValue(db),
            quill::state::clockProvider.overrideWithValue(
                quill::state::ClockFn([this] { return now; })),
        };
        // The parts start-up binds, so every shot shows the screen a person sees.
        for (auto& o : quill::app::screenSheetBindings()) overrides.push_back(std::move(o));
        // The overrides are moved out, and only on the first call; later additions have no effect.
        for (auto& o : extraOverrides) overrides.push_back(std::move(o));
        m_container = std::make_unique<quill::platform::ProviderContainer>(std::move(overrides));
    }
    return *m_container;
}

void GalleryEnv::settle() {
    // A read queued behind everything asked so far answers once the worker got to
    // it; the answers before it are then waiting in the event queue. A few rounds let
    // loads that start other loads finish too.
    for (int round = 0; round < 4; ++round) {
        // Only the completion matters; the settings read are ignored.
        QFuture<quill::data::SettingsMap> barrier = db->readSettings();
        QElapsedTimer timer;
        timer.start();
        // At the time limit the loop just goes on to the next round, so a stuck worker delays the
        // picture but raises no error here.
        while (!barrier.isFinished() && timer.elapsed() < quill::testsupport::kHangMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

namespace {

constexpr const char* kPomodoro = R"({"format":"seq/1","sequence":[{"repeat":4,"body":[
    {"id":"f","kind":"focus","duration":"PT25M"},{"id":"b","kind":"short-break","duration":"PT5M"}]},
    {"id":"l","kind":"long-break","duration":"PT15M"}]})";
constexpr const char* kDeepWork = R"({"format":"seq/1","sequence":[{"repeat":2,"body":[
    {"id":"f","kind":"focus","duration":"PT50M"},{"id":"b","kind":"short-break","duration":"PT10M"}]}]})";
constexpr const char* kStudy = R"({"format":"seq/1","sequence":[
    {"id":"g","kind":"transition","duration":"PT2M"},{"repeat":3,"body":[
    {"id":"f","kind":"focus","duration":"PT30M","cues":[{"at":"PT15M","mode":"along"}]},
    {"id":"b","kind":"short-break","duration":"PT5M"}]}]})";
constexpr const char* kSprint = R"({"format":"seq/1","sequence":[
    {"id":"f","kind":"focus","duration":"PT15M"},{"id":"b","kind":"short-break","duration":"PT3M"}]})";

struct FixturePreset {
    const char* id;
    const char* name;
    const char* definition;
    const char* color;
    const char* icon;
    double seconds;  // its whole length
};

// The seconds are worked out by hand from the definitions and have to follow them: "study" is 2 +
// 3 * 35 = 107 minutes, or 6420 seconds. seedProfile() picks with `% 4`, which has to match the
// number of entries.
constexpr FixturePreset kPresets[] = {
    {"pomodoro", "Pomodoro", kPomodoro, "lamp", "timer", 4 * 1800 + 900},
    {"deep", "Deep work", kDeepWork, "sea", "headphones", 2 * 3600},
    {"study", "Exam study", kStudy, "plum", "edit", 120 + 3 * 2100},
    {"sprint", "Quick sprint", kSprint, "leaf", "flag", 1080},
};

}  // namespace

void GalleryEnv::seedProfile() {
    const int64_t nowMs = static_cast<int64_t>(now * 1000);
    for (const FixturePreset& p : kPresets) {
        // Created 100 days back, before the oldest session. That is 8,640,000,000 ms, too much for
        // 32 bits, hence the LL.
        db->savePreset(quill::data::PresetsCompanion::insert(
            p.id, p.name, p.definition, nowMs - 100LL * 86'400'000, nowMs,
            {.color = std::string(p.color), .icon = std::string(p.icon)}));
    }
    // Three months of sessions: most days one or two, a quieter weekend, some ended
    // early, some paused, the latest with ratings.
    uint32_t state = 7;
    // Unsigned overflow wraps, and the shift drops the weak low bits. An added or removed call
    // changes all later sessions.
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int index = 0;
    for (int day = 90; day >= 1; --day) {
        const int count = static_cast<int>(next() % 3);
        for (int k = 0; k < count; ++k) {
            const FixturePreset& p = kPresets[next() % 4];
            // The second session of a day starts about six hours before the first, give or take 59
            // minutes. The longest, 8280 seconds with its pause, still fits between.
            const double start = now - day * 86400.0 - 3600.0 * (2 + 6 * k) - (next() % 60) * 60.0;
            const bool ended = next() % 5 == 0;
            const bool paused = next() % 3 == 0;
            std::string log = "[";
            double length = p.seconds;
            if (paused) {
                log += R"({"type":"pause","at":)" + std::to_string(start + 600) +
                       R"(,"reason":"break"},{"type":"resume","at":)" +
                       std::to_string(start + 780) + "}";
                length += 180;
            }
            if (ended) {
                length = p.seconds * 0.6;
                // The comma is needed only after a pause and resume pair; an undisturbed session
                // keeps "[]".
                log += std::string(paused ? "," : "") + R"({"type":"end","at":)" +
                       std::to_string(start + length) + "}";
            }
            log += "]";
            const std::string id = "s" + std::to_string(++index);
            // The start and endedAt are in seconds, but the update time is in milliseconds.
            db->saveSession(quill::data::SessionsCompanion::insert(
                id, p.name, p.definition, start, log, ended ? "ended" : "done",
                static_cast<int64_t>((start + length) * 1000),
                {.presetId = std::string(p.id), .endedAt = start + length}));
            // The generator advances only for days below 20. Ratings run from 3 to 5.
            if (day < 20 && next() % 2 == 0) {
                db->setSessionReview(
                    id, std::string(R"({"ratings":{"0":)") + std::to_string(3 + next() % 3) + "}}");
            }
        }
    }
    db->saveTask(quill::data::TasksCompanion::insert("t1", "study", "Read chapter 5",
                                                     nowMs - 9 * 86'400'000LL, nowMs));
    db->saveTask(quill::data::TasksCompanion::insert(
        "t2", "study", "20 flashcards", nowMs - 8 * 86'400'000LL, nowMs, {.every = true}));
    db->saveTask(quill::data::TasksCompanion::insert("t3", "deep", "Outline section 3",
                                                     nowMs - 5 * 86'400'000LL, nowMs));
}

namespace {

// Built on first use, because shots register from static initialisers in several files, whose
// order is not set.
std::vector<GalleryShot>& shots() {
    static std::vector<GalleryShot> all;
    return all;
}

}  // namespace

int registerGalleryShot(GalleryShot shot) {
    shots().push_back(std::move(shot));
    return static_cast<int>(shots().size()) - 1;
}

const std::vector<GalleryShot>& galleryShots() {
    return shots();
}
