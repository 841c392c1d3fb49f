/*
 * Keeps the shelf of playable sounds in step with the disk, the downloads and the user's picks. A
 * fetch either joins the download already pending for its sound or starts runDownload, which
 * publishes progress, records success or failure and then wakes all who wait. Changes reach the
 * shelf by copying the current state and replacing some fields. When the chosen sound becomes
 * available, follow lets the ambient sound and the music pause catch up with the run.
 */
#include "run/sound_library.h"

#include "platform/machine.h"
#include "run/followers.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <coroutine>

namespace quill::run {

const platform::Provider<std::shared_ptr<SoundStore>> soundStoreProvider{
    [](platform::Ref& ref) {
        return std::make_shared<SoundStore>(
            [] { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); },
            std::make_shared<QNetworkAccessManager>(), soundSource(), ref.container().timers());
    },
    {.name = "soundStoreProvider"}};

const platform::Provider<PickAudio> pickAudioProvider{
    [](platform::Ref& ref) -> PickAudio {
        return [pick = ref.read(platform::pickAudioFilesProvider)] {
            return pick(QStringLiteral("Select File"));
        };
    },
    {.name = "pickAudioProvider"}};

// The shared result of one download: every fetch of the sound waits for it.
struct SoundLibrary::Pending {
    // Empty while the download runs; once set, later awaits return at once without joining
    // `waiters`.
    std::optional<bool> result;
    std::vector<std::coroutine_handle<>> waiters;

    void complete(bool value) {
        result = value;
        // The list is emptied before the first resume, so a resumed coroutine can touch `waiters`
        // without disturbing this loop. The result is set first because each resumed waiter reads
        // it.
        for (auto handle : std::exchange(waiters, {})) handle.resume();
    }
};

namespace {

// Awaits a Pending. It shares ownership, so the result outlives its removal from m_pending.
struct PendingResult {
    std::shared_ptr<SoundLibrary::Pending> pending;
    bool await_ready() const noexcept { return pending->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { pending->waiters.push_back(handle); }
    bool await_resume() const { return *pending->result; }
};

}  // namespace

SoundLibrary::SoundLibrary() = default;
SoundLibrary::~SoundLibrary() = default;

SoundShelf SoundLibrary::build() {
    // What is on disk is loaded once the state exists.
    const std::weak_ptr<int> alive = m_alive;
    // Queued because load reads and sets the state, which exists only after build has returned.
    // The weak pointer is tested first: if the library is gone by then, `this` must not be
    // touched, not even for mounted().
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
            if (alive.expired() || !mounted()) return;
            QCoro::Task<> started = load();
        },
        Qt::QueuedConnection);
    return SoundShelf{};
}

QCoro::Task<> SoundLibrary::load() {
    auto hold = keepAlive();
    try {
        const auto store = ref().read(soundStoreProvider);
        // Starts from the current set and only adds, so a track that became ready in the meantime
        // is kept.
        std::set<Sound> ready = state().ready;
        for (Sound sound : tracks()) {
            if (store->has(sound)) ready.insert(sound);
        }
        const int mine = static_cast<int>(store->mine().size());
        setState(state().copyWith(std::move(ready), std::nullopt, std::nullopt, mine));
    } catch (...) {
        // The shelf stays as it is.
    }
    co_return;
}

QCoro::Task<std::vector<QString>> SoundLibrary::files(Sound sound) {
    auto hold = keepAlive();
    const auto store = ref().read(soundStoreProvider);
    std::vector<QString> paths = store->paths(sound);
    if (paths.empty() && store->track(sound)) {
        // The task is not awaited: a QCoro task runs at once up to its first suspension and goes
        // on after its handle is dropped. The caller gets the empty list without waiting for the
        // download.
        QCoro::Task<bool> started = fetch(sound);
    }
    co_return paths;
}

QCoro::Task<bool> SoundLibrary::fetch(Sound sound) {
    auto hold = keepAlive();
    const auto store = ref().read(soundStoreProvider);
    if (!store->track(sound)) co_return false;
    if (state().ready.contains(sound)) co_return true;
    std::shared_ptr<Pending> pending;
    // The checks go from cheap to costly: a ready track answers at once, a running download is
    // joined, and only then is a new one considered.
    if (auto it = m_pending.find(sound); it != m_pending.end()) {
        pending = it->second;
    } else if (!store->downloadable(sound)) {
        // Nothing to fetch in this build: shown as failed, without a request.
        std::set<Sound> failed = state().failed;
        failed.insert(sound);
        std::map<Sound, double> progress = state().progress;
        progress.erase(sound);
        setState(state().copyWith(std::nullopt, std::move(progress), std::move(failed)));
        co_return false;
    } else {
        pending = std::make_shared<Pending>();
        // Registered before runDownload starts, since that runs at once and removes this very
        // entry when it ends. If it ends without suspending, `pending` already holds the result
        // and the await below does not suspend.
        m_pending[sound] = pending;
        QCoro::Task<> started = runDownload(sound, pending);
    }
    PendingResult result{pending};
    co_return co_await result;
}

QCoro::Task<> SoundLibrary::runDownload(Sound sound, std::shared_ptr<Pending> pending) {
    auto hold = keepAlive();
    bool ok = false;
    try {
        const auto store = ref().read(soundStoreProvider);
        {
            std::map<Sound, double> progress = state().progress;
            // Progress 0 marks the download as under way, and a failure left from an earlier
            // attempt is cleared.
            progress[sound] = 0.0;
            std::set<Sound> failed = state().failed;
            failed.erase(sound);
            setState(state().copyWith(std::nullopt, std::move(progress), std::move(failed)));
        }
        double last = 0.0;
        co_await store->download(sound, [this, sound, &last](double p) {
            // Skips steps under 0.01 to spare the listeners: after 0.50, a report of 0.505 is
            // dropped and 0.52 is published. A report of 1.0 or more passes regardless. `last`
            // lives in the coroutine frame, which outlasts the awaited download.
            if (p - last < 0.01 && p < 1.0) return;
            last = p;
            std::map<Sound, double> progress = state().progress;
            progress[sound] = p;
            setState(state().copyWith(std::nullopt, std::move(progress)));
        });
        ok = true;
    } catch (...) {
        ok = false;
    }
    try {
        // Read afresh after the wait, because downloads of other sounds may have changed the map
        // meanwhile.
        std::map<Sound, double> progress = state().progress;
        progress.erase(sound);
        if (ok) {
            std::set<Sound> ready = state().ready;
            ready.insert(sound);
            setState(state().copyWith(std::move(ready), std::move(progress)));
            if (chosen(sound)) co_await follow();
        } else {
            std::set<Sound> failed = state().failed;
            failed.insert(sound);
            setState(state().copyWith(std::nullopt, std::move(progress), std::move(failed)));
        }
    } catch (...) {
        // A follower's failure does not undo the download.
    }
    // Erased before the waiters wake, so one that calls fetch again after a failure starts a new
    // download instead of getting the old result. The pointer comparison protects an entry that
    // belongs to another download.
    if (auto it = m_pending.find(sound); it != m_pending.end() && it->second == pending) {
        m_pending.erase(it);
    }
    // Outside both try blocks, so the waiters are woken after a failure too.
    pending->complete(ok);
}

QCoro::Task<bool> SoundLibrary::pickMine() {
    auto hold = keepAlive();
    const PickAudio pick = ref().read(pickAudioProvider);
    std::vector<platform::PickedFile> picked = co_await pick();
    if (picked.empty()) co_return false;
    const auto store = ref().read(soundStoreProvider);
    // An exception from the copy leaves here, before the shelf is changed.
    const int count = co_await store->setMine(std::move(picked));
    setState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, count));
    if (chosen(Sound::mine)) co_await follow();
    co_return count > 0;
}

// Both followers get the same run and the same time; the music pause starts only after the ambient
// sound has finished following.
QCoro::Task<> SoundLibrary::follow() {
    auto hold = keepAlive();
    const RunPtr run = ref().read(runProvider);
    const double now = ref().read(state::clockProvider)();
    const auto ambient = ref().read(ambientProvider);
    const auto music = ref().read(musicPauseProvider);
    co_await ambient->follow(run, now);
    co_await music->follow(run, now);
}

bool SoundLibrary::chosen(Sound sound) const {
    return ref().read(state::settingsProvider)->ambient == sound;
}

}  // namespace quill::run
