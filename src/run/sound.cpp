/*
 * Maps each ambient sound to what the rest of the program needs of it: a downloadable track, a
 * generated noise, a file name, a label and an icon. The functions hold no changing state and work
 * by switch, so a sound has a track, a noise or, for own music, neither. The two lists fix the
 * catalogue order.
 */
#include "run/sound.h"

namespace quill::run {

// The size given here is compared with the file on disk and with the downloaded body, so it must
// be the exact byte count. An empty digest keeps a track from being downloadable.
std::optional<Track> trackOf(Sound sound) {
    // The digests are those of the files published at the sound source. This build
    // has no published files, so none are filled in and the tracks are not offered
    // for download; a release fills in each digest together with soundSource().
    switch (sound) {
        case Sound::rain:
            return Track{1, 1271791, {}};
        case Sound::stream:
            return Track{1, 777889, {}};
        case Sound::ocean:
            return Track{1, 4623346, {}};
        case Sound::forest:
            return Track{1, 1435754, {}};
        case Sound::piano:
            return Track{1, 10744720, {}};
        case Sound::white:
        case Sound::pink:
        case Sound::brown:
        case Sound::mine:
            return std::nullopt;
    }
    // Reached only by a value that no case names.
    return std::nullopt;
}

std::optional<Noise> noiseOf(Sound sound) {
    switch (sound) {
        case Sound::white:
            return Noise::white;
        case Sound::pink:
            return Noise::pink;
        case Sound::brown:
            return Noise::brown;
        case Sound::rain:
        case Sound::stream:
        case Sound::ocean:
        case Sound::forest:
        case Sound::piano:
        case Sound::mine:
            return std::nullopt;
    }
    return std::nullopt;
}

const std::vector<Sound>& tracks() {
    // Built once, on the first call; callers get a reference that stays valid. It has to name the
    // same sounds that trackOf gives a track.
    static const std::vector<Sound> list{Sound::rain, Sound::stream, Sound::ocean, Sound::forest,
                                         Sound::piano};
    return list;
}

const std::vector<Sound>& allSounds() {
    static const std::vector<Sound> list{Sound::rain,   Sound::stream, Sound::ocean,
                                         Sound::forest, Sound::piano,  Sound::white,
                                         Sound::pink,   Sound::brown,  Sound::mine};
    return list;
}

QString soundName(Sound sound) {
    const auto name = state::nameOf(sound);
    // The length is passed along with the pointer, so the name needs no terminating zero.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Rain at version 1 gives "rain-v1.m4a". A new version therefore gets a new file name and never
// passes for the old file.
QString fileName(Sound sound, const Track& track) {
    return soundName(sound) + QStringLiteral("-v") + QString::number(track.version) +
           QStringLiteral(".m4a");
}

QString labelOf(Sound sound, const l10n::AppLocalizations& texts) {
    switch (sound) {
        case Sound::rain:
            return texts.soundRain();
        case Sound::stream:
            return texts.soundStream();
        case Sound::ocean:
            return texts.soundOcean();
        case Sound::forest:
            return texts.soundForest();
        case Sound::piano:
            return texts.soundPiano();
        case Sound::white:
        case Sound::pink:
        case Sound::brown:
            // The dereference relies on noiseOf returning a value for exactly these three cases.
            return labelOf(*noiseOf(sound), texts);
        case Sound::mine:
            return texts.soundMine();
    }
    return {};
}

QString iconOf(Sound sound) {
    switch (sound) {
        case Sound::rain:
        case Sound::stream:
        case Sound::ocean:
        case Sound::forest:
        case Sound::piano:
            return soundName(sound);
        case Sound::white:
        case Sound::pink:
        case Sound::brown:
            return QStringLiteral("ambient");
        case Sound::mine:
            return QStringLiteral("myMusic");
    }
    return {};
}

// While this is empty, SoundStore::downloadable is false for every sound.
std::optional<QString> soundSource() {
    return std::nullopt;
}

}  // namespace quill::run
