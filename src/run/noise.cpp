/*
 * Makes a loopable noise recording and keeps it as a file. noiseFile returns an existing file at
 * once; otherwise noiseWav draws raw samples, blends the surplus tail into the head, scales the
 * result to a common peak and writes it as 16-bit mono WAV. The random source has a fixed seed, so
 * a given kind of noise comes from the same draws each time.
 */
#include "run/noise.h"

#include "engine/rounding.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace quill::run {
namespace {

constexpr int kRate = 22050;
constexpr int kSamples = 16 * kRate;  // N
constexpr int kFade = kRate / 2;      // F

// Uniform in [-1, 1) with 53 random bits: a 26-bit draw, then a 27-bit draw.
class WhiteSource {
public:
    double next() {
        // The two draws join into one integer below 2^53, which a double holds exactly. All bits
        // zero gives -1; all bits one gives just under 1.
        const uint64_t a = m_random() >> (64 - 26);
        const uint64_t b = m_random() >> (64 - 27);
        const double u = static_cast<double>((a << 27) + b) / 9007199254740992.0;  // 2^53
        return 2 * u - 1;
    }

private:
    std::mt19937_64 m_random{7};
};

std::vector<double> raw(Noise noise) {
    // Half a second more than the file needs; noiseWav folds the surplus into the start.
    std::vector<double> values(static_cast<size_t>(kSamples + kFade));
    WhiteSource white;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    double s = 0;
    for (double& value : values) {
        const double w = white.next();
        switch (noise) {
            case Noise::white:
                value = w;
                break;
            case Noise::pink:
                b0 = 0.99886 * b0 + 0.0555179 * w;
                b1 = 0.99332 * b1 + 0.0750759 * w;
                b2 = 0.969 * b2 + 0.153852 * w;
                b3 = 0.8665 * b3 + 0.3104856 * w;
                b4 = 0.55 * b4 + 0.5329522 * w;
                b5 = -0.7616 * b5 - 0.016898 * w;
                // b6 is updated after this sum, so it adds the previous sample's share. The other
                // terms already include the present draw.
                value = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 * w;
                b6 = 0.115926 * w;
                break;
            case Noise::brown:
                // Dividing by 1.02 keeps the running sum bounded: with s and w both at 1 the
                // result is 1.02 / 1.02 = 1, so s cannot drift out of range.
                s = (s + 0.02 * w) / 1.02;
                value = s;
                break;
        }
    }
    return values;
}

void putU16(QByteArray& out, uint16_t v) {
    // WAV numbers are stored low byte first: 0x1234 becomes 34 12.
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

void putU32(QByteArray& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((v >> shift) & 0xff));
}

}  // namespace

std::string_view nameOf(Noise noise) {
    switch (noise) {
        case Noise::white:
            return "white";
        case Noise::pink:
            return "pink";
        case Noise::brown:
            return "brown";
    }
    return "white";
}

QString labelOf(Noise noise, const l10n::AppLocalizations& texts) {
    switch (noise) {
        case Noise::white:
            return texts.ambientWhite();
        case Noise::pink:
            return texts.ambientPink();
        case Noise::brown:
            return texts.ambientBrown();
    }
    return {};
}

QByteArray noiseWav(Noise noise) {
    const std::vector<double> values = raw(noise);
    // The extra half second fades out over the head as the head fades in, so the
    // end of the file runs on into its start.
    std::vector<double> out(static_cast<size_t>(kSamples));
    double peak = 0;
    for (int j = 0; j < kSamples; ++j) {
        double v = values[static_cast<size_t>(j)];
        if (j < kFade) {
            const double t = static_cast<double>(j) / kFade;
            // At j = 0 the weight of the head is 0 and that of the tail 1, so the first sample is
            // the one drawn right after the file's last. The squared weights add up to 1, which
            // keeps the loudness of unrelated noise level across the fade.
            v = v * std::sqrt(t) + values[static_cast<size_t>(kSamples + j)] * std::sqrt(1 - t);
        }
        out[static_cast<size_t>(j)] = v;
        peak = std::max(peak, std::abs(v));
    }
    // The loudest sample lands at 0.7 of full scale: a peak of 0.35 gives a gain of 2. Silence
    // gets 0 instead of a division by zero.
    const double gain = peak == 0 ? 0 : 0.7 / peak;

    const uint32_t dataBytes = 2u * kSamples;
    QByteArray wav;
    wav.reserve(static_cast<qsizetype>(44 + dataBytes));
    wav.append("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 + dataBytes - 8.
    putU32(wav, dataBytes + 36);
    wav.append("WAVE", 4);
    wav.append("fmt ", 4);
    // A 16-byte format block follows: PCM, one channel, the rate, 44100 bytes per second, 2 bytes
    // per frame and 16 bits per sample.
    putU32(wav, 16);
    putU16(wav, 1);
    putU16(wav, 1);
    putU32(wav, kRate);
    putU32(wav, 2 * kRate);
    putU16(wav, 2);
    putU16(wav, 16);
    wav.append("data", 4);
    putU32(wav, dataBytes);
    for (double v : out) {
        const int64_t sample = std::clamp<int64_t>(roundHalfAway(v * gain * 32767), -32768, 32767);
        putU16(wav, static_cast<uint16_t>(static_cast<int16_t>(sample)));
    }
    return wav;
}

QString noiseFile(Noise noise, const QString& folder) {
    const QString path =
        folder + QStringLiteral("/ambient-") +
        QString::fromUtf8(nameOf(noise).data(), static_cast<qsizetype>(nameOf(noise).size())) +
        QStringLiteral("-v1.wav");
    // An existing file is returned unread, so a change to the generator shows only under a new
    // file name.
    if (QFileInfo::exists(path)) return path;
    // QSaveFile puts the file in place only on commit, so a failed write leaves no partial file
    // for the test above to accept.
    QSaveFile file(path);
    const QByteArray bytes = noiseWav(noise);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("The noise file could not be written: " + path.toStdString());
    }
    return path;
}

}  // namespace quill::run
