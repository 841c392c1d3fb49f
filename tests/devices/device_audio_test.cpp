/*
 * Runs the device bindings against the real machine: sound playback, speech, reading picked files
 * and the file dialog. Sound and speech are checked for not throwing, since a machine may have no
 * output device, while files and dialogs are checked for exact results. Coroutines are driven to
 * their end with QCoro::waitFor, and work that reports back later gets time from settle. The last
 * test checks that the provider container hands out these same functions.
 */
#include "platform/device_bindings.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

using namespace quill::platform;

namespace {

// Lets the platform's audio and speech work run for a moment (they report back
// through the event loop).
void settle() {
    // There is no condition to wait for, so each call costs the full 300 ms.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A quarter second of silence as a 16-bit mono WAV file.
QByteArray silentWav() {
    // At 8820 samples a second, 2205 samples last 0.25 s; at two bytes each they fill 4410 bytes.
    const int samples = 2205;
    QByteArray wav;
    // WAV numbers are little-endian, so the lowest byte goes first: 4410 (0x113A) is written as 3A
    // 11 00 00.
    const auto u32 = [&](quint32 v) {
        for (int s = 0; s < 32; s += 8) wav.append(static_cast<char>((v >> s) & 0xff));
    };
    const auto u16 = [&](quint16 v) {
        wav.append(static_cast<char>(v & 0xff));
        wav.append(static_cast<char>(v >> 8));
    };
    wav.append("RIFF");
    // Counts what follows this field: 36 bytes of headers and 4410 of samples, 4446 in all.
    u32(36 + 2 * samples);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8820);
    // Bytes per second, 8820 * 2; it must agree with the sample rate above and the two-byte frame
    // below.
    u32(17640);
    u16(2);
    u16(16);
    wav.append("data");
    u32(2 * samples);
    wav.append(QByteArray(2 * samples, '\0'));
    return wav;
}

TEST(DeviceAudio, ThePlayerPlaysAndPausesWithOrWithoutADevice) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/quiet.wav";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(silentWav());
    // Closing flushes the bytes to disk before the player opens the file by its path.
    file.close();

    auto player = QCoro::waitFor(createDeviceAmbientPlayer());
    ASSERT_TRUE(player);
    // The sound output library beside the program was found: the player plays.
    EXPECT_TRUE(deviceSoundOutputLoaded());
    auto completions = player->completed().listen({.onData = [](const int&) {}});
    EXPECT_NO_THROW(QCoro::waitFor(player->setVolume(0.3)));
    EXPECT_NO_THROW(QCoro::waitFor(player->setLooping(false)));
    EXPECT_NO_THROW(QCoro::waitFor(player->play(path)));
    // The wait is longer than the clip, so pause and resume may also meet a clip that has already
    // ended.
    settle();
    EXPECT_NO_THROW(QCoro::waitFor(player->pause()));
    EXPECT_NO_THROW(QCoro::waitFor(player->resume()));
    // A file that does not exist must not make play throw.
    EXPECT_NO_THROW(QCoro::waitFor(player->play(dir.path() + "/missing.wav")));
    settle();
}

TEST(DeviceAudio, TheSpeechEngineSpeaksWithOrWithoutADevice) {
    std::unique_ptr<SpeechEngine> engine;
    try {
        engine = makeDeviceSpeechEngine();
    } catch (const std::exception& error) {
        // Leaves the test here, so the engine is used below just when its creation succeeded.
        GTEST_SKIP() << "no speech engine on this machine: " << error.what();
    }
    const bool english =
        engine->isLanguageAvailable("en-US") || engine->isLanguageAvailable("en-GB");
    if (english) {
        EXPECT_NO_THROW(
            engine->setLanguage(engine->isLanguageAvailable("en-US") ? "en-US" : "en-GB"));
    }
    EXPECT_THROW(engine->setLanguage("xx-XX"), std::runtime_error);
    // Speaking must still work after the rejected language.
    EXPECT_NO_THROW(engine->say("Session done."));
    settle();
}

TEST(PickedFiles, ReadInChunksAndFailCleanly) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/song.mp3";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three full chunks of 1 MiB and a rest of 5 bytes make the 4 chunks expected below.
    file.write(QByteArray(3 * 1024 * 1024 + 5, 'a'));
    file.close();
    const auto picked = pickedFilesOf({path});
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].name, "song.mp3");
    auto reader = picked[0].read();
    qint64 total = 0;
    int chunks = 0;
    while (auto chunk = reader->next()) {
        total += chunk->size();
        ++chunks;
    }
    EXPECT_EQ(total, 3 * 1024 * 1024 + 5);
    EXPECT_EQ(chunks, 4);
    // The error comes from the call itself, before any chunk is asked for.
    EXPECT_THROW(readFileInChunks(dir.path() + "/missing.mp3"), std::runtime_error);
}

}  // namespace

namespace {

// The open file dialog that pickAudioFiles put on screen, or null.
QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden dialogs are also among the top-level widgets, so one that was closed earlier must
        // be passed over.
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

TEST(PickAudioFiles, GivesTheChosenFilesOrNothingWhenCancelled) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/tune.mp3";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();

    // A QCoro task starts running at once, so the dialog is already up when the call returns. It
    // has to be closed before waitFor, which would otherwise wait for a user.
    QCoro::Task<std::vector<PickedFile>> cancelled = pickAudioFiles("Select File");
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select File");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->reject();
    EXPECT_TRUE(QCoro::waitFor(std::move(cancelled)).empty());

    QCoro::Task<std::vector<PickedFile>> chosen = pickAudioFiles("Select File");
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(dir.path());
    dialog->selectFile(path);
    // accept is protected in QFileDialog but public in QDialog; being virtual, it still runs the
    // file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
    const auto files = QCoro::waitFor(std::move(chosen));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "tune.mp3");
    EXPECT_EQ(files[0].read()->next(), QByteArray("abc"));
}

// Start-up's bindings put this machine's devices behind the entries that logic reads.
TEST(DeviceBindings, BindEveryMachineEntryToItsDevice) {
    ProviderContainer container(deviceBindings());
    using SpeechFn = std::unique_ptr<SpeechEngine> (*)();
    using PlayerFn = QCoro::Task<std::shared_ptr<AmbientPlayer>> (*)();
    using PickFn = QCoro::Task<std::vector<PickedFile>> (*)(QString);
    using OpenFn = bool (*)(const QUrl&);
    // target points into the function object, so these copies must outlive the pointers taken from
    // them.
    const SpeechEngineFactory speechEntry = container.read(speechEngineProvider);
    const AmbientPlayerFactory playerEntry = container.read(ambientPlayerProvider);
    const PickAudioFiles pickEntry = container.read(pickAudioFilesProvider);
    const OpenUrl openEntry = container.read(openUrlProvider);
    // target gives null unless the stored type matches exactly, so a lambda around the same
    // function would fail the assertion below.
    const auto* speech = speechEntry.target<SpeechFn>();
    const auto* player = playerEntry.target<PlayerFn>();
    const auto* pick = pickEntry.target<PickFn>();
    const auto* open = openEntry.target<OpenFn>();
    ASSERT_TRUE(speech && player && pick && open);
    EXPECT_EQ(*speech, &makeDeviceSpeechEngine);
    EXPECT_EQ(*player, &createDeviceAmbientPlayer);
    EXPECT_EQ(*pick, &pickAudioFiles);
    EXPECT_EQ(*open, &openUrlOnDesktop);
}

}  // namespace
