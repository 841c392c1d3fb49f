#include "gallery_registry.h"

#include "state/core_providers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

GalleryEnv::GalleryEnv()
    : db(std::make_shared<quill::data::AppDatabase>(
          quill::data::AppDatabase::Options{.supportFolder = dir.path()})) {}

GalleryEnv::~GalleryEnv() = default;

quill::platform::ProviderContainer& GalleryEnv::container() {
    if (!m_container) {
        std::vector<quill::platform::Override> overrides = {
            quill::state::databaseProvider.overrideWithValue(db),
            quill::state::clockProvider.overrideWithValue(
                quill::state::ClockFn([this] { return now; })),
        };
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
        QFuture<quill::data::SettingsMap> barrier = db->readSettings();
        QElapsedTimer timer;
        timer.start();
        while (!barrier.isFinished() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

namespace {

std::vector<GalleryShot>& shots() {
    static std::vector<GalleryShot> all;
    return all;
}

}  // namespace

int registerGalleryShot(GalleryShot shot) {
    shots().push_back(std::move(shot));
    return static_cast<int>(shots().size()) - 1;
}

const std::vector<GalleryShot>& galleryShots() { return shots(); }
