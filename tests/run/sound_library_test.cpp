/*
 * Runs the sound library on a real temporary folder and a local server, and checks what its shelf
 * shows, how many requests were made and whether the ambient sound was told. A fetch goes from the
 * library through the sound store to the server, and its progress, success or failure appears on
 * the shelf. The ambient sound follows only when the sound that changed is the chosen one, which
 * is rain here. Some work goes on after a call has returned, so those tests pump the event loop
 * until the shelf shows the result.
 */
#include "run/sound_library.h"

#include "platform/fake_timers.h"
#include "run/followers.h"
#include "run/run_controller.h"
#include "settle.h"
#include "sound_server.h"
#include "state/core_providers.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QTemporaryDir>

using namespace quill::run;
using quill::platform::FakeClock;
using quill::platform::FakeTimers;
using quill::platform::PickedFile;
using quill::platform::ProviderContainer;
using soundtest::finish;
using soundtest::Route;

namespace {

// Keeps the time of each follow() call, so a test can see both how often the ambient sound was
// told and at what moment.
class CountingAmbient final : public Ambient {
public:
    QCoro::Task<> follow(RunPtr, double now) override {
        times.push_back(now);
        co_return;
    }
    std::vector<double> times;
};

// A library on a temporary support folder, a local sound source, a picker and an
// ambient sound that the test controls.
class LibraryFixture : public testing::Test {
protected:
    QTemporaryDir support;
    // Declared before the timers, which are built on it. The container comes last among the
    // members and is therefore destroyed first, while the objects its callbacks reach through
    // `this` still exist.
    FakeClock clock{1000};
    FakeTimers timers{clock};
    soundtest::SoundServer server;
    QByteArray rainBytes = QByteArray(200000, 'r');
    QByteArray streamBytes = QByteArray(1000, 's');
    std::vector<PickedFile> nextPick;
    int picks = 0;
    std::shared_ptr<CountingAmbient> ambient = std::make_shared<CountingAmbient>();
    std::optional<Sound> chosen = Sound::rain;
    std::unique_ptr<ProviderContainer> container;

    static QString sha(const QByteArray& b) {
        return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
    }

    // The sounds cover three cases: rain downloads, stream is known but the server answers 404,
    // and piano has no digest to check a file against. For any other sound the lookup gives
    // nothing.
    void SetUp() override {
        server.route("/sounds/rain-v1.m4a", Route{200, rainBytes});
        server.route("/sounds/stream-v1.m4a", Route{404, "gone"});
        auto tracks = [rain = Track{1, rainBytes.size(), sha(rainBytes)},
                       stream = Track{1, streamBytes.size(), sha(streamBytes)},
                       piano = Track{1, 10, {}}](Sound s) -> std::optional<Track> {
            if (s == Sound::rain) return rain;
            if (s == Sound::stream) return stream;
            if (s == Sound::piano) return piano;  // no published digest
            return std::nullopt;
        };
        // The folder is asked for through a callback, and the server's base address keeps every
        // download on this machine.
        auto store = std::make_shared<SoundStore>([this] { return support.path(); },
                                                  std::make_shared<QNetworkAccessManager>(),
                                                  server.base(), timers, tracks);
        // `chosen` is read once here; changing it in a test body would come too late.
        quill::state::AppSettings settings;
        settings.ambient = chosen;
        container = std::make_unique<ProviderContainer>(std::vector<quill::platform::Override>{
            soundStoreProvider.overrideWithValue(store),
            pickAudioProvider.overrideWithValue([this]() -> QCoro::Task<std::vector<PickedFile>> {
                // Counted on every call, also when the pick is empty. `nextPick` is read at this
                // moment, so a test can change it between two picks.
                ++picks;
                return pickNow(nextPick);
            }),
            ambientProvider.overrideWithValue(ambient),
            quill::state::initialSettingsProvider.overrideWithValue(
                std::make_shared<const quill::state::AppSettings>(settings)),
            quill::state::clockProvider.overrideWithValue([this] { return clock.nowSeconds(); }),
        });
    }
    // A function of its own with the files taken by value: they live in the coroutine's frame, so
    // a later change of `nextPick` cannot reach a pick that is under way.
    static QCoro::Task<std::vector<PickedFile>> pickNow(std::vector<PickedFile> files) {
        co_return files;
    }
    SoundLibrary& library() { return container->read(soundLibraryProvider.notifier()); }
    SoundShelf shelf() { return container->read(soundLibraryProvider); }
};

// White noise is on the shelf without any file, whereas own music is there only after something
// was picked. A fetch gives false for both, which here means "nothing to download" and not a
// failure.
TEST_F(LibraryFixture, NoisesAndOwnMusicAreNotFetched) {
    EXPECT_FALSE(finish(library().fetch(Sound::white)));
    EXPECT_FALSE(finish(library().fetch(Sound::mine)));
    EXPECT_TRUE(shelf().has(Sound::white));
    EXPECT_FALSE(shelf().has(Sound::mine));
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(LibraryFixture, TwoFetchesShareOneDownloadAndFollowTheChosenSound) {
    std::vector<double> shown;
    auto subscription = container->listen(soundLibraryProvider, [&](const SoundShelf& s) {
        // Progress for rain exists only while it is being downloaded, so other changes of the
        // shelf add nothing.
        if (auto it = s.progress.find(Sound::rain); it != s.progress.end())
            shown.push_back(it->second);
    });
    // Both are started before either is waited for, so the second has to join the download in
    // progress. One request must serve both.
    QCoro::Task<bool> first = library().fetch(Sound::rain);
    QCoro::Task<bool> second = library().fetch(Sound::rain);
    EXPECT_TRUE(finish(std::move(first)));
    EXPECT_TRUE(finish(std::move(second)));
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(shelf().ready.contains(Sound::rain));
    EXPECT_TRUE(shelf().progress.empty());
    // Told once, at the clock's 1000, because rain is the chosen sound; the second caller causes
    // no further call.
    EXPECT_EQ(ambient->times, (std::vector<double>{1000}));
    // Shown progress moves by at least one percent or has reached the end, so the shelf is not
    // renewed for every small piece that arrives.
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_TRUE(shown[i] - shown[i - 1] >= 0.01 || shown[i] >= 1.0) << i;
    }
    // Ready now: no new request.
    EXPECT_TRUE(finish(library().fetch(Sound::rain)));
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(LibraryFixture, AFailedDownloadIsShownAndRetriedByTheNextFetch) {
    EXPECT_FALSE(finish(library().fetch(Sound::stream)));
    EXPECT_TRUE(shelf().failed.contains(Sound::stream));
    EXPECT_FALSE(shelf().progress.contains(Sound::stream));
    EXPECT_TRUE(ambient->times.empty());
    // The mark of failure does not block another try: the second fetch asks the server again,
    // which makes two requests.
    EXPECT_FALSE(finish(library().fetch(Sound::stream)));
    EXPECT_EQ(server.requests(), 2);
}

TEST_F(LibraryFixture, ATrackWithoutAPublishedFileFailsWithoutARequest) {
    // Without a digest a file could not be checked, so the fetch fails before the server is asked.
    EXPECT_FALSE(finish(library().fetch(Sound::piano)));
    EXPECT_TRUE(shelf().failed.contains(Sound::piano));
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(LibraryFixture, FilesOfAMissingTrackStartItsDownload) {
    // files() does not wait for the download: it answers with an empty list at once and lets the
    // fetch go on in the background.
    EXPECT_TRUE(finish(library().files(Sound::rain)).empty());
    ASSERT_TRUE(soundtest::pumpUntil([&] { return shelf().ready.contains(Sound::rain); }));
    EXPECT_EQ(finish(library().files(Sound::rain)).size(), 1u);
    // Brown noise has no track in the lookup, yet it gives one file without a download.
    EXPECT_EQ(finish(library().files(Sound::brown)).size(), 1u);
}

TEST_F(LibraryFixture, PickingOwnMusic) {
    // `nextPick` is still empty, which is how a cancelled pick looks. It still counts as a pick,
    // so the total below is two.
    EXPECT_FALSE(finish(library().pickMine()));  // cancelled
    EXPECT_EQ(shelf().mine, 0);
    // Any readable file will do, since only its being stored is checked. The name says mp3, the
    // content is a text file.
    nextPick = {PickedFile{"a.mp3", [] {
                               return quill::platform::readFileInChunks(
                                   QStringLiteral(QUILL_SOURCE_DIR "/CMakeLists.txt"));
                           }}};
    EXPECT_TRUE(finish(library().pickMine()));
    EXPECT_EQ(shelf().mine, 1);
    EXPECT_TRUE(shelf().has(Sound::mine));
    EXPECT_TRUE(ambient->times.empty());  // the chosen sound is rain
    EXPECT_EQ(picks, 2);
}

TEST_F(LibraryFixture, TheShelfLoadsWhatIsOnDisk) {
    // The files are put in place before the shelf is first read, because that first read starts
    // the loading.
    QDir().mkpath(support.path() + "/sounds/mine");
    QFile rain(support.path() + "/sounds/rain-v1.m4a");
    ASSERT_TRUE(rain.open(QIODevice::WriteOnly));
    rain.write(rainBytes);
    // Closing writes out what is buffered, so the library finds the full 200000 bytes.
    rain.close();
    QFile song(support.path() + "/sounds/mine/01-a.mp3");
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    // Nothing was written, yet the empty file counts as one piece of own music.
    song.close();
    // The first read cannot wait for the disk, so it gives an empty shelf; the content follows
    // once the event loop has run.
    EXPECT_EQ(shelf(), SoundShelf{});
    ASSERT_TRUE(soundtest::pumpUntil([&] { return shelf().mine == 1; }));
    EXPECT_EQ(shelf().ready, (std::set<Sound>{Sound::rain}));
}

}  // namespace
