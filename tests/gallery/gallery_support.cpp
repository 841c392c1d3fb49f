#include "gallery_support.h"

#include "run/run_controller.h"

#include <QTimer>
#include <QVBoxLayout>

quill::JsonPtr doc(const char* sequence) {
    return quill::makeJson(quill::Json::parse(
        std::string(R"({"format":"seq/1","name":"Deep work","sequence":)") + sequence + "}"));
}

quill::run::RunController& controller(GalleryEnv& env) {
    return env.container().read(quill::run::runProvider.notifier());
}

void startAt(GalleryEnv& env, const char* sequence, double secondsAgo, const char* name) {
    finish(controller(env).start(name, doc(sequence), std::string("p1"), env.now - secondsAgo));
}

void pauseAt(GalleryEnv& env, double secondsAgo, std::optional<std::string> reason) {
    const double now = env.now;
    env.now = now - secondsAgo;
    finish(controller(env).pause());
    if (reason) finish(controller(env).setPauseReason(*reason));
    env.now = now;
}

QWidget* withSheet(QWidget* under, quill::ui::SheetBuilder builder) {
    QTimer::singleShot(0, under, [under, builder] { quill::ui::showFocusSheetAny(under, builder, {}); });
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
