/*
 * Runs the sound store against real files in a temporary folder and real HTTP from a loopback
 * server, while its timeouts follow a fake clock that a test moves by hand. A test first prepares
 * routes, files, tracks and source, then calls store(), waits for the store's coroutine with
 * soundtest::finish and compares what is left in the sounds folder. The expected size and digest
 * are computed from rainBytes, so a download is spoiled by changing what the route sends, not the
 * track.
 */
#include "run/sound_store.h"

#include "delete_watch.h"
#include "platform/fake_timers.h"
#include "settle.h"
#include "sound_server.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace quill::run;
using quill::platform::FakeClock;
using quill::platform::FakeTimers;
using quill::platform::PickedFile;
using soundtest::Route;

namespace {

// Gives the same bytes on each call: 'r' is 114, so that seed yields 114, 121, 128 and so on,
// wrapping at 256. The step of 7 passes through all 256 byte values before the pattern repeats.
QByteArray bytesOf(int size, char seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// An in-memory picked file, read in chunks of `chunk` bytes; `failAt` makes the
// read of that chunk fail.
PickedFile memoryFile(QString name, QByteArray bytes, int chunk = 4096, int failAt = -1) {
    struct Reader final : quill::platform::ChunkReader {
        QByteArray bytes;
        int chunk;
        int failAt;
        int at = 0;
        int index = 0;
        // The failure check comes before the end check and counts calls from 0, so the default
        // failAt of -1 never matches. Ten bytes in chunks of 4 come out as 4, 4 and 2 bytes, then
        // nullopt; mid() shortens the last part.
        std::optional<QByteArray> next() override {
            if (index++ == failAt) throw std::runtime_error("read failed");
            if (at >= bytes.size()) return std::nullopt;
            QByteArray part = bytes.mid(at, chunk);
            at += chunk;
            return part;
        }
    };
    // Each opening makes a new reader at byte 0 from the captured bytes, so copies of one
    // PickedFile share no read position.
    return PickedFile{std::move(name), [bytes, chunk, failAt] {
                          auto reader = std::make_unique<Reader>();
                          reader->bytes = bytes;
                          reader->chunk = chunk;
                          reader->failAt = failAt;
                          return reader;
                      }};
}

// A missing file and an empty one both give an empty array. Comparing with non-empty bytes
// therefore also proves that the file exists.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so a test can place files before any store has made the sounds
// folder. An existing file is truncated. A failed assertion leaves just this helper; the calling
// test runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A store on a temporary support folder whose tracks come from `tracks` and whose
// source is the local server.
class StoreFixture : public testing::Test {
protected:
    // Members are built in the order declared, and later ones depend on earlier ones: the timers
    // take the clock, and the source needs the server to be listening already, because its port is
    // part of the address.
    QTemporaryDir support;
    FakeClock clock{1000};
    FakeTimers timers{clock};
    soundtest::SoundServer server;
    std::map<Sound, Track> tracks;
    std::optional<QString> source = server.base();
    const QByteArray rainBytes = bytesOf(300000, 'r');

    // Version 2 makes the track's file name rain-v2.m4a, which leaves room for an older v1 and a
    // newer v3 beside it in the tests.
    StoreFixture() { tracks[Sound::rain] = Track{2, rainBytes.size(), sha256Of(rainBytes)}; }

    // The lambdas hold the fixture, so a store must not outlive it. Tracks are looked up at the
    // time of each call, while the source is handed over here; a test that changes the source has
    // to do so before calling this.
    SoundStore store() {
        return SoundStore([this] { return support.path(); },
                          std::make_shared<QNetworkAccessManager>(), source, timers,
                          [this](Sound s) -> std::optional<Track> {
                              auto it = tracks.find(s);
                              if (it == tracks.end()) return std::nullopt;
                              return it->second;
                          },
                          /*mineLimit=*/100000);
    }
    QString sounds(const QString& name = {}) const { return support.path() + "/sounds/" + name; }
};

// Cleaning up goes by the track's name and version, not by the bare prefix: rain-v1.m4a and the
// partial file of v3 go, but rainbow.txt stays although it also begins with "rain". Noise files
// and own music in the same folder are left alone.
TEST_F(StoreFixture, AVerifiedDownloadReplacesTheOlderVersions) {
    server.route("/sounds/rain-v2.m4a", Route{200, rainBytes});
    writeFile(sounds("rain-v1.m4a"), "old");
    writeFile(sounds("rain-v3.m4a.part"), "stale");
    writeFile(sounds("rainbow.txt"), "other");
    writeFile(sounds("ambient-pink-v1.wav"), "noise");
    writeFile(sounds("mine/01-a.mp3"), "song");
    auto s = store();
    std::vector<double> progress;
    soundtest::finish(s.download(Sound::rain, [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(readAll(sounds("rain-v2.m4a")), rainBytes);
    EXPECT_FALSE(QFile::exists(sounds("rain-v2.m4a.part")));
    EXPECT_FALSE(QFile::exists(sounds("rain-v1.m4a")));
    EXPECT_FALSE(QFile::exists(sounds("rain-v3.m4a.part")));
    EXPECT_TRUE(QFile::exists(sounds("rainbow.txt")));
    EXPECT_TRUE(QFile::exists(sounds("ambient-pink-v1.wav")));
    EXPECT_TRUE(QFile::exists(sounds("mine/01-a.mp3")));
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(s.has(Sound::rain));
    EXPECT_EQ(s.paths(Sound::rain), (std::vector<QString>{sounds("rain-v2.m4a")}));
}

TEST_F(StoreFixture, ADownloadReplacesTheSameVersionInOneStep) {
    // A damaged copy of the current version is downloaded again.
    server.route("/sounds/rain-v2.m4a", Route{200, rainBytes});
    writeFile(sounds("rain-v2.m4a"), "damaged");
    auto s = store();
    EXPECT_FALSE(s.has(Sound::rain));
    // The watch has to start after the damaged file is written and before the download, so that it
    // covers just the replacement.
    runtest::DeleteWatch watch(sounds());
    ASSERT_TRUE(watch.ok());
    soundtest::finish(s.download(Sound::rain, {}));
    EXPECT_EQ(readAll(sounds("rain-v2.m4a")), rainBytes);
    // The track's name was taken over by the verified file, never deleted first.
    EXPECT_EQ(watch.gone().count("rain-v2.m4a"), 0u);
    EXPECT_TRUE(s.has(Sound::rain));
}

// The route's body holds a keyword such as "short" instead of real bytes, because the parameters
// are made outside the fixture that owns rainBytes. The test swaps the keyword for the bytes.
struct FailCase {
    const char* name;
    Route route;
    bool partLeft;  // a partial file stays after a failure while reading
};

class FailedDownloads : public StoreFixture, public testing::WithParamInterface<FailCase> {};

TEST_P(FailedDownloads, FailAndKeepTheOldVersion) {
    const auto& c = GetParam();
    Route route = c.route;
    if (route.body == "right") route.body = rainBytes;
    if (route.body == "long") route.body = rainBytes + "x";
    if (route.body == "short") route.body = rainBytes.left(rainBytes.size() - 1);
    if (route.body == "wrong") {
        route.body = rainBytes;
        // Byte 5 of the pattern is 114 + 35 = 149, so writing 'X' (88) does change it. The length
        // stays right, which leaves the digest as the one thing that can reject the file.
        route.body[5] = 'X';
    }
    server.route("/sounds/rain-v2.m4a", route);
    writeFile(sounds("rain-v1.m4a"), "old");
    auto s = store();
    EXPECT_THROW(soundtest::finish(s.download(Sound::rain, {})), SoundDownloadFailed);
    EXPECT_EQ(QFile::exists(sounds("rain-v2.m4a.part")), c.partLeft);
    EXPECT_FALSE(QFile::exists(sounds("rain-v2.m4a")));
    EXPECT_EQ(readAll(sounds("rain-v1.m4a")), "old");
}

// The first two cases send the correct bytes, so the status alone must make them fail, even 206,
// which is a success code in HTTP.
INSTANTIATE_TEST_SUITE_P(Store, FailedDownloads,
                         testing::Values(FailCase{"NotFound", Route{404, "right"}, false},
                                         FailCase{"PartialContent", Route{206, "right"}, false},
                                         FailCase{"WrongDigest", Route{200, "wrong"}, false},
                                         FailCase{"OneByteShort", Route{200, "short"}, false},
                                         FailCase{"OneByteTooLong", Route{200, "long"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server offers 400000 bytes for a track of 300000. The surplus must be refused before it is
// written or reported: the partial file may not grow past 300000 bytes, nor the last progress
// value past 1.0.
TEST_F(StoreFixture, TooLongFailsAtTheChunkThatPassesTheSize) {
    server.route("/sounds/rain-v2.m4a", Route{200, rainBytes + QByteArray(100000, 'x')});
    auto s = store();
    double last = 0;
    EXPECT_THROW(soundtest::finish(s.download(Sound::rain, [&](double p) { last = p; })),
                 SoundDownloadFailed);
    EXPECT_LE(last, 1.0);
    EXPECT_LE(QFileInfo(sounds("rain-v2.m4a.part")).size(), rainBytes.size());
}

struct StallCase {
    const char* name;
    Route::Mode mode;
};

class StalledDownloads : public StoreFixture, public testing::WithParamInterface<StallCase> {};

TEST_P(StalledDownloads, TimeOutAfterTwentySeconds) {
    server.route("/sounds/rain-v2.m4a", Route{200, rainBytes, GetParam().mode});
    auto s = store();
    bool progressed = false;
    QCoro::Task<> download = s.download(Sound::rain, [&](double) { progressed = true; });
    const bool bodyStalls = GetParam().mode == Route::Mode::stallBody;
    // Network traffic needs real time, so the test first waits until the download has reached its
    // stall: the request has arrived, or half of the body is being sent and some progress was
    // reported.
    ASSERT_TRUE(
        soundtest::pumpUntil([&] { return bodyStalls ? progressed : server.requests() == 1; }));
    // Half of the body is 150000 bytes, which may come in several chunks. Draining them now keeps
    // a late chunk from landing between the clock steps below.
    soundtest::pumpFor(200);  // nothing else arrives
    EXPECT_FALSE(download.isReady());
    // The two steps enclose the limit: 19.9 seconds is still waiting, 20.1 is over. The event loop
    // does not turn in between, so the timer itself must carry the coroutine to its end inside
    // advance().
    timers.advance(19.9);
    EXPECT_FALSE(download.isReady());
    timers.advance(0.2);
    ASSERT_TRUE(download.isReady());
    EXPECT_THROW(soundtest::finish(std::move(download)), SoundDownloadFailed);
    EXPECT_FALSE(QFile::exists(sounds("rain-v2.m4a")));
}

INSTANTIATE_TEST_SUITE_P(Store, StalledDownloads,
                         testing::Values(StallCase{"BeforeTheResponse", Route::Mode::stallHead},
                                         StallCase{"BetweenChunks", Route::Mode::stallBody}),
                         [](const auto& info) { return std::string(info.param.name); });

// The route would answer with the right file, so a refusal can come only from the missing source
// or digest. The request count at the end covers both stores.
TEST_F(StoreFixture, WithoutASourceOrDigestNothingIsRequested) {
    server.route("/sounds/rain-v2.m4a", Route{200, rainBytes});
    source.reset();
    auto noSource = store();
    EXPECT_FALSE(noSource.downloadable(Sound::rain));
    EXPECT_THROW(soundtest::finish(noSource.download(Sound::rain, {})), SoundDownloadFailed);

    source = server.base();
    tracks[Sound::rain].sha256.clear();
    auto noDigest = store();
    EXPECT_FALSE(noDigest.downloadable(Sound::rain));
    EXPECT_THROW(soundtest::finish(noDigest.download(Sound::rain, {})), SoundDownloadFailed);
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(StoreFixture, ReadinessOfEachKind) {
    auto s = store();
    EXPECT_TRUE(s.has(Sound::white));
    EXPECT_FALSE(s.has(Sound::mine));
    EXPECT_FALSE(s.has(Sound::rain));
    EXPECT_TRUE(s.paths(Sound::rain).empty());
    writeFile(sounds("rain-v2.m4a"), "short");
    EXPECT_FALSE(s.has(Sound::rain));
    // A file of the right length counts as ready without a new digest check.
    writeFile(sounds("rain-v2.m4a"), QByteArray(rainBytes.size(), 'z'));
    EXPECT_TRUE(s.has(Sound::rain));
    // The test never writes this file, so the store has to produce the noise itself.
    const auto pink = s.paths(Sound::pink);
    ASSERT_EQ(pink.size(), 1u);
    EXPECT_EQ(pink.front(), sounds("ambient-pink-v1.wav"));
    EXPECT_EQ(QFileInfo(pink.front()).size(), 705644);
    EXPECT_FALSE(s.has(Sound::forest));  // no track in this table
}

TEST_F(StoreFixture, PickingReplacesOwnMusicInPickingOrder) {
    auto s = store();
    writeFile(sounds("mine/01-old.mp3"), "old");
    std::vector<PickedFile> picked;
    // The titles count down from 60, so the picking order is the reverse of the numbers in the
    // names. The first 50 are kept, and index 49 is therefore "song 11".
    for (int i = 0; i < 60; ++i) {
        picked.push_back(memoryFile(QStringLiteral("song %1.mp3").arg(60 - i), "x"));
    }
    picked[1] = memoryFile("a:b[1]#c (live)_x-y.mp3", "abc");
    picked[2] = memoryFile("../../escape/é.mp3", "e");
    EXPECT_EQ(soundtest::finish(s.setMine(std::move(picked))), 50);
    const auto mine = s.mine();
    ASSERT_EQ(mine.size(), 50u);
    const auto name = [&](size_t i) { return QFileInfo(mine[i]).fileName().toStdString(); };
    EXPECT_EQ(name(0), "01-song 60.mp3");
    // Letters, digits, spaces, dots, hyphens and underscores stay here, while the colon, brackets
    // and hash each become one underscore. In the next name the slashes and the é are replaced
    // too, so "../../" cannot lead out of the folder.
    EXPECT_EQ(name(1), "02-a_b_1__c _live__x-y.mp3");
    EXPECT_EQ(name(2), "03-.._.._escape__.mp3");
    EXPECT_EQ(name(49), "50-song 11.mp3");
    EXPECT_EQ(QFileInfo(mine[2]).absolutePath(), sounds("mine"));
    EXPECT_EQ(readAll(mine[1]), "abc");
    EXPECT_TRUE(s.has(Sound::mine));
    EXPECT_FALSE(QDir(sounds("mine.new")).exists());
}

TEST_F(StoreFixture, AFailedPickLeavesTheOldOwnMusic) {
    auto s = store();
    writeFile(sounds("mine/01-old.mp3"), "old");
    // In the first case 60000 bytes fit the limit of 100000 and the second file brings the sum to
    // 120000. In the second case b.mp3 yields "a" and "b" before its third read throws. Both fail
    // after some data was read, and they run on one store, so leftovers of the first would show in
    // the second.
    const struct {
        const char* name;
        std::vector<PickedFile> picked;
        bool tooBig;
    } cases[] = {
        {"over the limit",
         {memoryFile("a.mp3", QByteArray(60000, 'a')), memoryFile("b.mp3", QByteArray(60000, 'b'))},
         true},
        {"read failure", {memoryFile("a.mp3", "abc"), memoryFile("b.mp3", "abc", 1, 2)}, false},
    };
    for (const auto& c : cases) {
        if (c.tooBig) {
            EXPECT_THROW(soundtest::finish(s.setMine(c.picked)), SoundDownloadFailed) << c.name;
        } else {
            EXPECT_THROW(soundtest::finish(s.setMine(c.picked)), std::runtime_error) << c.name;
        }
        EXPECT_EQ(s.mine(), (std::vector<QString>{sounds("mine/01-old.mp3")})) << c.name;
        EXPECT_FALSE(QDir(sounds("mine.new")).exists()) << c.name;
    }
}

TEST_F(StoreFixture, MineListsOnlyPlainFiles) {
    auto s = store();
    // Written in reverse, so that the expected order comes from the names and not from the order
    // of creation.
    writeFile(sounds("mine/02-b.mp3"), "b");
    writeFile(sounds("mine/01-a.mp3"), "a");
    QDir().mkpath(sounds("mine/folder"));
    EXPECT_EQ(s.mine(), (std::vector<QString>{sounds("mine/01-a.mp3"), sounds("mine/02-b.mp3")}));
}

}  // namespace
