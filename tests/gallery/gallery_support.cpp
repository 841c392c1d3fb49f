/*
 * Brings a gallery environment into a wanted state before its picture is taken. Coroutine work is
 * driven to its end by finish(), so callers can go on as if it were synchronous. Steps that need a
 * visible screen are put on timers owned by or tied to that screen.
 */
#include "gallery_support.h"

#include "run/run_controller.h"
#include "state/app_state.h"
#include "state/preset_actions.h"

#include <QTimer>
#include <QVBoxLayout>

quill::JsonPtr doc(const char* sequence) {
    return quill::makeJson(quill::Json::parse(
        std::string(R"({"format":"seq/1","name":"Deep work","sequence":)") + sequence + "}"));
}

quill::run::RunController& controller(GalleryEnv& env) {
    return env.container().read(quill::run::runProvider.notifier());
}

std::optional<quill::state::StoredPreset> savePreset(GalleryEnv& env, const char* document,
                                                     std::string name) {
    namespace state = quill::state;
    std::optional<state::StoredPreset> stored;
    // The arguments are parameters because a coroutine keeps copies of those in its frame, but not
    // of a lambda's captures.
    auto save = [](GalleryEnv* e, quill::Json definition, std::string named,
                   std::optional<state::StoredPreset>* out) -> QCoro::Task<> {
        const auto actions = e->container().read(state::presetActionsProvider);
        // Named before the wait (GCC 12 destroys braced temporaries of a co_await twice).
        state::PresetActions::SaveOptions options{.color = "plum", .icon = "book"};
        auto saving = actions.save(std::move(definition), std::move(named), std::move(options));
        const std::string id = co_await std::move(saving);
        *out = co_await quill::platform::awaitValue(e->container(), state::presetProvider(id));
    };
    // finish() drops exceptions, so a failed save leaves `stored` empty.
    finish(save(&env, quill::Json::parse(document), std::move(name), &stored));
    return stored;
}

void startAt(GalleryEnv& env, const char* sequence, double secondsAgo, const char* name) {
    finish(controller(env).start(name, doc(sequence), std::string("p1"), env.now - secondsAgo));
}

void pauseAt(GalleryEnv& env, double secondsAgo, std::optional<std::string> reason) {
    const double now = env.now;
    // The container's clock reads env.now, so the pause gets the earlier time. A run has to be
    // started before that moment.
    env.now = now - secondsAgo;
    finish(controller(env).pause());
    if (reason) finish(controller(env).setPauseReason(*reason));
    env.now = now;
}

QWidget* withSheet(QWidget* under, quill::ui::SheetBuilder builder) {
    // The timer fires after the caller has returned `under`, and not if `under` is destroyed
    // first.
    QTimer::singleShot(0, under,
                       [under, builder] { quill::ui::showFocusSheetAny(under, builder, {}); });
    return under;
}

QWidget* padded(QWidget* content) {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 24, 20, 24);
    layout->addWidget(content);
    layout->addStretch(1);
    return page;
}

QWidget* whenReady(GalleryEnv& env, QWidget* screen, std::function<bool()> ready,
                   std::function<void()> act) {
    ++env.pending;
    auto* timer = new QTimer(screen);
    timer->setInterval(5);
    auto tries = std::make_shared<int>(0);
    GalleryEnv* e = &env;
    QObject::connect(timer, &QTimer::timeout, screen, [timer, tries, ready, act, e] {
        // The 400th failed check falls through to act: 400 * 5 ms is two seconds, within the
        // renderer's three.
        if (!ready() && ++*tries < 400) return;
        // Stopped before act, which may turn the event loop and let the timer fire again.
        timer->stop();
        timer->deleteLater();
        act();
        // Lowered last, so the renderer also waits for act.
        --e->pending;
    });
    timer->start();
    return screen;
}
