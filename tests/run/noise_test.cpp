/*
 * Checks the generated noise as a complete WAV file held in memory, then the function that stores
 * it on disk. The header is compared field by field with fixed numbers, and the sound itself is
 * judged by its peak and by how far neighbouring samples differ. The small readers decode the
 * file's little-endian numbers byte by byte, so they do not depend on the machine's byte order.
 */
#include "run/noise.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace quill::run;

namespace {

uint32_t u32(const QByteArray& b, int at) {
    uint32_t v = 0;
    // Starts at the highest byte: 16, 0, 0, 0 gives 16. The cast keeps a byte above 127 from being
    // sign-extended.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

uint16_t u16(const QByteArray& b, int at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                 (static_cast<uint8_t>(b[at + 1]) << 8));
}

int16_t sample(const QByteArray& b, int j) {
    // Samples follow the 44 header bytes, two bytes each, so sample 3 starts at byte 50.
    return static_cast<int16_t>(u16(b, 44 + 2 * j));
}

class Noises : public testing::TestWithParam<Noise> {};

TEST_P(Noises, AreSixteenSecondsOfMonoPcmWithTheExactHeader) {
    const QByteArray wav = noiseWav(GetParam());
    // 16 seconds of 22050 samples at 2 bytes are 705600 bytes, plus the 44 of the header.
    ASSERT_EQ(wav.size(), 705644);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 705644 - 8 = 705636.
    EXPECT_EQ(u32(wav, 4), 705600u + 36u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(wav, 16), 16u);
    EXPECT_EQ(u16(wav, 20), 1);
    EXPECT_EQ(u16(wav, 22), 1);
    EXPECT_EQ(u32(wav, 24), 22050u);
    EXPECT_EQ(u32(wav, 28), 44100u);
    EXPECT_EQ(u16(wav, 32), 2);
    EXPECT_EQ(u16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(u32(wav, 40), 705600u);
}

TEST_P(Noises, PeakAtSeventyPerCentAndTheSameEveryTime) {
    const QByteArray wav = noiseWav(GetParam());
    int peak = 0;
    for (int j = 0; j < 352800; ++j) peak = std::max(peak, std::abs(int{sample(wav, j)}));
    EXPECT_EQ(peak, 22937);  // round(0.7 * 32767)
    // A second call must give identical bytes, so the noise cannot depend on a random seed or the
    // time.
    EXPECT_EQ(noiseWav(GetParam()), wav);
}

INSTANTIATE_TEST_SUITE_P(All, Noises, testing::Values(Noise::white, Noise::pink, Noise::brown),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST(Noise, KindsDiffer) {
    EXPECT_NE(noiseWav(Noise::white), noiseWav(Noise::pink));
    EXPECT_NE(noiseWav(Noise::pink), noiseWav(Noise::brown));
}

TEST(Noise, BrownIsSmootherThanWhite) {
    // Brown noise changes little from one sample to the next; white noise does not.
    const auto meanStep = [](const QByteArray& wav) {
        double sum = 0;
        for (int j = 1; j < 352800; ++j) sum += std::abs(sample(wav, j) - sample(wav, j - 1));
        return sum / 352799;
    };
    EXPECT_LT(meanStep(noiseWav(Noise::brown)) * 10, meanStep(noiseWav(Noise::white)));
}

TEST(NoiseFile, WritesAMissingFileOnceAndKeepsAnExistingOne) {
    QTemporaryDir dir;
    const QString path = noiseFile(Noise::pink, dir.path());
    EXPECT_EQ(path, dir.path() + "/ambient-pink-v1.wav");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), noiseWav(Noise::pink));
    written.close();

    const QString other = dir.path() + "/ambient-brown-v1.wav";
    QFile existing(other);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // These bytes are no valid sound, which shows that an existing file is kept without a look at
    // its content. Changed noise therefore needs a new file name to reach folders that already
    // hold one.
    existing.write("kept");
    existing.close();
    EXPECT_EQ(noiseFile(Noise::brown, dir.path()), other);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "kept");
}

TEST(NoiseFile, FailsWhenTheFolderCannotBeWritten) {
    // Folders cannot be created under /proc, even by root, so this fails for whichever user runs
    // the test.
    EXPECT_THROW(noiseFile(Noise::white, "/proc/no-such-folder"), std::runtime_error);
}

}  // namespace
