#pragma once

#include "l10n/app_localizations.h"
#include "run/noise.h"
#include "state/setting_enums.h"

#include <QString>

#include <optional>
#include <vector>

// The catalogue of ambient sounds. A sound is a track (one audio file fetched from
// the sound source and checked by its size and SHA-256 digest), a noise made on
// this device, or the user's own music (`mine`). Any thread.
namespace quill::run {

using state::Sound;

// A downloadable audio file: its version, exact length in bytes and the SHA-256
// digest of the published file (64 lower-case hexadecimal characters; empty when
// this build carries no published digest, and then the track cannot be downloaded).
struct Track {
    int version = 1;
    int64_t size = 0;
    QString sha256;
    bool operator==(const Track&) const = default;
};

// The track of a sound as this build ships it, or none for noises and own music.
std::optional<Track> trackOf(Sound sound);
// The noise of a sound, or none.
std::optional<Noise> noiseOf(Sound sound);
// The sounds that have a track, in catalogue order.
const std::vector<Sound>& tracks();
// Every sound, in catalogue order.
const std::vector<Sound>& allSounds();

// The file name of a track of the sound: its name, "-v", the version, ".m4a".
QString fileName(Sound sound, const Track& track);
// The sound's name as stored in the settings ("rain", ..., "mine").
QString soundName(Sound sound);
// The sound's label from `texts`.
QString labelOf(Sound sound, const l10n::AppLocalizations& texts);
// The name of the sound's icon in the icon set ("rain", "ambient", "myMusic", ...).
QString iconOf(Sound sound);

// The address of the sound source (a secure web address whose path is "/sounds"),
// or none when this build has no published sound files.
std::optional<QString> soundSource();

}  // namespace quill::run
