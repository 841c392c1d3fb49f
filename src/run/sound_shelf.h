#pragma once

#include "run/sound.h"

#include <map>
#include <optional>
#include <set>

namespace quill::run {

// Which ambient sounds can play now, for the ambient sheet: the tracks on disk, the
// downloads under way with their fraction done, the tracks whose last download
// failed, and how many own music files there are. An immutable value.
struct SoundShelf {
    std::set<Sound> ready;
    std::map<Sound, double> progress;
    std::set<Sound> failed;
    int mine = 0;

    // A copy with the fields given replaced.
    SoundShelf copyWith(std::optional<std::set<Sound>> ready = std::nullopt,
                        std::optional<std::map<Sound, double>> progress = std::nullopt,
                        std::optional<std::set<Sound>> failed = std::nullopt,
                        std::optional<int> mine = std::nullopt) const {
        return SoundShelf{ready ? std::move(*ready) : this->ready,
                          progress ? std::move(*progress) : this->progress,
                          failed ? std::move(*failed) : this->failed, mine ? *mine : this->mine};
    }
    // Whether the sheet offers the sound as playable: noises always, own music when
    // there is some, a track when it is ready.
    bool has(Sound sound) const {
        if (noiseOf(sound)) return true;
        if (sound == Sound::mine) return mine >= 1;
        return ready.contains(sound);
    }
    bool operator==(const SoundShelf&) const = default;
};

}  // namespace quill::run
